// SPDX-License-Identifier: MIT
// Builds the finder's language model (bukvoplet/find.h) from a hunspell
// dictionary and text of the language.
#ifndef BUKVOPLET_FIND_BUILD_H
#define BUKVOPLET_FIND_BUILD_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/find.h"

namespace bukvoplet::find {

struct BuildStats {
  std::size_t letters = 0, forms = 0, words = 0, nodes = 0, text_words = 0;
};

// Returns the bytes of the model, for Language::FromBytes. `dic` and `aff`
// are the two files of a hunspell dictionary (UTF-8, one-character flags),
// `texts` plain text in the language. Throws std::runtime_error when they
// cannot make a model.
std::string BuildModel(std::string_view name, std::string_view dic, std::string_view aff,
                       const std::vector<std::string_view>& texts, BuildStats* stats = nullptr);

// The places chance gives: the scores of all places scoring at least
// `min_score` that the scanners of a text (TextScanner) find, read in
// `direction`, in `texts` made over as `how` says (`rounds` times, each time
// anew, from `seed`), and the lines searched.
struct ChanceSample {
  std::vector<double> scores;
  std::vector<std::uint32_t> letters;  // each place's letters, as the scores
  std::vector<double> reading;         // each place's Found::letters_score
  std::vector<double> expect;          // each place's Found::expect_per_line
  std::uint64_t lines = 0;
  // The best places found, with the round (from 0) and the text (from 0)
  // each came from, at most `keep_best` of them.
  struct Best {
    Found found;
    unsigned round = 0;
    std::size_t text = 0;
  };
  std::vector<Best> best;
  std::size_t keep_best = 0;
};
enum class ChanceText {
  AsItIs,         // each text as it is (one round)
  LinesShuffled,  // the lines of all texts in a random order
  LettersRedrawn  // each text line for line, each line's letter drawn anew
};
ChanceSample SampleChance(const Language& language, Direction direction,
                          const std::vector<std::string_view>& texts, ChanceText how,
                          unsigned rounds, std::uint64_t seed, double min_score,
                          std::size_t keep_best = 0);
// SampleChance of `texts` as they are (ChanceText::AsItIs) in both
// directions, each text read once: [0] down the first letters, [1] down
// the last.
std::array<ChanceSample, 2> SampleBothDirections(const Language& language,
                                                 const std::vector<std::string_view>& texts,
                                                 double min_score, std::size_t keep_best = 0);

// The same on made-up verse: letters drawn from the language's letters that
// start (or end) words, each line starting with a capital, lines alike in
// length, a stanza break after 15 % of lines in a third of the texts and
// after 30 % or 50 % in the others (after `break_share` of them in every
// text, if not 0); runs of `max_letters` at most, if not 0
// (ScanOptions::max_letters).
ChanceSample SampleVerse(const Language& language, Direction direction, std::uint64_t lines,
                         std::uint64_t seed, double min_score, std::size_t max_letters = 0,
                         double break_share = 0);

// An exponential tail fitted to the best `places` scores of a sample's
// places of one class of lengths (scoring::RunClass): chance gives
// exp(log_rate - slope * s) such places scoring at least s per line, for s
// from `threshold` on (the lowest of those scores).
struct Tail {
  double log_rate = 0, slope = 1, threshold = 0;
  std::size_t places = 0;
};
Tail FitTail(const ChanceSample& sample, std::size_t places, std::size_t run_class);

// How often chance gives a place as good, measured on a sample for one
// class of run lengths: FileHeader::chance_log_rate and chance_slope. The
// log of the places per line at least as good as each point (scores, or
// for the short runs letters' scores, Found::letters_score), counted where
// the sample holds kCalibrationPlaces or more such places, and the
// exponential tail of the best kCalibrationPlaces beyond: its slope, and
// the point it is fitted from.
struct ChanceTable {
  std::vector<float> log_rate;  // kChancePoints
  double slope = 1, threshold = 0;
};
ChanceTable MeasureChance(const ChanceSample& sample, std::size_t run_class);

// Measures, for both directions and each class of run lengths, how often
// chance gives a place as good, on made-up verse (SampleVerse; for the
// short runs, verse whose runs hold four letters at most), and writes it
// into `model` (the bytes BuildModel gave), and into `tables`.
void Calibrate(std::string& model, ChanceTable tables[2][kRunClasses]);

}  // namespace bukvoplet::find

#endif  // BUKVOPLET_FIND_BUILD_H
