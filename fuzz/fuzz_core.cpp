// SPDX-License-Identifier: MIT
// The text core on arbitrary bytes: one operation, one encoding and one way
// of cutting the text into chunks per input, so that each input costs about
// two passes over its text and the fuzzer can afford long ones.
//
// Input: the text; then four bytes seeding the chunk sizes (0 to 8 KiB, most
// of them small); then a last byte choosing the operation, the encoding
// (UTF-8, WTF-8, Windows-1251, or UTF-16 as the window hands it over),
// whether line breaks are unified, whether the chunks go through the fast
// path or the general one, and, for one input in sixteen, repeating the
// text to 5 KB. With fuzz_core.dict and fuzz_core.options, mutation grows
// texts over several of the fast path's 4 KiB windows.
//
// Checked, against the characters of the text as utf8proc splits them
// (as oracle::Segment in text/reference/oracle.h does):
//   - masking keeps every character of the trimmed text in its place,
//     separators and initials as they are, and every other character as
//     one '*'; TrimBlanks gives the trimmed text itself;
//   - the initials are the masked text with its CR LF pairs deleted (also
//     those that a deletion brings together), then its '*' and spaces;
//   - the capitals are exactly the initials that lowercasing changes (in
//     their first kCharacterPrefix code points);
//   - with line breaks unified, each result is that of the text with every
//     line break made CR LF, each CR LF of it then written as LF;
//   - both the whole-string function and a stream fed in chunks give that
//     result (the stream on the path the input chose); a stream asked to
//     pass over a byte-order mark at the start gives the result of the text
//     after it;
//   - UTF-16: the operation on the code units gives what it gives on the
//     text converted whole, which is then checked as WTF-8.
// fuzz_literal compares short texts with the literal forms of the
// operations.
#include <fuzzer/FuzzedDataProvider.h>
#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/cp1251.h"
#include "bukvoplet/text.h"
#include "bukvoplet/utf16.h"
#include "engine.h"
#include "oracle.h"

namespace {

using bukvoplet::Encoding;
using bukvoplet::Operation;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Streamed(Operation op, bukvoplet::StreamOptions o, bool fast, const std::string& text,
                     std::uint32_t seed) {
  bukvoplet::Stream s(bukvoplet::detail::MakeImpl(op, o, fast));
  std::minstd_rand rng(seed | 1);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = rng() % (std::size_t{1} << (rng() % 14));
    s.Feed(std::string_view(text).substr(at, n), out);
    at += n;
  }
  s.Finish(out);
  return out;
}

// The reference below is left out of the coverage that guides the fuzzer:
// only the engine's branches should count as new ground, and the checks run
// faster without the counters.
#define REFERENCE __attribute__((no_sanitize("coverage")))

REFERENCE bool IsSeparator(std::string_view c) {
  return c.size() == 1 && (c[0] == ' ' || c[0] == '\r' || c[0] == '\n');
}

// Where the characters of `text` begin, and its end: utf8proc's decoder and
// its stateful grapheme break test between every two code points, CR and LF
// apart, every byte that does not decode a character of its own, and for
// WTF-8 an encoded surrogate a code point. The same split as
// oracle::Segment, kept as offsets: that one's string per character costs
// more than the engine's whole run on long texts.
REFERENCE std::vector<std::uint32_t> Boundaries(std::string_view text, Encoding e) {
  std::vector<std::uint32_t> at;
  at.reserve(text.size() + 1);
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto* const end = p + text.size();
  bool open = false;  // may the next code point join the last character?
  utf8proc_int32_t prev = 0, state = 0;
  while (p < end) {
    const auto here =
        static_cast<std::uint32_t>(p - reinterpret_cast<const utf8proc_uint8_t*>(text.data()));
    utf8proc_int32_t cp = -1;
    utf8proc_ssize_t n = 1;
    if (e == Encoding::Cp1251) {
      at.push_back(here);
      ++p;
      continue;
    }
    n = utf8proc_iterate(p, end - p, &cp);
    if (e == Encoding::Wtf8 && end - p >= 3 && p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xBF &&
        p[2] >= 0x80 && p[2] <= 0xBF) {
      cp = 0xD000 | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      n = 3;
    }
    if (n <= 0 || cp < 0) {
      at.push_back(here);
      open = false;
      ++p;
      continue;
    }
    const bool line = cp == '\r' || cp == '\n';
    if (!(open && !line && !utf8proc_grapheme_break_stateful(prev, cp, &state))) {
      at.push_back(here);
      if (!open || line) state = 0;  // a fresh start remembers nothing before it
    }
    open = !line;
    prev = cp;
    p += n;
  }
  at.push_back(static_cast<std::uint32_t>(text.size()));
  return at;
}

REFERENCE bool IsCapital(std::string_view c, Encoding e) {
  const std::string utf8 = e == Encoding::Cp1251 ? bukvoplet::Cp1251ToUtf8(c) : std::string(c);
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(utf8.size());
  // A character is classed by its first code points only.
  for (std::size_t k = 0; left > 0 && k < bukvoplet::kCharacterPrefix; ++k) {
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (e == Encoding::Wtf8 && n < 0 && left >= 3 && p[0] == 0xED) n = 3, cp = 0xD800;
    if (n <= 0) return false;  // an invalid byte is never a capital
    if (utf8proc_tolower(cp) != cp) return true;
    p += n;
    left -= n;
  }
  return false;
}

// Character i of a text split at the offsets `at`.
struct Characters {
  std::string_view text;
  const std::vector<std::uint32_t>& at;
  REFERENCE std::string_view operator()(std::size_t i) const {
    return text.substr(at[i], at[i + 1] - at[i]);
  }
};

// A blank is a single code point up to U+0020.
REFERENCE bool IsBlank(std::string_view c) {
  return c.size() == 1 && static_cast<unsigned char>(c[0]) <= 0x20;
}

constexpr std::size_t kStar = ~std::size_t{0};  // a masked character
REFERENCE bool IsCr(const Characters& chr, std::size_t k) { return k != kStar && chr(k) == "\r"; }
REFERENCE bool IsLf(const Characters& chr, std::size_t k) { return k != kStar && chr(k) == "\n"; }

// What `op` gives on `text`, worked out character by character.
REFERENCE std::string Expected(Operation op, std::string_view text, Encoding e) {
  const std::vector<std::uint32_t> at = Boundaries(text, e);
  const Characters chr{text, at};
  // Trimmed: from the first character that is no blank to the last one.
  std::size_t first = 0, last = at.size() - 1;
  while (first < last && IsBlank(chr(first))) ++first;
  while (last > first && IsBlank(chr(last - 1))) --last;

  std::string out;
  out.reserve(text.size());
  if (op == Operation::MaskWordTails) {
    bool after_separator = true;
    for (std::size_t i = first; i < last; ++i) {
      const std::string_view c = chr(i);
      const bool separator = IsSeparator(c);
      out += separator || after_separator ? c : "*";
      after_separator = separator;
    }
    Check(bukvoplet::TrimBlanks(text, e) == text.substr(at[first], at[last] - at[first]));
    return out;
  }
  // The initials and separators of the masked text, a '*' standing for the
  // other characters, with every CR LF pair taken out as it closes: what is
  // left is the one text that deleting pairs again and again ends in.
  std::vector<std::size_t> left;  // characters, by number
  left.reserve(last - first);
  bool after_separator = true;
  for (std::size_t i = first; i < last; ++i) {
    const bool separator = IsSeparator(chr(i));
    const std::size_t k = separator || after_separator ? i : kStar;
    after_separator = separator;
    if (IsLf(chr, k) && !left.empty() && IsCr(chr, left.back()))
      left.pop_back();
    else
      left.push_back(k);
  }
  for (const std::size_t k : left) {
    const std::string_view c = k == kStar ? std::string_view("*") : chr(k);
    if (c == "*" || c == " ") continue;
    if (op == Operation::ExtractInitials || (!IsSeparator(c) && IsCapital(c, e))) out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const unsigned mode = in.ConsumeIntegral<std::uint8_t>();
  const bool utf16 = mode % 4 == 3;
  const Encoding e = utf16 ? Encoding::Wtf8 : static_cast<Encoding>(mode % 4);
  const Operation op = static_cast<Operation>(mode / 4 % 3);
  const bool unify = mode / 12 % 2;
  const bool fast = mode / 24 % 2;
  const bool repeat = mode >= 240;
  const std::uint32_t seed = in.ConsumeIntegral<std::uint32_t>();
  std::string text = in.ConsumeRemainingBytesAsString();
  if (repeat && !text.empty()) {
    const std::string once = text;
    while (text.size() < 5000) text += once;
  }

  if (utf16) {
    // The bytes as UTF-16 code units, with two of them ending lines as the
    // window's paragraph and line separators do.
    std::u16string units(text.size() / 2, u'\0');
    std::memcpy(units.data(), text.data(), 2 * units.size());
    const std::u16string ends = u"\u2029\u2028";
    text = bukvoplet::Utf16ToWtf8(units, ends);
    Check(bukvoplet::Apply(op, units, ends) ==
          bukvoplet::Wtf8ToUtf16(bukvoplet::Apply(op, text, e)));
  }

  // The stream passes over a byte-order mark at the start when asked, in
  // every encoding.
  const bool mark = seed >> 31;
  std::string_view body = text;
  if (mark && body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  const bukvoplet::StreamOptions options{
      .encoding = e, .unify_line_breaks = unify, .skip_byte_order_mark = mark};
  if (unify) {
    const std::string expected = oracle::CrLfToLf(Expected(op, oracle::UnifyLineBreaks(body), e));
    Check(Streamed(op, options, fast, text, seed) == expected);
  } else {
    const std::string expected = Expected(op, text, e);
    Check(bukvoplet::Apply(op, text, e) == expected);
    Check(Streamed(op, options, fast, text, seed) == (mark ? Expected(op, body, e) : expected));
  }
  return 0;
}
