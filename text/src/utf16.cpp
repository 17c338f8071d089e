// SPDX-License-Identifier: MIT
#include "bukvoplet/utf16.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "kernels.h"
#include "utf16_encode.h"
#include "utf8.h"

namespace bukvoplet {
namespace {

int LineEndCount(std::u16string_view line_ends) {
  return static_cast<int>(line_ends.size() < 4 ? line_ends.size() : 4);
}

}  // namespace

std::size_t detail::AppendUtf16(std::string_view text, bool more, std::u16string& out,
                                detail::DecodeSimpleFn simple) {
  const std::size_t old = out.size();
  out.resize(old + text.size() + 32);  // never more code units than bytes, and room for a step
  char16_t* o = out.data() + old;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  // Where the vector step may be tried again: not before the loop below is
  // past the 64 bytes it last turned down.
  const unsigned char* simple_from = p;
  while (p < end) {
    if (p >= simple_from) {
      std::size_t units = 0;
      p += simple(p, static_cast<std::size_t>(end - p), o, units);
      o += units;
      if (p == end) break;
      simple_from = p + 64;
    }
    // Runs of ASCII eight bytes at a time.
    std::uint64_t v;
    while (end - p >= 8 && (std::memcpy(&v, p, 8), (v & 0x8080808080808080ULL) == 0)) {
      for (int k = 0; k < 8; ++k) o[k] = p[k];
      o += 8;
      p += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      *o++ = *p++;
      continue;
    }
    // Two-byte sequences (Latin, Greek, Cyrillic) are most of the rest.
    if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      *o++ = static_cast<char16_t>(utf8::DecodeTwo(p[0], p[1]));
      p += 2;
      continue;
    }
    char32_t cp = 0;
    const int n = utf8::Decode<true>(p, end, cp);
    if (n == 0 && more) break;
    if (n <= 0) {
      *o++ = u'\uFFFD';
      ++p;
      continue;
    }
    p += n;
    if (cp < 0x10000) {
      *o++ = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return static_cast<std::size_t>(end - p);
}

namespace {

std::size_t AppendUtf16(std::string_view text, bool more, std::u16string& out) {
  return detail::AppendUtf16(text, more, out, detail::Active().decode_simple);
}

}  // namespace

std::string Utf16ToWtf8(std::u16string_view text, std::u16string_view line_ends) {
  std::string out(3 * text.size() + 16, '\0');
  char* const end = detail::Active().encode_wtf8(text.data(), text.size(), line_ends.data(),
                                                 LineEndCount(line_ends), out.data());
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

std::u16string Wtf8ToUtf16(std::string_view text) {
  std::u16string out;
  AppendUtf16(text, false, out);
  return out;
}

std::u16string Apply(Operation operation, std::u16string_view text, std::u16string_view line_ends) {
  // Pieces small enough that their WTF-8 stays in the processor's cache on
  // its way through the operation.
  constexpr std::size_t kUnits = std::size_t{1} << 14;
  const detail::EncodeWtf8Fn encode = detail::Active().encode_wtf8;
  const int count = LineEndCount(line_ends);
  const std::unique_ptr<char[]> piece(new char[3 * kUnits + 16]);
  Stream stream(operation, {Encoding::Wtf8, false});
  std::string out;
  std::u16string result;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = text.size() - at < kUnits ? text.size() - at : kUnits;
    // The halves of a surrogate pair are one code point: never cut between them.
    const auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    const auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    if (at + n < text.size() && high(text[at + n - 1]) && low(text[at + n])) --n;
    const char* end = encode(text.data() + at, n, line_ends.data(), count, piece.get());
    stream.Feed(std::string_view(piece.get(), static_cast<std::size_t>(end - piece.get())), out);
    at += n;
    out.erase(0, out.size() - AppendUtf16(out, true, result));
  }
  stream.Finish(out);
  AppendUtf16(out, false, result);
  return result;
}

std::u16string MaskWordTails(std::u16string_view text, std::u16string_view line_ends) {
  return Apply(Operation::MaskWordTails, text, line_ends);
}

std::u16string ExtractInitials(std::u16string_view text, std::u16string_view line_ends) {
  return Apply(Operation::ExtractInitials, text, line_ends);
}

std::u16string ExtractCapitalInitials(std::u16string_view text, std::u16string_view line_ends) {
  return Apply(Operation::ExtractCapitalInitials, text, line_ends);
}

}  // namespace bukvoplet
