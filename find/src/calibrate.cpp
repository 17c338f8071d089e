// SPDX-License-Identifier: MIT
// How good a place chance alone makes: the scanner run over made-up verse
// (or over real text as it is, its lines shuffled, or its letters drawn
// anew), and for each class of run lengths the places per line at least as
// good as each point of a table, with an exponential tail beyond.
#include <algorithm>
#include <array>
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
#include "bukvoplet/unicode.h"
#include "code_points.h"
#include "scoring.h"

namespace bukvoplet::find {

namespace {

// The lines of one text, and how many lines it has, blank ones counted.
struct TextLines {
  std::vector<OwnedLineLetter> lines;  // those with a letter
  std::uint64_t count = 0;
};

TextLines LinesOf(std::string_view text) {
  TextLines t;
  for (char c : text) t.count += c == '\n';
  if (!text.empty() && text.back() != '\n') ++t.count;
  t.lines = ReadLineLetters(text);
  // A lone CR is counted as a line by the reader, not here.
  std::erase_if(t.lines, [&](const OwnedLineLetter& l) { return l.line > t.count; });
  return t;
}

// The letters of a place, which holds one code point a letter but for
// the marks on some.
std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Keeps the score and length of each place, and the best places whole.
Scanner::Sink Keep(ChanceSample& sample, unsigned round = 0, std::size_t text = 0) {
  return [&sample, round, text](Found&& f) {
    sample.scores.push_back(f.score);
    sample.letters.push_back(static_cast<std::uint32_t>(CodePoints(f.letters)));
    sample.reading.push_back(f.letters_score);
    sample.expect.push_back(f.expect_per_line);
    if (sample.keep_best == 0) return;
    auto worse = [](const ChanceSample::Best& a, const ChanceSample::Best& b) {
      return a.found.score > b.found.score;
    };
    if (sample.best.size() == sample.keep_best) {
      if (f.score <= sample.best.front().found.score) return;
      std::pop_heap(sample.best.begin(), sample.best.end(), worse);
      sample.best.pop_back();
    }
    sample.best.push_back({std::move(f), round, text});
    std::push_heap(sample.best.begin(), sample.best.end(), worse);
  };
}

std::string Utf8(char32_t c) {
  char bytes[4];
  return std::string(bytes, EncodeUtf8(c, bytes));
}

// Each text as it is, read once for the samples given: the places read
// down the first letters go to samples[0], those down the last to
// samples[1], and a direction without a sample is not searched.
void SampleAsItIs(const Language& language, const std::vector<TextLines>& read,
                  const ScanOptions& options, std::array<ChanceSample*, 2> samples) {
  const std::vector<const Language*> languages{&language};
  std::vector<Direction> directions;
  if (samples[0] != nullptr) directions.push_back(Direction::First);
  if (samples[1] != nullptr) directions.push_back(Direction::Last);
  for (std::size_t k = 0; k < read.size(); ++k) {
    const TextLines& t = read[k];
    Scanner::Sink keep[2];
    for (int d = 0; d < 2; ++d)
      if (samples[d] != nullptr) keep[d] = Keep(*samples[d], 0, k);
    TextScanner scanner(
        languages,
        [&keep](Found&& f) { keep[f.direction == Direction::First ? 0 : 1](std::move(f)); },
        options, directions);
    for (const OwnedLineLetter& l : t.lines) scanner.Add(LineOf(l));
    scanner.Finish();
    for (ChanceSample* sample : samples)
      if (sample != nullptr) sample->lines += t.count;
  }
}

// The maximum-likelihood exponential tail of the best `places` of `points`
// (sorted, the best first), in `lines` lines: over the lowest of them, its
// slope is one over their mean excess over it (1 if they are all alike).
Tail TailOf(const std::vector<double>& points, std::size_t places, std::uint64_t lines) {
  Tail tail;
  tail.places = places;
  tail.threshold = points[places - 1];
  double excess = 0;
  for (std::size_t i = 0; i < places; ++i) excess += points[i] - tail.threshold;
  if (excess > 0) {
    tail.slope = static_cast<double>(places) / excess;
    tail.log_rate = std::log(static_cast<double>(places) / static_cast<double>(lines)) +
                    tail.slope * tail.threshold;
  }
  return tail;
}

}  // namespace

ChanceSample SampleChance(const Language& language, Direction direction,
                          const std::vector<std::string_view>& texts, ChanceText how,
                          unsigned rounds, std::uint64_t seed, double min_score,
                          std::size_t keep_best) {
  std::vector<TextLines> read;
  for (std::string_view text : texts) read.push_back(LinesOf(text));
  std::mt19937_64 random(seed);
  ChanceSample sample;
  sample.keep_best = keep_best;
  ScanOptions options;
  options.min_score = min_score;
  const std::vector<const Language*> languages{&language};
  const bool first = direction == Direction::First;
  if (how == ChanceText::AsItIs) {
    SampleAsItIs(language, read, options, {first ? &sample : nullptr, first ? nullptr : &sample});
    return sample;
  }
  if (how == ChanceText::LinesShuffled) {
    // All lines of all texts, those without letters too, in a new order
    // each round. Lines whose letter is of another alphabet are left out:
    // they only end runs, and a text in the language holds few (training
    // text of manual pages holds many, as their commands and options are
    // in Latin letters).
    std::vector<const OwnedLineLetter*> lines;
    for (const TextLines& t : read) {
      for (const OwnedLineLetter& l : t.lines)
        if (language.LetterOf(first ? l.first : l.last) >= 0) lines.push_back(&l);
      lines.resize(lines.size() + (t.count - t.lines.size()), nullptr);
    }
    for (unsigned round = 0; round < rounds; ++round) {
      std::shuffle(lines.begin(), lines.end(), random);
      TextScanner scanner(languages, Keep(sample, round), options, {direction});
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != nullptr) {
          Line line = LineOf(*lines[i]);
          line.number = i + 1;
          scanner.Add(line);
        }
      scanner.Finish();
      sample.lines += lines.size();
    }
    return sample;
  }
  // The letters redrawn: each text as it is, line for line, each line's
  // letter (first or last) of the language drawn anew from those that the
  // kRedrawLines lines around it hold, in the case it was written in. What real text does with its
  // lines' shape stays; what its letters spell goes.
  std::vector<std::string> drawn;
  std::vector<int> pool;
  for (unsigned round = 0; round < rounds; ++round)
    for (std::size_t k = 0; k < read.size(); ++k) {
      const TextLines& t = read[k];
      drawn.assign(t.lines.size(), {});
      for (std::size_t from = 0; from < t.lines.size(); from += scoring::kRedrawLines) {
        const std::size_t to = std::min(t.lines.size(), from + scoring::kRedrawLines);
        pool.clear();
        for (std::size_t i = from; i < to; ++i) {
          const int c = language.LetterOf(first ? t.lines[i].first_read : t.lines[i].last_read);
          if (c >= 0) pool.push_back(c);
        }
        if (pool.empty()) continue;
        for (std::size_t i = from; i < to; ++i) {
          // A letter of another alphabet stays: it ends a run, as in the text.
          if (language.LetterOf(first ? t.lines[i].first_read : t.lines[i].last_read) < 0) continue;
          const char32_t c = language.CodePoint(pool[random() % pool.size()]);
          drawn[i] = Utf8(StartsWithCapital(first ? t.lines[i].first : t.lines[i].last)
                              ? unicode::ToUpper(c)
                              : c);
        }
      }
      TextScanner scanner(languages, Keep(sample, round, k), options, {direction});
      for (std::size_t i = 0; i < t.lines.size(); ++i) {
        Line line = LineOf(t.lines[i]);
        if (!drawn[i].empty()) {
          (first ? line.first : line.last) = drawn[i];
          (first ? line.first_read : line.last_read) = drawn[i];
        }
        scanner.Add(line);
      }
      scanner.Finish();
      sample.lines += t.count;
    }
  return sample;
}

std::array<ChanceSample, 2> SampleBothDirections(const Language& language,
                                                 const std::vector<std::string_view>& texts,
                                                 double min_score, std::size_t keep_best) {
  std::vector<TextLines> read;
  for (std::string_view text : texts) read.push_back(LinesOf(text));
  std::array<ChanceSample, 2> samples;
  for (ChanceSample& sample : samples) sample.keep_best = keep_best;
  ScanOptions options;
  options.min_score = min_score;
  SampleAsItIs(language, read, options, {&samples[0], &samples[1]});
  return samples;
}

ChanceSample SampleVerse(const Language& language, Direction direction, std::uint64_t lines,
                         std::uint64_t seed, double min_score, std::size_t max_letters,
                         double break_share) {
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
  options.max_letters = max_letters;
  while (sample.lines < lines) {
    Scanner scanner(language, direction, Keep(sample), options);
    const auto text_lines = static_cast<std::uint64_t>(std::exp(log_length(random)));
    const std::size_t breaks = stanzas(random);
    std::bernoulli_distribution stanza_end(break_share > 0 ? break_share
                                                           : scoring::kVerseBreaks[breaks]);
    std::uint64_t line = 0;
    while (line < text_lines) {
      const char32_t c = language.CodePoint(static_cast<int>(letter(random)));
      const char32_t written = direction == Direction::First && c < 0x500 ? unicode::ToUpper(c) : c;
      char bytes[4];
      const std::size_t n = EncodeUtf8(written, bytes);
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
    if (scoring::RunClass(sample.letters[i]) == run_class) scores.push_back(sample.scores[i]);
  std::sort(scores.rbegin(), scores.rend());
  const std::size_t best = std::min(places, scores.size());
  if (best < 2 || sample.lines == 0) {
    Tail tail;
    tail.places = best;
    return tail;
  }
  return TailOf(scores, best, sample.lines);
}

ChanceTable MeasureChance(const ChanceSample& sample, std::size_t run_class) {
  // The places' points (scores, or letters' scores for the short runs), the
  // best first.
  std::vector<double> points;
  for (std::size_t i = 0; i < sample.scores.size(); ++i)
    if (scoring::RunClass(sample.letters[i]) == run_class)
      points.push_back(run_class == 0 ? sample.reading[i] : sample.scores[i]);
  std::sort(points.rbegin(), points.rend());
  const std::size_t places = scoring::kCalibrationPlaces;
  if (points.size() < places || sample.lines == 0)
    throw std::runtime_error("chance gives too few places to measure their chance");
  // Counted where there are kCalibrationPlaces or more; beyond, the tail
  // fitted to the best of them (TailOf).
  ChanceTable t;
  const Tail tail = TailOf(points, places, sample.lines);
  t.threshold = tail.threshold;
  t.slope = tail.slope;
  const double lines = static_cast<double>(sample.lines);
  t.log_rate.resize(kChancePoints);
  std::size_t count = points.size();
  for (std::size_t i = 0; i < kChancePoints; ++i) {
    const double x = ChancePoint(run_class, i);
    while (count > 0 && points[count - 1] < x) --count;
    t.log_rate[i] =
        static_cast<float>(count >= places ? std::log(static_cast<double>(count) / lines)
                                           : std::log(static_cast<double>(places) / lines) -
                                                 t.slope * (x - t.threshold));
  }
  return t;
}

void Calibrate(std::string& model, ChanceTable tables[2][kRunClasses]) {
  // Chance is made-up verse: lines as alike as a poem's, so that no term of
  // a line's shape tells it from an acrostic, and only its letters can. In
  // a text less like verse (prose, records) those terms count against
  // chance, and the rate measured here is an upper bound. Of the long
  // places of 16 million lines, from the best 1000 on (one in 16,000
  // lines) a tail carries on to the rates of large corpora. The short runs
  // are judged by their letters' scores, in verse whose runs are held to
  // four letters and whose stanzas are an acrostic's: as many as chance
  // gives where no longer run hides a short one, and few lines stand alone
  // between breaks (each a boundary no run crosses).
  using scoring::kCalibrationLines, scoring::kCalibrationMinScore;
  using scoring::kShortCalibrationLines;
  std::string error;
  const auto language = Language::FromBytes(model, &error);
  if (!language) throw std::runtime_error(error);
  auto* header = reinterpret_cast<FileHeader*>(model.data());
  for (int d = 0; d < 2; ++d) {
    const Direction direction = d == 0 ? Direction::First : Direction::Last;
    tables[d][1] = MeasureChance(SampleVerse(*language, direction, kCalibrationLines,
                                             0x6275'6b76'6f70'6c65ull + d, kCalibrationMinScore),
                                 1);
    tables[d][0] = MeasureChance(
        SampleVerse(*language, direction, kShortCalibrationLines, 0x6275'6b76'7368'6f72ull + d,
                    kCalibrationMinScore, scoring::kShortRun, scoring::kBreakInAcrostic),
        0);
  }
  for (int d = 0; d < 2; ++d)
    for (std::size_t c = 0; c < kRunClasses; ++c) {
      std::copy(tables[d][c].log_rate.begin(), tables[d][c].log_rate.end(),
                header->chance_log_rate[d][c]);
      header->chance_slope[d][c] = static_cast<float>(tables[d][c].slope);
    }
}

}  // namespace bukvoplet::find
