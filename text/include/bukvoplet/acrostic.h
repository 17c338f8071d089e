// SPDX-License-Identifier: MIT
// Letters read down the lines of a text: the first letter of each line (an
// acrostic), the last (a telestich) and the N-th (a mesostich).
//
// A line is what CR LF, a lone CR or a lone LF ends; a text that does not end
// with a line break still has its last line. Lines are numbered from 1, blank
// lines included.
//
// A letter is a character (a grapheme cluster, as in bukvoplet/text.h) whose
// first code point is a Unicode letter (general category L*). Everything else
// on a line - blanks, punctuation, dashes, quotes, brackets, digits, symbols,
// invalid bytes - is passed over. A letter is given as written: the bytes of
// the whole character in the input's encoding, with its case and combining
// marks (a decomposed Ё is one letter of two code points), or of its first
// kCharacterPrefix code points when it has more (bukvoplet/text.h). In
// Cp1251 every byte is a character, and a letter is a byte that stands for a
// letter.
//
// The N-th letter counts letters only: in "— Ах, вот!" the 3rd letter is
// "в". A line with fewer than N letters has no N-th letter.
#ifndef BUKVOPLET_ACROSTIC_H
#define BUKVOPLET_ACROSTIC_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/text.h"

namespace bukvoplet {

// The letters of one line that holds at least one letter. The views point
// into memory of the reader or of the chunk being fed; they are valid only
// during the call of the sink that receives them.
struct LineLetter {
  std::uint64_t line = 0;  // from 1, every line counted
  std::string_view first;  // the first letter
  std::string_view last;   // the last letter (the same as `first` on a one-letter line)
  std::string_view nth;    // the N-th letter; empty if N was not asked or the line is too short
  // Something other than blanks comes before the first letter: a dash, a
  // quotation mark, a digit ("\t\t-- Author", "— Yes?"). Blanks are spaces,
  // controls such as the tab, and format characters such as the byte order
  // mark; an invalid byte is no blank.
  bool marked = false;
  // The letters on the line, if the reader was asked to count them (0 if
  // not).
  std::size_t letters = 0;
  // The lines without letters between the last line with a letter (or the
  // start of the text) and this one, if any, hold nothing but blanks: they
  // are spacing, not a separator such as "%" or "* * *".
  bool blank_before = true;
  // The same three letters as read: a Latin letter that looks like a
  // Cyrillic one (bukvoplet::unicode::CyrillicLookAlike) in a word whose
  // other letters are Cyrillic or such look-alikes, one at least Cyrillic,
  // reads as the Cyrillic letter (the Latin P of «Pека» as Р, with whatever
  // marks go on it); every other letter as written.
  std::string_view first_read;
  std::string_view last_read;
  std::string_view nth_read;
  // The columns of blanks before the line's first character that is no
  // blank: a tab goes on to the next multiple of 8, any other blank is one.
  // A saying's signature is set in ("\t\t-- Author") from the lines it
  // signs.
  std::size_t indent = 0;
  // The first letter stands apart from the rest of its word, as old books
  // set an acrostic's letters and a drop capital ("W hat", "T HE"): it is
  // followed by blanks, and then by a word, whose letters this is; empty
  // if the first letter is not followed so (by a letter, by anything else
  // than blanks, or by the line's end), or if the reader was not asked to
  // count the letters.
  std::string_view apart_word;
};

// Reads the letters down the lines of a text fed in chunks of any size (a
// chunk may end inside a line, a character or a UTF-8 sequence). Runs in
// time linear in the input; holds at most a few characters' prefixes between
// calls, however long a line or a character is.
class LineLetters {
 public:
  // Called once for each line that holds a letter, in the order of the lines.
  using Sink = std::function<void(const LineLetter&)>;

  // `nth` is the letter to give as LineLetter::nth, from 1; 0 asks for none;
  // kDiagonal the k-th letter of the k-th line that holds a letter.
  // `count` asks for LineLetter::letters.
  static constexpr std::size_t kDiagonal = SIZE_MAX;
  explicit LineLetters(Encoding encoding = Encoding::Utf8, std::size_t nth = 0, bool count = false);
  ~LineLetters();
  LineLetters(LineLetters&&) noexcept;
  LineLetters& operator=(LineLetters&&) noexcept;

  // Before the first Feed: a byte-order mark (EF BB BF) at the very start
  // of the input is its signature, not text, in either encoding, as for
  // StreamOptions::skip_byte_order_mark.
  void SkipByteOrderMark();

  // Reads `chunk`, giving `sink` every line that it completes.
  void Feed(std::string_view chunk, const Sink& sink);
  // Ends the text, giving `sink` its last line if that holds a letter. After
  // Finish the reader takes no more input: Feed and Finish do nothing.
  void Finish(const Sink& sink);

  // Byte offset (from 0, over all bytes fed) of the first byte that is not
  // part of a valid UTF-8 sequence, or -1 if there is none so far. Always -1
  // for Cp1251.
  std::int64_t FirstInvalidOffset() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// One line's letters, owning their bytes.
struct OwnedLineLetter {
  std::uint64_t line = 0;
  std::string first;
  std::string last;
  std::string nth;
  bool marked = false;
  std::size_t letters = 0;
  bool blank_before = true;
  std::string first_read;
  std::string last_read;
  std::string nth_read;
  std::size_t indent = 0;
  std::string apart_word{};

  static OwnedLineLetter Of(const LineLetter& l);
  bool operator==(const OwnedLineLetter&) const = default;
};

// The letters of every line of `text` that holds a letter, in order, their
// letters counted.
std::vector<OwnedLineLetter> ReadLineLetters(std::string_view text,
                                             Encoding encoding = Encoding::Utf8,
                                             std::size_t nth = 0);

// Which letter of each line to take: the first, the last, the N-th, or the
// k-th of the k-th line that holds a letter, down the diagonal (Poe's "A
// Valentine" hides FRANCES SARGENT OSGOOD so).
enum class LinePick { First, Last, Nth, Diagonal };

// The `nth` that LineLetters takes for `pick`: `nth` for Nth (below
// kDiagonal: a letter that far is past every line either way), kDiagonal
// for Diagonal, else 0.
std::size_t NthOf(LinePick pick, std::size_t nth);

// A letter as written, or as read (LineLetter::first_read and the others:
// a Latin look-alike in a Cyrillic word as the Cyrillic letter).
enum class LetterForm { Written, Read };

// The letter of `l` that `pick` takes, in `form`; empty for Nth and
// Diagonal on a line too short to have one (a reader made with NthOf).
std::string_view PickedLetter(const LineLetter& l, LinePick pick, LetterForm form);

// The chosen letter of each line, run together: the acrostic (First), the
// telestich (Last), the mesostich (Nth, the `nth` letter; lines too short
// to have one add nothing, as lines without letters do) or the diagonal
// (Diagonal: lines too short add nothing but count), in `form`.
std::string LineLettersOf(std::string_view text, LinePick pick, Encoding encoding = Encoding::Utf8,
                          std::size_t nth = 0, LetterForm form = LetterForm::Written);

// LineLettersOf for UTF-16 text (as a UTF-16 toolkit holds it), with the
// letters in UTF-16. Each code unit that `line_ends` holds (at most four of
// them: a toolkit's paragraph and line separators, say) ends a line as a
// line break does. A lone surrogate is a character of its own, and no
// letter. The text is read a piece at a time, never copied whole.
std::u16string LineLettersOf(std::u16string_view text, LinePick pick,
                             std::u16string_view line_ends = {}, std::size_t nth = 0,
                             LetterForm form = LetterForm::Written);

// Every letter of `text`, in order, as written.
std::vector<std::string> LettersOf(std::string_view text, Encoding encoding = Encoding::Utf8);

// `letter` (one letter as the functions above give it) in the form in which
// letters are compared as a reader compares them, in UTF-8: composed (NFC),
// case folded, and without the combining marks that composition leaves
// apart (a stress mark on a Cyrillic vowel). Е with a diaeresis is Ё and И
// with a breve is Й, however they are written; with `fold`, Ё counts as Е
// and Й as И, as in much print, and the letters of the old spelling as
// today's replace them (І as И, Ѣ as Е, Ѳ as Ф, Ѵ as И).
std::string LetterKey(std::string_view letter, Encoding encoding = Encoding::Utf8,
                      bool fold = false);

}  // namespace bukvoplet

#endif  // BUKVOPLET_ACROSTIC_H
