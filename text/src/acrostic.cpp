// SPDX-License-Identifier: MIT
#include "bukvoplet/acrostic.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "bukvoplet/cp1251.h"
#include "bukvoplet/utf16.h"
#include "segmenters.h"
#include "utf8.h"

namespace bukvoplet {

namespace {

bool IsLetterCodePoint(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

// What utf8proc says of a code point, as the reader asks it.
constexpr std::uint8_t kLetterFlag = 1;  // a letter (general category L*)
// A blank: a space (Zs), a control such as the tab (Cc) or a format
// character such as the byte order mark (Cf).
constexpr std::uint8_t kBlankFlag = 2;

bool IsBlankCodePoint(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
      return true;
    default:
      return false;
  }
}

std::uint8_t FlagsOf(char32_t cp) {
  return (IsLetterCodePoint(cp) ? kLetterFlag : 0) | (IsBlankCodePoint(cp) ? kBlankFlag : 0);
}

// The flags of every code point of the Basic Multilingual Plane, taken from
// utf8proc once, and which bytes of Windows-1251 are letters and blanks.
struct ByteLetters {
  std::array<bool, 256> cp1251{}, cp1251_blank{};
  std::array<std::uint8_t, 0x10000> bmp{};
  ByteLetters() {
    for (int b = 0; b < 256; ++b) {
      cp1251[b] = IsLetterCodePoint(Cp1251ToCodePoint(static_cast<unsigned char>(b)));
      cp1251_blank[b] = IsBlankCodePoint(Cp1251ToCodePoint(static_cast<unsigned char>(b)));
    }
    for (char32_t cp = 0; cp < 0x10000; ++cp) bmp[cp] = FlagsOf(cp);
  }
  std::uint8_t Flags(char32_t cp) const { return cp < 0x10000 ? bmp[cp] : FlagsOf(cp); }
};

const ByteLetters& Letters() {
  static const ByteLetters letters;
  return letters;
}

// A letter kept from one Feed to the next: a view into the chunk while that
// is being read, copied into `own` when the chunk goes away.
struct Held {
  std::string own;
  std::string_view view;
  bool in_chunk = false;

  void Point(std::string_view v) {
    view = v;
    in_chunk = true;
  }
  void Copy(std::string_view v) {
    own.assign(v);
    view = own;
    in_chunk = false;
  }
  void Keep() {
    if (in_chunk) Copy(view);
  }
  void Clear() {
    view = {};
    in_chunk = false;
  }
};

// The reader behind LineLetters; it can also give every letter as it is
// found, for LettersOf. UTF-8 and WTF-8 come to it as characters from the
// core's segmenter (segmenters.h), with every line break made CR LF; in
// Windows-1251 every byte is a character, read here.
class Reader {
 public:
  using Sink = LineLetters::Sink;
  using EachLetter = std::function<void(std::string_view)>;

  Reader(Encoding encoding, std::size_t nth, bool count = false,
         const EachLetter* each_letter = nullptr)
      : encoding_(encoding),
        nth_(nth),
        count_letters_(count),
        letters_(Letters()),
        each_letter_(each_letter),
        characters_(encoding) {
    characters_.Start(*this);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  void Feed(std::string_view chunk, const Sink& sink) {
    if (finished_) return;
    sink_ = &sink;
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    const auto* const end = p + chunk.size();
    if (encoding_ == Encoding::Cp1251) {
      FeedCp1251(p, end);
    } else {
      chunk_ = chunk;
      characters_.Feed(p, end);
      chunk_ = {};
    }
    first_.Keep();
    last_.Keep();
    nth_letter_.Keep();
    sink_ = nullptr;
  }

  void Finish(const Sink& sink) {
    if (finished_) return;
    sink_ = &sink;
    characters_.Finish();
    EndLine();
    finished_ = true;
    sink_ = nullptr;
  }

  std::int64_t FirstInvalidOffset() const { return characters_.FirstInvalidOffset(); }

  // What the segmenter hands on (see masker.h for the same calls).
  static constexpr bool kFast = false;
  void Char(const char* p, std::size_t n, detail::Kind k) {
    switch (k) {
      case detail::kLF:  // every line break comes as CR LF
        EndLine();
        ++line_;
        return;
      case detail::kCR:
      case detail::kSpace:
      case detail::kOtherBlank:
        return;
      default:
        break;
    }
    const std::uint8_t flags = letters_.Flags(FirstCodePoint(p, n));
    if (flags & kLetterFlag) {
      const bool in_chunk = p >= chunk_.data() && p < chunk_.data() + chunk_.size();
      Letter(std::string_view(p, n), !in_chunk);
    } else if (count_ == 0 && !(flags & kBlankFlag)) {
      marked_ = true;
    }
  }
  // Characters of one code point each, ASCII or of two bytes.
  static constexpr bool kSimpleRuns = true;
  void SimpleRun(const unsigned char* p, const unsigned char* end) {
    const unsigned char* last = nullptr;  // the last letter, if any
    std::size_t last_size = 0;
    while (p < end) {
      std::size_t n = 1;
      char32_t cp = *p;
      if (cp >= 0x80) {
        cp = (char32_t{p[0] & 0x1Fu} << 6) | (p[1] & 0x3Fu);
        n = 2;
      }
      const std::uint8_t flags = letters_.bmp[cp];
      if (flags & kLetterFlag) {
        if (each_letter_ != nullptr) (*each_letter_)(View(p, n));
        ++count_;
        if (count_ == 1) first_.Point(View(p, n));
        if (count_ == nth_) nth_letter_.Point(View(p, n));
        last = p;
        last_size = n;
      } else if (count_ == 0 && !(flags & kBlankFlag)) {
        marked_ = true;
      }
      p += n;
    }
    if (last != nullptr) last_.Point(View(last, last_size));
  }
  // Blanks between the characters: spaces and controls.
  void Blanks(const unsigned char*, std::size_t) {}
  // The rest of a character longer than its prefix: a letter is given as
  // its prefix.
  void More(const char*, std::size_t) {}
  void Finish() {}

 private:
  // The core's segmenter in the input's encoding, reading for this reader.
  class Characters {
   public:
    explicit Characters(Encoding encoding) : encoding_(encoding) {}
    void Start(Reader& reader) {
      if (encoding_ == Encoding::Wtf8)
        wtf8_reader_ = std::make_unique<detail::Wtf8Segmenter<Reader>>(reader, true, nullptr);
      else if (encoding_ == Encoding::Utf8)
        utf8_reader_ = std::make_unique<detail::Utf8Segmenter<Reader>>(reader, true, nullptr);
    }
    void Feed(const unsigned char* p, const unsigned char* end) {
      if (wtf8_reader_) wtf8_reader_->Feed(p, end);
      if (utf8_reader_) utf8_reader_->Feed(p, end);
    }
    void Finish() {
      if (wtf8_reader_) wtf8_reader_->Finish();
      if (utf8_reader_) utf8_reader_->Finish();
    }
    std::int64_t FirstInvalidOffset() const {
      return wtf8_reader_   ? wtf8_reader_->FirstInvalidOffset()
             : utf8_reader_ ? utf8_reader_->FirstInvalidOffset()
                            : -1;
    }

   private:
    Encoding encoding_;
    std::unique_ptr<detail::Utf8Segmenter<Reader>> utf8_reader_;
    std::unique_ptr<detail::Wtf8Segmenter<Reader>> wtf8_reader_;
  };

  // The first code point of a character that the segmenter hands on; an
  // invalid byte (a character of one byte that is no ASCII) gives U+FFFF,
  // which is no letter and no blank.
  static char32_t FirstCodePoint(const char* p, std::size_t n) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    if (b[0] < 0x80) return b[0];
    if (n == 1) return 0xFFFF;
    // The segmenter has checked the sequence: its lead byte says its length.
    if (b[0] < 0xE0) return (char32_t{b[0] & 0x1Fu} << 6) | (b[1] & 0x3Fu);
    if (b[0] < 0xF0)
      return (char32_t{b[0] & 0x0Fu} << 12) | (char32_t{b[1] & 0x3Fu} << 6) | (b[2] & 0x3Fu);
    return (char32_t{b[0] & 0x07u} << 18) | (char32_t{b[1] & 0x3Fu} << 12) |
           (char32_t{b[2] & 0x3Fu} << 6) | (b[3] & 0x3Fu);
  }

  void FeedCp1251(const unsigned char* p, const unsigned char* end) {
    if (each_letter_ != nullptr) {
      FeedEveryCp1251Letter(p, end);
      return;
    }
    while (p < end) {
      // The part of a line in this chunk; the letters between its first (and
      // N-th) and its last need no look.
      const unsigned char* const e = LineEnd(p, end);
      if (p < e) {
        after_cr_ = false;
        for (; p < e && (count_ == 0 || count_ < nth_); ++p)
          if (letters_.cp1251[*p])
            Letter(std::string_view(reinterpret_cast<const char*>(p), 1), false);
          else if (count_ == 0 && !letters_.cp1251_blank[*p])
            marked_ = true;
        const unsigned char* r = e;
        while (r > p && !letters_.cp1251[r[-1]]) --r;
        if (r > p) last_.Point(std::string_view(reinterpret_cast<const char*>(r - 1), 1));
        if (count_letters_)
          for (const unsigned char* q = p; q < r; ++q) count_ += letters_.cp1251[*q];
        p = e;
      }
      if (p < end) LineBreak(*p++);
    }
  }

  // Where the line that `p` is in ends: its CR or LF, or `end`.
  static const unsigned char* LineEnd(const unsigned char* p, const unsigned char* end) {
    const auto n = static_cast<std::size_t>(end - p);
    const void* lf = std::memchr(p, '\n', n);
    const auto* e = lf != nullptr ? static_cast<const unsigned char*>(lf) : end;
    const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(e - p));
    return cr != nullptr ? static_cast<const unsigned char*>(cr) : e;
  }

  void FeedEveryCp1251Letter(const unsigned char* p, const unsigned char* end) {
    for (; p < end; ++p) {
      const unsigned char b = *p;
      if (b == '\r' || b == '\n') {
        LineBreak(b);
        continue;
      }
      after_cr_ = false;
      if (letters_.cp1251[b])
        Letter(std::string_view(reinterpret_cast<const char*>(p), 1), false);
      else if (count_ == 0 && !letters_.cp1251_blank[b])
        marked_ = true;
    }
  }

  static std::string_view View(const unsigned char* p, std::size_t n) {
    return {reinterpret_cast<const char*>(p), n};
  }

  // A letter of the current line; `transient` when its bytes will not stay.
  void Letter(std::string_view letter, bool transient) {
    if (each_letter_ != nullptr) (*each_letter_)(letter);
    ++count_;
    auto take = [&](Held& h) { transient ? h.Copy(letter) : h.Point(letter); };
    if (count_ == 1) take(first_);
    take(last_);
    if (count_ == nth_) take(nth_letter_);
  }

  // A CR or LF of Windows-1251 text.
  void LineBreak(unsigned char b) {
    if (b == '\n' && after_cr_) {
      after_cr_ = false;  // the LF of a CR LF
      return;
    }
    after_cr_ = b == '\r';
    EndLine();
    ++line_;
  }

  void EndLine() {
    if (count_ > 0) {
      (*sink_)(LineLetter{line_, first_.view, last_.view, nth_letter_.view, marked_,
                          count_letters_ ? count_ : 0, !marks_between_});
      marks_between_ = false;
    } else if (marked_) {
      marks_between_ = true;
    }
    count_ = 0;
    marked_ = false;
    first_.Clear();
    last_.Clear();
    nth_letter_.Clear();
  }

  const Encoding encoding_;
  const std::size_t nth_;
  const bool count_letters_;  // LineLetter::letters asked for
  const ByteLetters& letters_;
  const EachLetter* const each_letter_;
  const Sink* sink_ = nullptr;
  bool finished_ = false;
  std::string_view chunk_;  // the chunk being read

  // The line being read.
  std::uint64_t line_ = 1;
  std::size_t count_ = 0;  // its letters so far
  bool marked_ = false;    // something other than blanks came before its first letter
  // A line without letters since the last line with one held something
  // other than blanks.
  bool marks_between_ = false;
  Held first_, last_, nth_letter_;
  bool after_cr_ = false;  // Windows-1251: the last byte was a CR, so an LF now ends no line

  Characters characters_;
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
std::int64_t LineLetters::FirstInvalidOffset() const { return impl_->FirstInvalidOffset(); }

std::vector<OwnedLineLetter> ReadLineLetters(std::string_view text, Encoding encoding,
                                             std::size_t nth) {
  std::vector<OwnedLineLetter> lines;
  const LineLetters::Sink sink = [&](const LineLetter& l) {
    lines.push_back({l.line, std::string(l.first), std::string(l.last), std::string(l.nth),
                     l.marked, l.letters, l.blank_before});
  };
  LineLetters reader(encoding, nth, true);
  reader.Feed(text, sink);
  reader.Finish(sink);
  return lines;
}

std::string LineLettersOf(std::string_view text, LinePick pick, Encoding encoding,
                          std::size_t nth) {
  std::string out;
  const LineLetters::Sink sink = [&](const LineLetter& l) {
    out.append(pick == LinePick::First ? l.first : pick == LinePick::Last ? l.last : l.nth);
  };
  LineLetters reader(encoding, pick == LinePick::Nth ? nth : 0);
  reader.Feed(text, sink);
  reader.Finish(sink);
  return out;
}

std::u16string LineLettersOf(std::u16string_view text, LinePick pick, std::u16string_view line_ends,
                             std::size_t nth) {
  std::string out;
  const LineLetters::Sink sink = [&](const LineLetter& l) {
    out.append(pick == LinePick::First ? l.first : pick == LinePick::Last ? l.last : l.nth);
  };
  LineLetters reader(Encoding::Wtf8, pick == LinePick::Nth ? nth : 0);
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
    if (!first) {
      const utf8proc_category_t c = utf8proc_category(cp);
      if (c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME)
        continue;
    }
    first = false;
    if (fold && cp == 0x0451) cp = 0x0435;  // ё as е
    if (fold && cp == 0x0439) cp = 0x0438;  // й as и
    utf8::Append(key, static_cast<char32_t>(cp));
  }
  std::free(mapped);
  return key;
}

}  // namespace bukvoplet
