// SPDX-License-Identifier: MIT
// How a run of letters down the lines is scored, all in one place: the
// terms, their constants, and how a place's expect is measured. (The
// language model's own constants, how its letter 4-gram and word
// probabilities are learnt, are in build.cpp, where the model is built.)
// find/README.md ("The score", "Extents", "Expect") says why each is so;
// the two are kept alike.
//
//   score(s) = log P_lang(s) - log P_chance(s)
//              + capitals + apart + breaks + marks + lengths + rhymes + edges
#ifndef BUKVOPLET_FIND_SCORING_H
#define BUKVOPLET_FIND_SCORING_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "bukvoplet/find.h"

namespace bukvoplet::find::scoring {

// --- Words (P_lang) --------------------------------------------------------
// Words the dictionary has are at most kMaxWord letters long; words it
// lacks, spelled by the letter model, kMinUnseen to kMaxUnseen letters.
constexpr std::size_t kMaxWord = 24;
constexpr std::size_t kMinUnseen = 3;
constexpr std::size_t kMaxUnseen = 14;
// log of the probability that a word is one the dictionary lacks.
constexpr double kLogUnseen = -2.0;

// --- Runs ------------------------------------------------------------------
// A place holds at least kMinLetters letters (one or two are a word by
// chance far too often), a run at most kMaxRun; the scanner holds kRing
// lines: a run, the letters a word looks ahead over, and some slack.
constexpr std::size_t kMinLetters = 3;
constexpr std::size_t kMaxRun = 200;
constexpr std::size_t kRing = 512;
static_assert(kRing >= kMaxRun + kMaxWord + 8 && (kRing & (kRing - 1)) == 0);

// --- Chance (P_chance) -----------------------------------------------------
// A letter's chance is its share among the letters of the kRecent lines
// before, drawn towards the language's word-initial (word-final) letters
// with the weight of kPriorWeight lines; and where the lines alternate, the
// share of each letter under the letter two lines above it, drawn towards
// that with the weight of kPairWeight pairs.
constexpr std::size_t kRecent = 128;
// Those lines are all among the kRecentLines lines before, blank lines
// counted: letters further back are no context of the line (a Russian
// text's English lines a thousand lines apart), and what the scanner holds
// at a line depends only on the lines this close before it.
constexpr std::uint64_t kRecentLines = 2048;
constexpr double kPriorWeight = 64;
constexpr double kPairWeight = 4;

// --- The lines' shape ------------------------------------------------------
// Each term compares how often a line has a shape in an acrostic with the
// share of lines that have it among the kRecent before (drawn towards
// `prior` with the weight of kPriorWeight lines):
//   log(in_acrostic / f) if the line has it, log((1 - in_acrostic) / (1 - f)) if not.
inline double ShapeTerm(bool has, int recent, std::size_t seen, double in_acrostic, double prior) {
  const double f = (recent + kPriorWeight * prior) / (static_cast<double>(seen) + kPriorWeight);
  return has ? std::log(in_acrostic / f) : std::log((1 - in_acrostic) / (1 - f));
}

// capitals (first letters only): an acrostic's line starts with a capital.
constexpr double kCapitalInAcrostic = 0.95;
constexpr double kCapitalPrior = 0.5;
// apart (first letters only): old books set some acrostics with their
// capitals apart from their words ("W hat", "L et"), nearly every line, and
// print has next to no such lines else (Line::apart_word, read as one word
// with the capital kApartMargin nats better than as two). So an acrostic is
// one of two kinds: one of the kApartShare set so, where a line is set
// apart with kApartInAcrostic, or one of the others, set as the text
// around it is. A run's lines are likelier so in an acrostic than by chance
// by (1 - share) + share * A, log A the sum of each line's ShapeTerm
// (log(0.9 / f) for a line set apart, log(0.1 / (1 - f)) for one not): the
// run gains log(1 + share / (1 - share) * A) - never less than nothing,
// and nothing where no line is set apart; a run mixing lines set apart with
// many that are not (lines shuffled, a stray "W hat") gains next to nothing.
constexpr double kApartShare = 0.2;
constexpr double kApartInAcrostic = 0.9;
constexpr double kApartPrior = 0.001;
constexpr float kApartMargin = 3.0f;
// A line's term in A: ShapeTerm, of a line set apart or not, looked up
// where none of the `seen` lines before is (nearly every line of a text).
inline double ApartTerm(bool apart, int recent, std::size_t seen) {
  if (apart || recent > 0 || seen > kRecent)
    return ShapeTerm(apart, recent, seen, kApartInAcrostic, kApartPrior);
  static const auto kNone = [] {
    std::array<double, kRecent + 1> t{};
    for (std::size_t n = 0; n <= kRecent; ++n)
      t[n] = ShapeTerm(false, 0, n, kApartInAcrostic, kApartPrior);
    return t;
  }();
  return kNone[seen];
}

// The odds of the kind set apart among acrostics.
inline const double kLogApartOdds = std::log(kApartShare / (1 - kApartShare));
// log A, the sum of the terms of a run's lines, to what the run gains.
inline double ApartOfRun(double log_a) {
  const double x = kLogApartOdds + log_a;
  return x > 30 ? x : std::log1p(std::exp(x));
}
// breaks: a stanza break comes after this share of an acrostic's lines.
constexpr double kBreakInAcrostic = 0.15;
constexpr double kBreakPrior = 0.2;
// marks: something other than blanks before the first letter (a dash of
// dialogue, a quotation mark; a signature's "--" in a file of quotations).
constexpr double kMarkedInAcrostic = 0.1;
constexpr double kMarkedPrior = 0.1;
// lengths: two lines one after the other are alike when one holds at most
// kLengthRatio times the letters of the other.
constexpr double kLengthRatio = 1.65;
constexpr double kAlikeInAcrostic = 0.8;
constexpr double kAlikePrior = 0.8;

// rhymes (first letters only): an acrostic is verse, and its lines' last
// letters repeat those of the line above or the one above that (a rhyme,
// AABB or ABAB) in about half of its lines; in prose, in one of five.
constexpr double kRhymeInAcrostic = 0.5;
constexpr double kRhymePrior = 0.3;

inline bool Alike(std::size_t a, std::size_t b) {
  const double more = static_cast<double>(a > b ? a : b), less = static_cast<double>(a > b ? b : a);
  return more <= kLengthRatio * less;
}

// edges: a run that starts at a block's first line, and one that ends at
// its last, gain kEdgeBonus each; one that fills a whole block kWholeBonus
// more. The text's start and end are edges.
constexpr double kEdgeBonus = 2.0;
constexpr double kWholeBonus = 2.0;

// --- Extents ---------------------------------------------------------------
// The lines without letters between two lines, as the scanner sees them.
struct Gap {
  std::uint64_t lines = 0;  // how many
  bool blank = true;        // all blank: spacing; else some is a separator ("%", "* * *")
  bool edge = false;        // the text's start or end: no line there
};

// The text's spacing at a gap: 1 where its lines are set with a blank line
// between each two (double-spaced e-text verse), else 0. A blank gap is
// spacing when the gaps beside it, before and after, are blank and hold a
// line or more too; a gap that holds a separator, and the text's start and
// end, tell nothing, but one of the two must tell.
inline std::uint64_t Spacing(const Gap& before, const Gap& gap, const Gap& after) {
  if (gap.edge || !gap.blank || gap.lines == 0) return 0;
  bool told = false;
  for (const Gap* g : {&before, &after}) {
    if (g->edge || !g->blank) continue;
    if (g->lines == 0) return 0;
    told = true;
  }
  return told ? 1 : 0;
}

// A run never crosses a poem's boundary: a gap of two breaks or more, as
// a gap that holds a separator always is ("%", "* * *": two pieces); a
// break on either side of a line that stands alone between two breaks (a
// title, a heading, a one-line record); a break after a title, a line with
// less than 1/kTitleRatio of the letters of the line after the break and
// of the line before it (if any in its block); a signature, a line marked
// before its first letter (LineShape::marked) right under another, set
// apart from it (under a line not marked, set in further, LineShape::indent,
// or not Alike it in length; under a marked line, set in further than each
// line above it back to their boundary, or kSignedBlock lines), with a
// break after it: the lines above end there, at an edge, and the signature
// is none of theirs.
constexpr std::uint64_t kBoundaryBreaks = 2;
constexpr double kTitleRatio = 3.0;
constexpr std::uint64_t kSignedBlock = 64;
static_assert(kSignedBlock + 4 < kRing, "the lines of the block are still held");

// How many breaks a gap is: its blank lines beyond the text's spacing, two
// of them to a break where the text is double-spaced (a stanza break there
// is one blank line more, or two); a separator is a boundary however few
// lines it holds.
inline std::uint64_t Breaks(const Gap& before, const Gap& gap, const Gap& after) {
  if (gap.edge) return 2;
  if (gap.lines == 0) return 0;
  const std::uint64_t spacing = Spacing(before, gap, after);
  const std::uint64_t beyond = gap.lines / (spacing + 1);
  return gap.blank || beyond > kBoundaryBreaks ? beyond : kBoundaryBreaks;
}

// A run that takes in more lines than an overlapping place, at its start
// or its end, is the better place only if each letter it adds adds this
// much to the score: lines whose letters add less are not the acrostic's.
constexpr double kExtendPerLetter = 0.25;

// --- Expect ----------------------------------------------------------------
// Chance places per line at least as good as x (a long place's score, a
// short place's letters' score; below), as FileHeader::chance_log_rate
// holds it for the run's class: read between its points, and beyond the
// last along its exponential tail, exp(-slope) a nat. The points are
// counted on kCalibrationLines lines of made-up verse per language and
// direction where kCalibrationPlaces places or more are as good (places
// from kCalibrationMinScore on); beyond, the tail is fitted to the best
// kCalibrationPlaces by maximum likelihood. (One exponential for all
// scores, fitted above the best 1000, said 1.7 to 2.7 times as many long
// places as made-up Russian verse gives at scores 6 to 8.)
inline double ChanceOfPoint(const float* table, double slope, double x, std::size_t run_class) {
  const double at = (x - kChanceFrom[run_class]) / kChanceStep[run_class];
  constexpr double kLast = static_cast<double>(kChancePoints - 1);
  if (!(at > 0)) return std::exp(table[0]);
  if (at >= kLast)
    return std::exp(table[kChancePoints - 1] - slope * (at - kLast) * kChanceStep[run_class]);
  const auto i = static_cast<std::size_t>(at);
  const double w = at - static_cast<double>(i);
  return std::exp((1 - w) * table[i] + w * table[i + 1]);
}

// The tail differs with a run's length. A short run is one word of a few
// letters, read one way; a long run can be read as any of many sequences
// of words, and the best of many readings has the longer tail: in 100
// million lines of made-up Russian verse, no run of kShortRun letters or
// fewer scores 18, where longer runs give 103 places. So each class of
// lengths (RunClass) has a tail of its own, and the places "as good" as a
// place are those as rare in their own class, of any class. How rare that
// is in each class is the share of the chances given to it: the share of
// its lengths when each length L from kMinLetters to kMaxRun weighs 1/L (no
// length favoured over another at any scale; the short runs' share is
// 13 %). A place's expect is its class's rate over its class's share.
//
// A short run is judged by its letters alone. Its shape cannot tell an
// acrostic from chance: a record of three or four lines, or a quatrain among
// sayings, gains from its edges, capitals, rhymes and lengths all that an
// acrostic of its length does, and real text holds many of them (over all
// of Debian's Russian fortune files, short runs gave 5 places with expect
// <= 10 where made-up verse said 0.65). How often chance gives a short
// place whose letters read so well (Found::letters_score) is measured on
// the same made-up verse (MeasureChance), the scanner's own reading of chance
// (the letters of the lines before) and all.
constexpr std::size_t kShortRun = 4;
inline std::size_t RunClass(std::size_t letters) { return letters <= kShortRun ? 0 : 1; }
static_assert(kRunClasses == 2, "RunClass gives two classes");
inline double ShareOfClass(std::size_t run_class) {
  double in = 0, all = 0;
  for (std::size_t l = kMinLetters; l <= kMaxRun; ++l) {
    all += 1.0 / static_cast<double>(l);
    if (RunClass(l) == run_class) in += 1.0 / static_cast<double>(l);
  }
  return in / all;
}
inline double ChanceOfPlace(const float* table, double slope, double x, std::size_t run_class) {
  return ChanceOfPoint(table, slope, x, run_class) / ShareOfClass(run_class);
}

constexpr std::uint64_t kCalibrationLines = 16'000'000;
// The short runs' letters are measured on kShortCalibrationLines lines of
// the same verse, runs of kShortRun letters at most, a stanza break after
// kBreakInAcrostic of the lines of every text.
constexpr std::uint64_t kShortCalibrationLines = 4'000'000;
constexpr std::size_t kCalibrationPlaces = 1000;
constexpr double kCalibrationMinScore = 4.0;
// The made-up verse: lines of kVerseLetters letters, a stanza break after
// kVerseBreaks of them, a rhyme in kRhymeInAcrostic, texts of
// kVerseTextLines lines (log-uniform).
constexpr std::size_t kVerseLettersMin = 24, kVerseLettersMax = 34;
constexpr double kVerseTextLinesMin = 16, kVerseTextLinesMax = 4096;
// Each made-up text breaks its lines into stanzas as an acrostic does
// (kBreakInAcrostic), or into shorter blocks, as records are: a break
// after one of these shares of its lines, each as often.
constexpr double kVerseBreaks[] = {kBreakInAcrostic, 0.3, 0.5};
// Real text with its letters redrawn: each line's letter drawn from those
// of the kRedrawLines lines with letters around it (its own block of them).
constexpr std::size_t kRedrawLines = 256;

}  // namespace bukvoplet::find::scoring

#endif  // BUKVOPLET_FIND_SCORING_H
