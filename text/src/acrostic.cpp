// SPDX-License-Identifier: MIT
#include "bukvoplet/acrostic.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "bukvoplet/cp1251.h"
#include "bukvoplet/unicode.h"
#include "bukvoplet/utf16.h"
#include "byte_order_mark.h"
#include "segmenters.h"
#include "utf8.h"

namespace bukvoplet {

namespace {

// What the reader asks of a code point, from bukvoplet/unicode.h.
constexpr std::uint8_t kLetterFlag = 1;     // a letter
constexpr std::uint8_t kBlankFlag = 2;      // a Unicode blank
constexpr std::uint8_t kCyrillicFlag = 4;   // a Cyrillic letter
constexpr std::uint8_t kLookAlikeFlag = 8;  // a Latin letter that looks Cyrillic

std::uint8_t FlagsOf(char32_t cp) {
  if (unicode::IsLetter(cp))
    return kLetterFlag | (unicode::IsCyrillic(cp) ? kCyrillicFlag : 0) |
           (unicode::CyrillicLookAlike(cp) != 0 ? kLookAlikeFlag : 0);
  return unicode::IsUnicodeBlank(cp) ? kBlankFlag : 0;
}

// The flags of every code point of the Basic Multilingual Plane and of
// every byte of Windows-1251, taken once.
struct LetterTables {
  std::array<std::uint8_t, 256> cp1251{};
  std::array<std::uint8_t, 0x10000> bmp{};
  LetterTables() {
    for (int b = 0; b < 256; ++b)
      cp1251[b] = FlagsOf(Cp1251ToCodePoint(static_cast<unsigned char>(b)));
    for (char32_t cp = 0; cp < 0x10000; ++cp) bmp[cp] = FlagsOf(cp);
  }
  std::uint8_t Flags(char32_t cp) const { return cp < 0x10000 ? bmp[cp] : FlagsOf(cp); }
};

const LetterTables& Tables() {
  static const LetterTables tables;
  return tables;
}

// A letter kept from one Feed to the next, as written and as read: a view
// into the chunk while that is being read, copied into `own` when the chunk
// goes away. The letter as read differs only for a Latin look-alike in a
// Cyrillic word, and is then made in `read_own`.
struct Held {
  std::string own, read_own;
  std::string_view view;
  bool in_chunk = false;
  bool read_differs = false;

  void Point(std::string_view v) {
    view = v;
    in_chunk = true;
    read_differs = false;
  }
  void Copy(std::string_view v) {
    own.assign(v);
    view = own;
    in_chunk = false;
    read_differs = false;
  }
  void Keep() {
    if (in_chunk) {
      own.assign(view);
      view = own;
      in_chunk = false;
    }
  }
  void Clear() {
    view = {};
    in_chunk = false;
    read_differs = false;
  }
  // Reads the letter, a Latin look-alike, as the Cyrillic letter it looks
  // like: its first byte replaced, what goes on it kept.
  void ReadAsCyrillic(Encoding encoding) {
    const char32_t cyrillic = unicode::CyrillicLookAlike(static_cast<unsigned char>(view[0]));
    read_own.clear();
    if (encoding == Encoding::Cp1251)
      read_own.push_back(static_cast<char>(CodePointToCp1251(cyrillic)));
    else
      utf8::Append(read_own, cyrillic);
    read_own.append(view.substr(1));
    read_differs = true;
  }
  std::string_view read() const { return read_differs ? std::string_view(read_own) : view; }
};

// The reader behind LineLetters; it can also give every letter as it is
// found, for LettersOf. The text comes to it as characters from the core's
// segmenter in its encoding (segmenters.h), every line break read as one.
class Reader {
 public:
  using Sink = LineLetters::Sink;
  using EachLetter = std::function<void(std::string_view)>;

  Reader(Encoding encoding, std::size_t nth, bool count = false,
         const EachLetter* each_letter = nullptr)
      : encoding_(encoding),
        nth_(nth == LineLetters::kDiagonal ? 1 : nth),
        diagonal_(nth == LineLetters::kDiagonal),
        count_letters_(count),
        tables_(Tables()),
        each_letter_(each_letter),
        characters_(encoding, *this) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  void SkipByteOrderMark() { mark_ = detail::ByteOrderMark(); }

  void Feed(std::string_view chunk, const Sink& sink) {
    if (finished_) return;
    mark_.Feed(chunk, [&](std::string_view bytes) { Read(bytes, sink); });
  }

  void Read(std::string_view chunk, const Sink& sink) {
    sink_ = &sink;
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    chunk_ = chunk;
    characters_.Feed(p, p + chunk.size());
    chunk_ = {};
    first_.Keep();
    last_.Keep();
    nth_letter_.Keep();
    sink_ = nullptr;
  }

  void Finish(const Sink& sink) {
    if (finished_) return;
    mark_.Finish([&](std::string_view bytes) { Read(bytes, sink); });
    sink_ = &sink;
    characters_.Finish();
    EndLine();
    finished_ = true;
    sink_ = nullptr;
  }

  // Offsets count the mark passed over.
  std::int64_t FirstInvalidOffset() const { return mark_.Offset(characters_.FirstInvalidOffset()); }

  // What the segmenter hands on (see masker.h for the same calls).
  static constexpr bool kFast = false;
  void Char(const char* p, std::size_t n, detail::Kind k) {
    switch (k) {
      case detail::kBreak:  // every line break comes read as one
        EndLine();
        ++line_;
        return;
      case detail::kSpace:
      case detail::kOtherBlank:
        Blank(static_cast<unsigned char>(*p));
        return;
      default:
        break;
    }
    // In Windows-1251 every character but a line break comes in a
    // SimpleRun: one here is in UTF-8 or WTF-8.
    const std::uint8_t flags = tables_.Flags(FirstCodePoint(p, n));
    const bool in_chunk = p >= chunk_.data() && p < chunk_.data() + chunk_.size();
    Character(flags, std::string_view(p, n), !in_chunk);
  }
  // Characters of one code point each, none of them CR or LF: ASCII or of
  // two bytes in UTF-8, any bytes in Windows-1251.
  static constexpr bool kSimpleRuns = true;
  void SimpleRun(const unsigned char* p, const unsigned char* end) {
    if (encoding_ == Encoding::Cp1251) return Cp1251LinePart(p, end);
    while (p < end) {
      std::size_t n = 1;
      char32_t cp = *p;
      if (cp >= 0x80) {
        cp = utf8::DecodeTwo(p[0], p[1]);
        n = 2;
      }
      Character(tables_.bmp[cp], View(p, n), false);
      p += n;
    }
  }
  // Blanks between the characters: spaces and controls.
  void Blanks(const unsigned char* p, std::size_t n) {
    if (!Indented())
      for (std::size_t i = 0; i < n; ++i) Indent(p[i]);
    EndWord();
    Apart(true);
  }
  // The rest of a character longer than its prefix: a letter is given as
  // its prefix.
  void More(const char*, std::size_t) {}
  void Finish() {}

 private:
  // The core's segmenter in the input's encoding, reading for this reader.
  class Characters {
   public:
    Characters(Encoding encoding, Reader& reader) {
      if (encoding == Encoding::Wtf8)
        wtf8_ = std::make_unique<detail::Wtf8Segmenter<Reader>>(reader, true, nullptr);
      else if (encoding == Encoding::Utf8)
        utf8_ = std::make_unique<detail::Utf8Segmenter<Reader>>(reader, true, nullptr);
      else
        cp1251_ = std::make_unique<detail::Cp1251Segmenter<Reader>>(reader, true, nullptr);
    }
    void Feed(const unsigned char* p, const unsigned char* end) {
      if (utf8_) utf8_->Feed(p, end);
      if (wtf8_) wtf8_->Feed(p, end);
      if (cp1251_) cp1251_->Feed(p, end);
    }
    void Finish() {
      if (utf8_) utf8_->Finish();
      if (wtf8_) wtf8_->Finish();
      if (cp1251_) cp1251_->Finish();
    }
    std::int64_t FirstInvalidOffset() const {
      return utf8_ ? utf8_->FirstInvalidOffset() : wtf8_ ? wtf8_->FirstInvalidOffset() : -1;
    }

   private:
    std::unique_ptr<detail::Utf8Segmenter<Reader>> utf8_;
    std::unique_ptr<detail::Wtf8Segmenter<Reader>> wtf8_;
    std::unique_ptr<detail::Cp1251Segmenter<Reader>> cp1251_;
  };

  // The first code point of a character that the segmenter hands on; an
  // invalid byte (a character of one byte that is no ASCII) gives U+FFFF,
  // which is no letter and no blank.
  static char32_t FirstCodePoint(const char* p, std::size_t n) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    char32_t cp = 0;
    return utf8::Decode<true>(b, b + n, cp) > 0 ? cp : 0xFFFF;
  }

  static std::string_view View(const unsigned char* p, std::size_t n) {
    return {reinterpret_cast<const char*>(p), n};
  }

  // The part [p, e) of a line in a Windows-1251 chunk. Its characters are
  // looked at one by one only until the first and the N-th letter, and the
  // words they are in, are known; of the rest only the last letter and its
  // word, found from the end, count (and the letters, when asked).
  // Inlined into SimpleRun: so the reader runs faster, in UTF-8 too (bench/acrostic_bench).
  [[gnu::always_inline]] void Cp1251LinePart(const unsigned char* p, const unsigned char* const e) {
    const auto& flags = tables_.cp1251;
    const bool every = each_letter_ != nullptr;
    for (; p < e && (every || count_ == 0 || count_ < nth_ ||
                     (in_word_ && (pending_ & (kFirst | kNth)) != 0) || apart_ != kApartDone);
         ++p)
      Character(flags[*p], View(p, 1), false);
    if (p == e) return;
    const unsigned char* r = e;  // just after the last letter
    while (r > p && !(flags[r[-1]] & kLetterFlag)) --r;
    if (r == p) {  // no letter: the word ends here
      EndWord();
      return;
    }
    const unsigned char* s = r - 1;  // where the last letter's word begins
    while (s > p && (flags[s[-1]] & kLetterFlag)) --s;
    if (s > p || !in_word_) {
      EndWord();
      in_word_ = true;
      word_cyrillic_ = word_other_ = false;
      pending_ = 0;
    }
    for (const unsigned char* q = s; q < r; ++q) {
      word_cyrillic_ |= (flags[*q] & kCyrillicFlag) != 0;
      word_other_ |= !(flags[*q] & (kCyrillicFlag | kLookAlikeFlag));
    }
    if (count_letters_)
      for (const unsigned char* q = p; q < r; ++q) count_ += flags[*q] & kLetterFlag;
    last_.Point(View(r - 1, 1));
    if (flags[r[-1]] & kLookAlikeFlag)
      pending_ |= kLast;
    else
      pending_ &= ~kLast;
    if (r < e) EndWord();
  }

  // A character of the line being read, with its flags; `transient` when
  // its bytes will not stay.
  void Character(std::uint8_t flags, std::string_view c, bool transient) {
    if (!(flags & kLetterFlag)) {
      if (flags & kBlankFlag) return Blank(static_cast<unsigned char>(c[0]));
      EndWord();
      if (count_ == 0)
        marked_ = true;
      else
        Apart(false);
      return;
    }
    if (each_letter_ != nullptr) (*each_letter_)(c);
    if (!in_word_) {
      in_word_ = true;
      word_cyrillic_ = word_other_ = false;
      pending_ = 0;
    }
    word_cyrillic_ |= (flags & kCyrillicFlag) != 0;
    word_other_ |= !(flags & (kCyrillicFlag | kLookAlikeFlag));
    ++count_;
    const auto take = [&](Held& h, unsigned bit) {
      transient ? h.Copy(c) : h.Point(c);
      if (flags & kLookAlikeFlag)
        pending_ |= bit;
      else
        pending_ &= ~bit;
    };
    if (apart_ != kApartDone) ApartLetter(c);
    if (count_ == 1) take(first_, kFirst);
    if (count_ == nth_) take(nth_letter_, kNth);
    take(last_, kLast);
  }

  // The word being read has ended: its look-alikes read as Cyrillic if every
  // other letter of it is Cyrillic or a look-alike, and one at least is
  // Cyrillic.
  void EndWord() {
    if (!in_word_) return;
    in_word_ = false;
    if (pending_ == 0 || !word_cyrillic_ || word_other_) return;
    if (pending_ & kFirst) first_.ReadAsCyrillic(encoding_);
    if (pending_ & kNth) nth_letter_.ReadAsCyrillic(encoding_);
    if (pending_ & kLast) last_.ReadAsCyrillic(encoding_);
  }

  // Where the line stands in telling whether its first letter stands apart
  // (LineLetter::apart_word): before it, right after it, after the blanks
  // that follow it, in the word after them, or told.
  enum ApartState : std::uint8_t {
    kApartBefore,
    kApartAfter,
    kApartBlanks,
    kApartWord,
    kApartDone
  };

  // A letter of the line, the count_-th.
  void ApartLetter(std::string_view c) {
    switch (apart_) {
      case kApartBefore:
        apart_ = kApartAfter;
        return;
      case kApartAfter:  // the first word goes on
        apart_ = kApartDone;
        return;
      case kApartBlanks:
        apart_ = kApartWord;
        [[fallthrough]];
      case kApartWord:
        if (apart_word_.size() < kApartWordBytes) apart_word_.append(c);
        return;
      case kApartDone:
        return;
    }
  }
  // A blank character of the line, whose first byte is `b`.
  void Blank(unsigned char b) {
    Indent(b);
    EndWord();
    Apart(true);
  }

  // Another character after the first letter: a blank, or none.
  void Apart(bool blank) {
    if (apart_ == kApartDone) return;
    if (apart_ == kApartAfter && blank)
      apart_ = kApartBlanks;
    else if (apart_ == kApartBlanks && blank)
      return;
    else if (apart_ != kApartBefore)
      apart_ = kApartDone;
  }
  // Whether a character that is no blank has come on the line being read (a
  // letter, or before the first letter a mark): its indent_ is known.
  bool Indented() const { return count_ > 0 || marked_; }

  // A blank character, whose first byte is `b`, before the line's first
  // character that is no blank: the line is set in by one more column, or
  // to the next tab stop.
  void Indent(unsigned char b) {
    if (Indented()) return;
    indent_ = b == '\t' ? (indent_ / kTabWidth + 1) * kTabWidth : indent_ + 1;
  }

  void EndLine() {
    EndWord();
    if (count_ > 0) {
      (*sink_)(LineLetter{line_, first_.view, last_.view, nth_letter_.view, marked_,
                          count_letters_ ? count_ : 0, !marks_between_, first_.read(), last_.read(),
                          nth_letter_.read(), indent_, apart_word_});
      marks_between_ = false;
      if (diagonal_) ++nth_;
    } else if (marked_) {
      marks_between_ = true;
    }
    count_ = 0;
    marked_ = false;
    indent_ = 0;
    apart_ = ApartStart();
    apart_word_.clear();
    first_.Clear();
    last_.Clear();
    nth_letter_.Clear();
  }

  // The letters held that are look-alikes in the word being read.
  static constexpr unsigned kFirst = 1, kNth = 2, kLast = 4;

  const Encoding encoding_;
  std::size_t nth_;           // from 1; 0: none asked
  const bool diagonal_;       // nth_ one more on each line that holds a letter
  const bool count_letters_;  // LineLetter::letters asked for
  const LetterTables& tables_;
  const EachLetter* const each_letter_;
  const Sink* sink_ = nullptr;
  bool finished_ = false;
  std::string_view chunk_;  // the chunk being read

  // The line being read.
  std::uint64_t line_ = 1;
  std::size_t count_ = 0;  // its letters so far
  bool marked_ = false;    // something other than blanks came before its first letter
  static constexpr std::size_t kTabWidth = 8;
  std::size_t indent_ = 0;  // the columns of blanks it starts with (LineLetter::indent)
  // A line without letters since the last line with one held something
  // other than blanks.
  bool marks_between_ = false;
  Held first_, last_, nth_letter_;
  // Told only where the letters are counted (LineLetter::apart_word): not
  // looked for else, and no character looked at for it.
  ApartState ApartStart() const { return count_letters_ ? kApartBefore : kApartDone; }
  ApartState apart_ = ApartStart();
  // The word after a first letter standing apart: its characters, until it
  // holds kApartWordBytes bytes or more; empty while there is none (only
  // that word's letters are ever taken in).
  static constexpr std::size_t kApartWordBytes = 64;
  std::string apart_word_;

  // The word being read: a run of letters with no other character between.
  bool in_word_ = false;
  bool word_cyrillic_ = false;  // it holds a Cyrillic letter
  bool word_other_ = false;     // and one that is neither Cyrillic nor a look-alike
  unsigned pending_ = 0;        // kFirst, kNth, kLast: those held that are look-alikes in it

  Characters characters_;
  detail::ByteOrderMark mark_ = detail::ByteOrderMark::None();
};

}  // namespace

class LineLetters::Impl : public Reader {
  using Reader::Reader;
};

LineLetters::LineLetters(Encoding encoding, std::size_t nth, bool count)
    : impl_(std::make_unique<Impl>(encoding, nth, count)) {}
LineLetters::~LineLetters() = default;
LineLetters::LineLetters(LineLetters&&) noexcept = default;
LineLetters& LineLetters::operator=(LineLetters&&) noexcept = default;

void LineLetters::Feed(std::string_view chunk, const Sink& sink) { impl_->Feed(chunk, sink); }
void LineLetters::Finish(const Sink& sink) { impl_->Finish(sink); }
void LineLetters::SkipByteOrderMark() { impl_->SkipByteOrderMark(); }
std::int64_t LineLetters::FirstInvalidOffset() const { return impl_->FirstInvalidOffset(); }

OwnedLineLetter OwnedLineLetter::Of(const LineLetter& l) {
  return {l.line,
          std::string(l.first),
          std::string(l.last),
          std::string(l.nth),
          l.marked,
          l.letters,
          l.blank_before,
          std::string(l.first_read),
          std::string(l.last_read),
          std::string(l.nth_read),
          l.indent,
          std::string(l.apart_word)};
}

std::vector<OwnedLineLetter> ReadLineLetters(std::string_view text, Encoding encoding,
                                             std::size_t nth) {
  std::vector<OwnedLineLetter> lines;
  const LineLetters::Sink sink = [&](const LineLetter& l) {
    lines.push_back(OwnedLineLetter::Of(l));
  };
  LineLetters reader(encoding, nth, true);
  reader.Feed(text, sink);
  reader.Finish(sink);
  return lines;
}

std::size_t NthOf(LinePick pick, std::size_t nth) {
  switch (pick) {
    case LinePick::Nth:
      return std::min(nth, LineLetters::kDiagonal - 1);
    case LinePick::Diagonal:
      return LineLetters::kDiagonal;
    case LinePick::First:
    case LinePick::Last:
      break;
  }
  return 0;
}

std::string_view PickedLetter(const LineLetter& l, LinePick pick, LetterForm form) {
  const bool read = form == LetterForm::Read;
  switch (pick) {
    case LinePick::First:
      return read ? l.first_read : l.first;
    case LinePick::Last:
      return read ? l.last_read : l.last;
    case LinePick::Nth:
    case LinePick::Diagonal:
      break;
  }
  return read ? l.nth_read : l.nth;
}

std::string LineLettersOf(std::string_view text, LinePick pick, Encoding encoding, std::size_t nth,
                          LetterForm form) {
  std::string out;
  const LineLetters::Sink sink = [&](const LineLetter& l) {
    out.append(PickedLetter(l, pick, form));
  };
  LineLetters reader(encoding, NthOf(pick, nth));
  reader.Feed(text, sink);
  reader.Finish(sink);
  return out;
}

std::u16string LineLettersOf(std::u16string_view text, LinePick pick, std::u16string_view line_ends,
                             std::size_t nth, LetterForm form) {
  std::string out;
  const LineLetters::Sink sink = [&](const LineLetter& l) {
    out.append(PickedLetter(l, pick, form));
  };
  LineLetters reader(Encoding::Wtf8, NthOf(pick, nth));
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  while (!text.empty()) {
    std::size_t n = std::min(kPiece, text.size());
    // A surrogate pair stays in one piece, so that it is read as one code point.
    if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    reader.Feed(Utf16ToWtf8(text.substr(0, n), line_ends), sink);
    text.remove_prefix(n);
  }
  reader.Finish(sink);
  return Wtf8ToUtf16(out);
}

std::vector<std::string> LettersOf(std::string_view text, Encoding encoding) {
  std::vector<std::string> letters;
  const Reader::EachLetter each = [&](std::string_view l) { letters.emplace_back(l); };
  const LineLetters::Sink none = [](const LineLetter&) {};
  Reader reader(encoding, 0, false, &each);
  reader.Feed(text, none);
  reader.Finish(none);
  return letters;
}

std::string LetterKey(std::string_view letter, Encoding encoding, bool fold) {
  std::string utf8 = encoding == Encoding::Cp1251 ? Cp1251ToUtf8(letter) : std::string(letter);
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t n = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
      static_cast<utf8proc_ssize_t>(utf8.size()), &mapped,
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
  if (n < 0) return utf8;  // not valid UTF-8 (a lone surrogate): compared as it is
  std::string key;
  const auto* p = mapped;
  const auto* const end = mapped + n;
  bool first = true;
  while (p < end) {
    utf8proc_int32_t cp;
    const utf8proc_ssize_t len = utf8proc_iterate(p, end - p, &cp);
    if (len <= 0) break;
    p += len;
    // Marks that composition leaves apart (a stress mark on a Cyrillic
    // vowel, say) are not part of the letter.
    if (!first && unicode::IsMark(static_cast<char32_t>(cp))) continue;
    first = false;
    const auto letter = static_cast<char32_t>(cp);
    utf8::Append(key, fold ? unicode::FoldAsPrint(letter) : letter);
  }
  std::free(mapped);
  return key;
}

}  // namespace bukvoplet
