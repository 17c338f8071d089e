// SPDX-License-Identifier: MIT
// How many places chance gives in a text, beside what the model expects:
//   find_tail MODEL.bin [--last] [--shuffle=N | --redraw=N] [--verse=LINES] [TEXT...]
// reads the texts (with their lines shuffled N times over, or as they are
// when N is 0, or N times with their letters redrawn; with no text, LINES
// lines of made-up verse, a million by default) and prints, for scores from 6 to 40 and for short
// runs and long apart, the places found per million lines against the rate the model's tail says,
// and tails fitted to these texts' best places. For trying the calibration on other text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../src/scoring.h"
#include "bukvoplet/find.h"
#include "bukvoplet/find_build.h"
#include "read_file.h"

using bukvoplet::find::tools::ReadFile;

int main(int argc, char** argv) try {
  using namespace bukvoplet::find;
  if (argc < 3)
    throw std::runtime_error(
        "usage: find_tail MODEL.bin [--last] [--shuffle=N | --redraw=N] [--verse=LINES] [TEXT...]");
  const std::string bytes = ReadFile(argv[1]);
  std::string error;
  const auto language = Language::FromBytes(bytes, &error);
  if (!language) throw std::runtime_error(error);
  Direction direction = Direction::First;
  unsigned rounds = 1;
  ChanceText how = ChanceText::LinesShuffled;
  std::uint64_t verse_lines = 1000000;
  std::vector<std::string> texts;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--last")
      direction = Direction::Last;
    else if (a.rfind("--verse=", 0) == 0)
      verse_lines = std::stoull(a.substr(8));
    else if (a.rfind("--shuffle=", 0) == 0)
      rounds = static_cast<unsigned>(std::stoul(a.substr(10)));
    else if (a.rfind("--redraw=", 0) == 0)
      rounds = static_cast<unsigned>(std::stoul(a.substr(9))), how = ChanceText::LettersRedrawn;
    else
      texts.push_back(ReadFile(a));
  }
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  ChanceSample sample;
  if (texts.empty()) {
    sample = SampleVerse(*language, direction, verse_lines, 1, 4.0);
  } else {
    sample = SampleChance(*language, direction, views, rounds > 0 ? how : ChanceText::AsItIs,
                          rounds, 1, 4.0, 20);
  }
  std::printf("%llu lines, %zu places scoring 4 or more\n",
              static_cast<unsigned long long>(sample.lines), sample.scores.size());
  // Each class of run lengths (short runs, then long), beside the model's
  // rate for that class alone (ChancePerLine divides it by the class's share).
  for (std::size_t c = 0; c < kRunClasses; ++c) {
    std::printf("%s runs\n%6s %14s %14s\n", c == 0 ? "short" : "long", "score", "per 1e6 lines",
                "model");
    const std::size_t letters = c == 0 ? 3 : 100;
    for (int s = 6; s <= 40; s += 2) {
      std::size_t n = 0;
      for (std::size_t i = 0; i < sample.scores.size(); ++i)
        n += sample.scores[i] >= s && bukvoplet::find::scoring::RunClass(sample.letters[i]) == c;
      std::printf("%6d %14.3f %14.3f\n", s,
                  1e6 * static_cast<double>(n) / static_cast<double>(sample.lines),
                  1e6 * language->ChancePerLine(direction, letters, s, s) *
                      bukvoplet::find::scoring::ShareOfClass(c));
    }
    for (std::size_t places : {100, 300, 1000, 3000}) {
      const Tail t = FitTail(sample, places, c);
      std::printf("best %zu: above %.2f, exp(%.3f - %.3f s)\n", t.places, t.threshold, t.log_rate,
                  t.slope);
    }
  }
  std::sort(sample.best.begin(), sample.best.end(),
            [](const auto& a, const auto& b) { return a.found.score > b.found.score; });
  for (const auto& b : sample.best)
    std::printf("  %.1f  text %zu round %u, lines %llu-%llu  %s\n", b.found.score, b.text, b.round,
                static_cast<unsigned long long>(b.found.first_line),
                static_cast<unsigned long long>(b.found.last_line), b.found.letters.c_str());
  return 0;
} catch (const std::exception& e) {
  std::cerr << "find_tail: " << e.what() << "\n";
  return 1;
}
