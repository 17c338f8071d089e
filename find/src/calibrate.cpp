// SPDX-License-Identifier: MIT
// How good a place chance alone makes: the scanner run over text whose
// lines are shuffled, so that no line follows another for a reason, and an
// exponential tail fitted to the scores of the places it finds there.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bukvoplet/acrostic.h"
#include "bukvoplet/find.h"
#include "bukvoplet/find_build.h"
#include "scoring.h"

namespace bukvoplet::find {

namespace {

// One line of a text as the scanners see it.
struct TextLine {
  bool has_letter = false;
  std::string first, last;
  LineShape shape;
};

// The letters of a place, which holds one code point a letter but for
// the marks on some.
std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::vector<TextLine> LinesOf(const std::vector<std::string_view>& texts) {
  std::vector<TextLine> lines;
  for (std::string_view text : texts) {
    const std::size_t base = lines.size();
    std::uint64_t count = 0;
    for (char c : text) count += c == '\n';
    if (!text.empty() && text.back() != '\n') ++count;
    lines.resize(base + count);
    for (auto& l : ReadLineLetters(text)) {
      if (l.line > count) continue;  // a lone CR: counted as a line by the reader, not here
      TextLine& line = lines[base + l.line - 1];
      line.has_letter = true;
      line.first = std::move(l.first);
      line.last = std::move(l.last);
      line.shape = {l.marked, l.letters, l.blank_before, l.indent};
    }
  }
  return lines;
}

// Keeps a place's score and length in `sample`.
Scanner::Sink Keep(ChanceSample& sample) {
  return [&sample](Found&& f) {
    sample.scores.push_back(f.score);
    sample.letters.push_back(static_cast<std::uint32_t>(CodePoints(f.letters)));
  };
}

char32_t FoldUpper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c >= U'а' && c <= U'я') return c - 32;
  return c;
}

}  // namespace

ChanceSample SampleChance(const Language& language, Direction direction,
                          const std::vector<std::string_view>& texts, unsigned rounds,
                          std::uint64_t seed, double min_score) {
  // Lines whose letter is of another alphabet are left out: they only end
  // runs, and a text in the language holds few (training text of manual
  // pages holds many, as their commands and options are in Latin letters).
  std::vector<TextLine> lines = LinesOf(texts);
  std::erase_if(lines, [&](const TextLine& l) {
    return l.has_letter && language.LetterOf(direction == Direction::First ? l.first : l.last) < 0;
  });
  std::vector<std::uint32_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0u);
  std::mt19937_64 random(seed);
  ChanceSample sample;
  ScanOptions options;
  options.min_score = min_score;
  for (unsigned round = 0; round < rounds; ++round) {
    std::shuffle(order.begin(), order.end(), random);
    Scanner scanner(language, direction, Keep(sample), options);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const TextLine& l = lines[order[i]];
      if (l.has_letter)
        scanner.Add(i + 1, direction == Direction::First ? l.first : l.last, l.shape);
    }
    scanner.Finish();
    sample.lines += order.size();
  }
  return sample;
}

ChanceSample SampleVerse(const Language& language, Direction direction, std::uint64_t lines,
                         std::uint64_t seed, double min_score) {
  std::vector<double> weights;
  for (unsigned c = 0; c < language.Letters(); ++c)
    weights.push_back(std::exp(direction == Direction::First
                                   ? language.ChanceFirst(static_cast<int>(c))
                                   : language.ChanceLast(static_cast<int>(c))));
  std::discrete_distribution<unsigned> letter(weights.begin(), weights.end());
  std::uniform_int_distribution<std::size_t> length(scoring::kVerseLettersMin,
                                                    scoring::kVerseLettersMax);
  // Stanzas as long as an acrostic's, or shorter: records of a few lines
  // each (sayings, letters, notes) offer chance more whole blocks, and a run
  // that fills one gains the edges' bonus.
  std::uniform_int_distribution<std::size_t> stanzas(0, std::size(scoring::kVerseBreaks) - 1);
  std::bernoulli_distribution rhymes(scoring::kRhymeInAcrostic);
  // Texts of many lengths, from a short poem's to a book's: a text's start
  // and end count as edges, and in short texts they are much of the text.
  std::uniform_real_distribution<double> log_length(std::log(scoring::kVerseTextLinesMin),
                                                    std::log(scoring::kVerseTextLinesMax));
  std::mt19937_64 random(seed);
  ChanceSample sample;
  ScanOptions options;
  options.min_score = min_score;
  while (sample.lines < lines) {
    Scanner scanner(language, direction, Keep(sample), options);
    const auto text_lines = static_cast<std::uint64_t>(std::exp(log_length(random)));
    std::bernoulli_distribution stanza_end(scoring::kVerseBreaks[stanzas(random)]);
    std::uint64_t line = 0;
    while (line < text_lines) {
      const char32_t c = language.CodePoint(static_cast<int>(letter(random)));
      const char32_t written = direction == Direction::First && c < 0x500 ? FoldUpper(c) : c;
      char bytes[4];
      std::size_t n = 0;
      if (written < 0x80) {
        bytes[n++] = static_cast<char>(written);
      } else {
        bytes[n++] = static_cast<char>(0xC0 | (written >> 6));
        bytes[n++] = static_cast<char>(0x80 | (written & 0x3F));
      }
      LineShape shape{false, length(random), true};
      if (direction == Direction::First)
        shape.rhyme = rhymes(random) ? LineShape::Rhyme::Yes : LineShape::Rhyme::No;
      scanner.Add(++line, std::string_view(bytes, n), shape);
      if (stanza_end(random)) ++line;
    }
    scanner.Finish();
    sample.lines += line;
  }
  return sample;
}

Tail FitTail(const ChanceSample& sample, std::size_t places, std::size_t run_class) {
  std::vector<double> scores;
  for (std::size_t i = 0; i < sample.scores.size(); ++i)
    if (run_class == kAllRuns || scoring::RunClass(sample.letters[i]) == run_class)
      scores.push_back(sample.scores[i]);
  std::sort(scores.rbegin(), scores.rend());
  Tail tail;
  tail.places = std::min(places, scores.size());
  if (tail.places < 2 || sample.lines == 0) return tail;
  // The maximum-likelihood exponential over the threshold: its slope is one
  // over the mean excess.
  tail.threshold = scores[tail.places - 1];
  double excess = 0;
  for (std::size_t i = 0; i < tail.places; ++i) excess += scores[i] - tail.threshold;
  if (excess <= 0) return tail;
  tail.slope = static_cast<double>(tail.places) / excess;
  tail.log_rate = std::log(static_cast<double>(tail.places) / static_cast<double>(sample.lines)) +
                  tail.slope * tail.threshold;
  return tail;
}

void Calibrate(std::string& model, Tail tails[2][kRunClasses]) {
  // Chance is made-up verse: lines as alike as a poem's, so that no term of
  // a line's shape tells it from an acrostic, and only its letters can. In
  // a text less like verse (prose, records) those terms count against
  // chance, and the rate measured here is an upper bound. Of the places of
  // 16 million lines, the best 1000 of each class of lengths are fitted
  // (one in 16,000 lines); the tail carries on from there to the rates of
  // large corpora.
  using scoring::kCalibrationLines, scoring::kCalibrationPlaces, scoring::kCalibrationMinScore;
  std::string error;
  const auto language = Language::FromBytes(model, &error);
  if (!language) throw std::runtime_error(error);
  auto* header = reinterpret_cast<FileHeader*>(model.data());
  for (int d = 0; d < 2; ++d) {
    const Direction direction = d == 0 ? Direction::First : Direction::Last;
    const ChanceSample sample = SampleVerse(*language, direction, kCalibrationLines,
                                            0x6275'6b76'6f70'6c65ull + d, kCalibrationMinScore);
    for (std::size_t c = 0; c < kRunClasses; ++c) {
      tails[d][c] = FitTail(sample, kCalibrationPlaces, c);
      if (tails[d][c].places < kCalibrationPlaces)
        throw std::runtime_error("chance gives too few places to measure their tail");
    }
  }
  for (int d = 0; d < 2; ++d)
    for (std::size_t c = 0; c < kRunClasses; ++c) {
      header->tail_log_rate[d][c] = static_cast<float>(tails[d][c].log_rate);
      header->tail_slope[d][c] = static_cast<float>(tails[d][c].slope);
    }
}

}  // namespace bukvoplet::find
