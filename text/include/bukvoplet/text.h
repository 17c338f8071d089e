// SPDX-License-Identifier: MIT
// Буквоплет text core: the three word-initial views of a text.
//
// A text is a byte string in one of three encodings:
//   * Utf8   - a character is a user-perceived character (an extended
//              grapheme cluster), except that CR and LF are always characters
//              of their own. Each byte of an invalid UTF-8 sequence is a
//              character of its own and passes through unchanged.
//   * Wtf8   - UTF-8 that may also hold lone surrogates, written as WTF-8
//              does (text from UTF-16 may have them); each one is a
//              character of its own. See bukvoplet/utf16.h.
//   * Cp1251 - Windows-1251: every byte is one character.
//
// Character classes the operations rest on:
//   * blank:          a single code point U+0000..U+0020 (bytes 0..32 in Cp1251);
//   * word separator: exactly space, CR or LF;
//   * capital:        a character that lowercasing changes (some code point of
//                     its prefix, below, has a different lowercase mapping);
//   * mask character: '*'. One '*' replaces a whole character.
//
// A character is classed by its prefix: its first kCharacterPrefix code
// points. Only a character piled high with marks or joined pieces is longer
// (a letter under hundreds of combining accents); it is read in bounded
// memory, its prefix classing it, while the operations still keep all its
// bytes where they keep it.
//
// All functions are pure, thread-safe, never fail and run in linear time.
#ifndef BUKVOPLET_TEXT_H
#define BUKVOPLET_TEXT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace bukvoplet {

enum class Encoding { Utf8, Wtf8, Cp1251 };

inline constexpr std::size_t kCharacterPrefix = 32;

enum class Operation { MaskWordTails, ExtractInitials, ExtractCapitalInitials };

// Returns `text` without its leading and trailing blanks; blanks inside are
// kept. A text of blanks only (or the empty text) gives the empty text.
std::string TrimBlanks(std::string_view text, Encoding encoding = Encoding::Utf8);

// Returns the trimmed text in which every character of a word except its
// first is replaced by '*'. Word separators stay where they are; the result
// has as many characters as the trimmed text.
std::string MaskWordTails(std::string_view text, Encoding encoding = Encoding::Utf8);

// Returns the result of MaskWordTails with every CR LF pair deleted (a pair
// that a deletion brings together is deleted too), then every '*' and every
// space deleted: the initials of all words run together. A lone CR or LF, or
// a CR LF pair that only the later deletions bring together, stays.
std::string ExtractInitials(std::string_view text, Encoding encoding = Encoding::Utf8);

// Returns the characters of ExtractInitials that are capitals, in order.
std::string ExtractCapitalInitials(std::string_view text, Encoding encoding = Encoding::Utf8);

// Runs `operation` on `text`; the same as calling the function of that name.
std::string Apply(Operation operation, std::string_view text, Encoding encoding = Encoding::Utf8);

struct StreamOptions {
  Encoding encoding = Encoding::Utf8;
  // When set, every CR LF, lone CR and lone LF of the input is read as one
  // line break CR LF, and each CR LF of the result is written as a single LF.
  bool unify_line_breaks = false;
  // When set, a byte-order mark (EF BB BF) at the very start of the input
  // is its signature, not text: the operations begin at the character
  // after it. Offsets still count it. In Windows-1251 too: the mark says the
  // bytes were saved as UTF-8, and read in the code page it would be «п»ї»,
  // which opens no text.
  bool skip_byte_order_mark = false;
};

// Where a stream keeps a long run of blanks that may turn out to be
// trailing, beyond what it keeps in memory: a temporary file, say. The
// caller gives it (Stream::SetBlankStore), as the core does no I/O.
class BlankStore {
 public:
  virtual ~BlankStore() = default;
  // Appends `n` bytes to those appended since the last Clear. False when
  // they cannot be kept; the stream then holds the rest of the run itself.
  virtual bool Append(const char* p, std::size_t n) = 0;
  // Reads the `n` bytes from offset `at` of those appended, all of them;
  // it does not return otherwise.
  virtual void Read(std::uint64_t at, char* p, std::size_t n) = 0;
  // Forgets what was appended.
  virtual void Clear() = 0;
};

// A streaming form of the operations, for input of any size in bounded
// memory: feed the text in chunks of any size (a chunk may end inside a
// UTF-8 sequence or a character), then call Finish once. The concatenated
// output equals Apply(operation, whole input). Memory held between calls
// grows with the longest run of blanks
// behind a word, which must wait to see whether anything but blanks
// follows: about a byte for each byte of the run, like a reader of lines
// holds its longest line (a long run of one blank, or of CR LF pairs, is
// held as a count), unless a BlankStore takes the run beyond a bound.
class Stream {
 public:
  explicit Stream(Operation operation, StreamOptions options = {});
  ~Stream();
  Stream(Stream&&) noexcept;
  Stream& operator=(Stream&&) noexcept;

  // Processes `chunk` and appends the output it settles to `out`.
  void Feed(std::string_view chunk, std::string& out);
  // Ends the input and appends the rest of the output to `out`. After
  // Finish the stream takes no more input: Feed and Finish do nothing.
  void Finish(std::string& out);

  // Byte offset (from 0, over all bytes fed) of the first byte that is not
  // part of a valid UTF-8 sequence, or -1 if there is none so far. Always -1
  // for Cp1251.
  std::int64_t FirstInvalidOffset() const;

  // For a call that settles much more output than its chunk: a long run
  // of blanks that turns out not to be trailing. While such a run is
  // written, whenever `out` holds `bytes` or more, `take(out)` is called,
  // which must take the output and leave `out` empty. Without it, `out`
  // grows to hold all the call settles.
  void SetOutputLimit(std::size_t bytes, std::function<void(std::string& out)> take);

  // Before the first Feed: of a run of blanks that may be trailing, only
  // about the first `memory` bytes are held in memory and the rest go to
  // `store`, which must outlive the stream. Without it, all are held.
  void SetBlankStore(std::size_t memory, BlankStore* store);

  class Impl;
  // For the library's own use: a stream over a given engine.
  explicit Stream(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
  bool finished_ = false;
};

}  // namespace bukvoplet

#endif  // BUKVOPLET_TEXT_H
