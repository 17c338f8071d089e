// SPDX-License-Identifier: MIT
// How many places chance gives with expect at most X, beside X:
//   find_expect MODEL.bin TEXT...
// reads each text as a run of its own, as `bukvoplet-cli find --lang=L`
// reads one file (both directions, one language), and prints, for each X
// of 0.05, 0.1, 0.3, 1, 3, 10 and 30, each side (first or last letters)
// and each length of run (three or four letters, or more), the places with
// expect <= X over all the runs, and how many of the runs could not show
// such a place of more than four letters (its score would be under the 4
// from which places are found). If expect is what it says, chance gives X
// places per run, shared between the sides and lengths as expect shares
// them: X / 2 a side, 13 % and 87 % of that (ShareOfClass, which it prints
// too). For bench/find-bench --calibration.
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

namespace {

constexpr double kExpects[] = {0.05, 0.1, 0.3, 1, 3, 10, 30};
constexpr double kMinScore = 4.0;

}  // namespace

int main(int argc, char** argv) try {
  using namespace bukvoplet::find;
  if (argc < 3) throw std::runtime_error("usage: find_expect MODEL.bin TEXT...");
  const std::string bytes = ReadFile(argv[1]);
  std::string error;
  const auto language = Language::FromBytes(bytes, &error);
  if (!language) throw std::runtime_error(error);
  constexpr std::size_t kX = std::size(kExpects);
  // [X][side][class]
  std::vector<std::size_t> found(kX * 2 * kRunClasses, 0), censored(kX * 2, 0);
  for (int i = 2; i < argc; ++i) {
    const std::string text = ReadFile(argv[i]);
    const auto samples = SampleBothDirections(*language, {text}, kMinScore);
    for (int d = 0; d < 2; ++d) {
      const Direction direction = d == 0 ? Direction::First : Direction::Last;
      const ChanceSample& sample = samples[static_cast<std::size_t>(d)];
      // Both directions are searched: each place's expect is its rate per
      // line times the lines, twice.
      const double searched = 2.0 * static_cast<double>(sample.lines);
      for (std::size_t x = 0; x < kX; ++x) {
        for (std::size_t k = 0; k < sample.scores.size(); ++k)
          if (sample.expect[k] * searched <= kExpects[x])
            ++found[(x * 2 + d) * kRunClasses + scoring::RunClass(sample.letters[k])];
        censored[x * 2 + d] +=
            language->ChancePerLine(direction, 5, kMinScore, 0) * searched <= kExpects[x];
      }
    }
  }
  std::printf("runs %d\nshort share %.17g\n", argc - 2, scoring::ShareOfClass(0));
  for (std::size_t x = 0; x < kX; ++x)
    for (int d = 0; d < 2; ++d)
      std::printf("%g %s %zu %zu %zu\n", kExpects[x], d == 0 ? "first" : "last",
                  found[(x * 2 + d) * kRunClasses], found[(x * 2 + d) * kRunClasses + 1],
                  censored[x * 2 + d]);
  return 0;
} catch (const std::exception& e) {
  std::cerr << "find_expect: " << e.what() << "\n";
  return 1;
}
