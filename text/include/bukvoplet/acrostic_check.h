// SPDX-License-Identifier: MIT
// The letters read down the lines of a text held against the letters of a
// word, with what differs, line by line: the check behind
// `bukvoplet-cli acrostic --check` and the window's.
//
// The differences are the fewest that turn the letters found into the
// word's (a letter changed, a letter found in excess, a letter missing), so
// that one extra or missing line shows as one difference, not as every line
// after it differing. They are found in space linear in the letters, for a
// word of any length: the alignment runs in a diagonal band that widens
// until it holds the best alignment, and splits the table in halves
// (Hirschberg's method) instead of keeping it.
#ifndef BUKVOPLET_ACROSTIC_CHECK_H
#define BUKVOPLET_ACROSTIC_CHECK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/text.h"

namespace bukvoplet {

// One difference between the letters found and the word's, in the order of
// the text.
struct LetterDifference {
  enum class Kind {
    Different,  // `found` on `line` where `wanted` was wanted
    Extra,      // `found` on `line` where no letter was wanted
    ExtraRun,   // `count` extra letters on lines `line` to `last_line`
    Missing,    // the word's letters `wanted` (`count` of them) where none was found
  };
  Kind kind = Kind::Different;
  std::uint64_t line = 0;       // Different, Extra, ExtraRun: the line of the letter found
  std::uint64_t last_line = 0;  // ExtraRun: the line of the last extra letter
  std::uint64_t count = 1;      // ExtraRun, Missing: how many letters
  std::string found;            // Different, Extra: the letter found, as written
  std::string wanted;           // Different, Missing: the word's letters, as written
  // Missing: where the letters are missing. After line `after` (the line of
  // the letter found before them); when no letter was found before them,
  // `after` is 0 and `before` is the line of the letter found after them,
  // or 0 when no letter was found at all.
  std::uint64_t after = 0;
  std::uint64_t before = 0;

  bool operator==(const LetterDifference&) const = default;
};

struct CheckResult {
  bool match = false;
  std::uint64_t found = 0;   // letters found
  std::uint64_t wanted = 0;  // letters of the word
  std::uint64_t different = 0, extra = 0, missing = 0;
  std::vector<LetterDifference> differences;
};

class AcrosticCheck {
 public:
  // `word` in `encoding`, as the letters to come. Its letters count (as
  // LettersOf gives them); its spaces and punctuation do not. Letters are
  // compared as LetterKey compares them; with `fold`, Ё counts as Е and Й
  // as И.
  AcrosticCheck(std::string_view word, Encoding encoding, bool fold);

  // Whether the word holds a letter at all.
  bool HasLetters() const { return !wanted_.empty(); }

  // The next letter found, on line `line` of the text, in `encoding`.
  void Add(std::uint64_t line, std::string_view letter);

  // Whether the letters found spell the word, and what differs.
  CheckResult Finish() const;
  // The same, for whoever must be able to stop it: the time it takes grows
  // with the letters times the differences, some seconds for tens of
  // thousands of each. `going_on` is asked whether to go on after every
  // few million cells of the alignment (every few hundredths of a second);
  // once it says no, the check stops and gives nothing.
  std::optional<CheckResult> Finish(const std::function<bool()>& going_on) const;

 private:
  struct Found {
    std::uint64_t line;
    std::string letter;
    std::string key;
  };

  Encoding encoding_;
  bool fold_;
  std::vector<std::string> wanted_;
  std::vector<std::string> wanted_keys_;
  // The letters found, up to a limit that a text of far more letters than
  // the word passes; the rest are only counted, all extra.
  std::vector<Found> found_;
  std::size_t limit_;
  std::uint64_t more_ = 0;  // letters past the limit
  std::uint64_t more_first_line_ = 0, more_last_line_ = 0;
};

// The differences as `bukvoplet-cli acrostic --check` prints them, one a
// line, in English, then the counts: "line 3: found И, wanted К",
// "found 8 letters, wanted 8: 2 different". Empty on a match.
std::string DescribeCheck(const CheckResult& result);

// Edit steps between two sequences of symbols: the fewest changes, extra
// and missing symbols that turn `a` into `b`. In space linear in their
// lengths, for any lengths; in time about (|a| + |b|) times the number of
// differences, at worst |a| times |b|. On a tie, extra symbols are put as
// late as they can be.
struct EditStep {
  enum Kind : unsigned char { Same, Change, Extra, Missing } kind;
  std::size_t a;  // index into a, for all but Missing
  std::size_t b;  // index into b, for all but Extra
};
std::vector<EditStep> AlignEdits(std::span<const std::uint32_t> a,
                                 std::span<const std::uint32_t> b);

}  // namespace bukvoplet

#endif  // BUKVOPLET_ACROSTIC_CHECK_H
