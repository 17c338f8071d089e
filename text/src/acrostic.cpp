// SPDX-License-Identifier: MIT
#include "bukvoplet/acrostic.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "bukvoplet/cp1251.h"
#include "bukvoplet/utf16.h"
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
// Grapheme break property Other: between two such code points there is
// always a character boundary, whatever came before.
constexpr std::uint8_t kPlainFlag = 2;
// A blank: a space (Zs), a control such as the tab (Cc) or a format
// character such as the byte order mark (Cf).
constexpr std::uint8_t kBlankFlag = 4;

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
  const auto c = static_cast<utf8proc_int32_t>(cp);
  return (IsLetterCodePoint(cp) ? kLetterFlag : 0) |
         (utf8proc_get_property(c)->boundclass == UTF8PROC_BOUNDCLASS_OTHER ? kPlainFlag : 0) |
         (IsBlankCodePoint(cp) ? kBlankFlag : 0);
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
// found, for LettersOf.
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
        each_letter_(each_letter) {}

  void Feed(std::string_view chunk, const Sink& sink) {
    if (finished_) return;
    sink_ = &sink;
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    const auto* const end = p + chunk.size();
    if (encoding_ == Encoding::Cp1251) {
      FeedCp1251(p, end);
    } else {
      chunk_begin_ = p;
      read_end_ = end;
      if (cluster_letter_) cluster_start_ = p;
      if (partial_len_ > 0) p = FinishPartial(p, end);
      if (encoding_ == Encoding::Wtf8)
        FeedUtf8<true>(p, end);
      else
        FeedUtf8<false>(p, end);
      // What the chunk holds of the letters and of the character being read
      // is copied before the chunk goes away.
      if (cluster_letter_ && cluster_start_ != nullptr)
        cluster_own_.append(reinterpret_cast<const char*>(cluster_start_),
                            static_cast<std::size_t>(read_end_ - cluster_start_));
      cluster_start_ = nullptr;
    }
    fed_ += static_cast<std::int64_t>(chunk.size());
    first_.Keep();
    last_.Keep();
    nth_letter_.Keep();
    sink_ = nullptr;
  }

  void Finish(const Sink& sink) {
    if (finished_) return;
    sink_ = &sink;
    // An incomplete sequence at the end is invalid bytes: no letters.
    if (partial_len_ > 0) MarkInvalid(fed_ - partial_len_);
    partial_len_ = 0;
    EndCluster(nullptr);
    EndLine();
    finished_ = true;
    sink_ = nullptr;
  }

  std::int64_t FirstInvalidOffset() const { return first_invalid_; }

 private:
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

  template <bool kSurrogates>
  void FeedUtf8(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
      const unsigned char b = *p;
      if (b < 0x80) {
        if (b == '\r' || b == '\n') {
          EndCluster(p);
          LineBreak(b);
        } else {
          CodePoint(b, p, {});
        }
        ++p;
        continue;
      }
      char32_t cp;
      const int n = utf8::Decode<kSurrogates>(p, end, cp);
      if (n > 0) {
        if (kSurrogates && cp >= 0xD800 && cp <= 0xDFFF)
          Invalid(p);  // a lone surrogate: a character of its own, not a letter
        else
          CodePoint(cp, p, {});
        p += n;
      } else if (n < 0) {
        MarkInvalid(fed_ + (p - chunk_begin_));
        Invalid(p);
        ++p;
      } else {
        // The chunk ends inside a sequence: keep its beginning for the next.
        partial_len_ = static_cast<int>(end - p);
        for (int i = 0; i < partial_len_; ++i) partial_[i] = p[i];
        read_end_ = p;
        p = end;
      }
    }
  }

  // Completes the sequence that the last chunk ended inside, taking its
  // remaining bytes from `p`. Returns where the chunk is to be read from.
  const unsigned char* FinishPartial(const unsigned char* p, const unsigned char* end) {
    const int had = partial_len_;
    while (p < end) {
      partial_[partial_len_++] = *p++;
      char32_t cp;
      const int n = encoding_ == Encoding::Wtf8
                        ? utf8::Decode<true>(partial_, partial_ + partial_len_, cp)
                        : utf8::Decode<false>(partial_, partial_ + partial_len_, cp);
      if (n > 0) {
        partial_len_ = 0;
        const std::string_view before(reinterpret_cast<const char*>(partial_),
                                      static_cast<std::size_t>(had));
        if (cp >= 0xD800 && cp <= 0xDFFF)
          Invalid(chunk_begin_);
        else
          CodePoint(cp, chunk_begin_, before);
        return p;
      }
      if (n < 0) {
        // The byte just taken broke the sequence: the bytes before it are a
        // lead byte and continuation bytes, each invalid and no letter; it is
        // read again as the start of what follows.
        partial_len_ = 0;
        MarkInvalid(fed_ - had);
        Invalid(chunk_begin_);
        return p - 1;
      }
    }
    read_end_ = chunk_begin_;  // still incomplete: the whole chunk is in partial_
    return p;
  }

  // A code point other than CR and LF. Its bytes are `before` (kept from
  // the last chunk) followed by bytes of this chunk from `at`.
  void CodePoint(char32_t cp, const unsigned char* at, std::string_view before) {
    after_cr_ = false;
    const std::uint8_t flags = letters_.Flags(cp);
    if (in_cluster_) {
      bool boundary;
      if ((cp < 0x80 && last_cp_ < 0x80) || (flags & last_flags_ & kPlainFlag)) {
        // Two ASCII characters other than CR LF never join, nor do two of
        // grapheme break property Other.
        boundary = true;
        gb_state_ = 0;  // so that the next call starts from last_cp_ alone
      } else {
        boundary = utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(last_cp_),
                                                    static_cast<utf8proc_int32_t>(cp), &gb_state_);
      }
      if (!boundary) {
        last_cp_ = cp;
        last_flags_ = flags;
        // The code point's bytes in this chunk follow the cluster's; only
        // bytes kept from the last chunk need adding.
        if (cluster_letter_ && !before.empty()) cluster_own_.append(before);
        return;
      }
      EndCluster(at);
    } else {
      gb_state_ = 0;
    }
    in_cluster_ = true;
    last_cp_ = cp;
    last_flags_ = flags;
    cluster_letter_ = flags & kLetterFlag;
    if (count_ == 0 && !(flags & (kLetterFlag | kBlankFlag))) marked_ = true;
    if (cluster_letter_) {
      cluster_own_.assign(before);
      cluster_start_ = at;
    }
  }

  void MarkInvalid(std::int64_t offset) {
    if (first_invalid_ < 0) first_invalid_ = offset;
  }

  // A byte that begins no valid sequence (or a lone surrogate): a character
  // of its own that is no letter and joins nothing.
  void Invalid(const unsigned char* at) {
    after_cr_ = false;
    EndCluster(at);
    if (count_ == 0) marked_ = true;
  }

  // Ends the character being read, whose bytes in this chunk end at `at`
  // (null when no chunk is being read).
  void EndCluster(const unsigned char* at) {
    if (!in_cluster_) return;
    in_cluster_ = false;
    if (!cluster_letter_) return;
    cluster_letter_ = false;
    if (cluster_own_.empty() && cluster_start_ != nullptr) {
      Letter(std::string_view(reinterpret_cast<const char*>(cluster_start_),
                              static_cast<std::size_t>(at - cluster_start_)),
             false);
    } else {
      if (cluster_start_ != nullptr)
        cluster_own_.append(reinterpret_cast<const char*>(cluster_start_),
                            static_cast<std::size_t>(at - cluster_start_));
      Letter(cluster_own_, true);
    }
    cluster_start_ = nullptr;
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

  // The line being read.
  std::uint64_t line_ = 1;
  std::size_t count_ = 0;  // its letters so far
  bool marked_ = false;    // something other than blanks came before its first letter
  // A line without letters since the last line with one held something
  // other than blanks.
  bool marks_between_ = false;
  Held first_, last_, nth_letter_;
  bool after_cr_ = false;  // the last byte was a CR, so an LF now ends no line

  // The character (grapheme cluster) being read.
  bool in_cluster_ = false;
  bool cluster_letter_ = false;  // it is a letter: its bytes are gathered
  char32_t last_cp_ = 0;
  std::uint8_t last_flags_ = 0;
  utf8proc_int32_t gb_state_ = 0;
  std::string cluster_own_;                       // its bytes from earlier chunks
  const unsigned char* cluster_start_ = nullptr;  // and from here in this chunk
  const unsigned char* chunk_begin_ = nullptr;
  const unsigned char* read_end_ = nullptr;  // the chunk's bytes not in partial_ end here

  // The beginning of a UTF-8 sequence that the last chunk ended inside.
  unsigned char partial_[4] = {};
  int partial_len_ = 0;

  std::int64_t fed_ = 0;             // bytes of the chunks before this one
  std::int64_t first_invalid_ = -1;  // offset of the first invalid byte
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
