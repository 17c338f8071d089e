// SPDX-License-Identifier: MIT
#include "oracle.h"

#include <utf8proc.h>

#include <cstddef>

#include "bukvoplet/cp1251.h"

namespace oracle {
namespace {

using bukvoplet::Encoding;

bool IsBlank(const std::string& c) {
  return c.size() == 1 && static_cast<unsigned char>(c[0]) <= 32;
}

bool IsSeparator(const std::string& c) { return c == " " || c == "\r" || c == "\n"; }

std::string EncodeUtf8(utf8proc_int32_t cp) {
  utf8proc_uint8_t buf[4];
  const auto n = utf8proc_encode_char(cp, buf);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// The one-character text `c` in lowercase.
std::string Lower(const std::string& c, Encoding encoding) {
  if (encoding == Encoding::Cp1251) {
    const auto cp = static_cast<utf8proc_int32_t>(
        bukvoplet::Cp1251ToCodePoint(static_cast<unsigned char>(c[0])));
    const int b = bukvoplet::CodePointToCp1251(static_cast<char32_t>(utf8proc_tolower(cp)));
    return b < 0 ? c : std::string(1, static_cast<char>(b));
  }
  std::string out;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(c.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(c.size());
  while (left > 0) {
    utf8proc_int32_t cp;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0 || cp < 0) return c;  // an invalid byte has no lowercase form
    out += EncodeUtf8(utf8proc_tolower(cp));
    p += n;
    left -= n;
  }
  return out;
}

}  // namespace

Chars SegmentUtf8(std::string_view text, bool surrogates) {
  Chars chars;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  bool open = false;  // may the next code point join the last character?
  utf8proc_int32_t prev = 0;
  utf8proc_int32_t state = 0;
  while (left > 0) {
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (surrogates && left >= 3 && p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xBF && p[2] >= 0x80 &&
        p[2] <= 0xBF) {
      cp = 0xD000 | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      n = 3;
    }
    if (n <= 0 || cp < 0) {
      chars.emplace_back(reinterpret_cast<const char*>(p), 1);
      open = false;
      ++p;
      --left;
      continue;
    }
    const std::string bytes(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    const bool line = cp == '\r' || cp == '\n';
    if (open && !line && !utf8proc_grapheme_break_stateful(prev, cp, &state)) {
      chars.back() += bytes;
    } else {
      chars.push_back(bytes);
      if (!open || line) state = 0;  // a fresh start remembers nothing before it
    }
    open = !line;
    prev = cp;
    p += n;
    left -= n;
  }
  return chars;
}

Chars SegmentCp1251(std::string_view text) {
  Chars chars;
  for (char c : text) chars.emplace_back(1, c);
  return chars;
}

Chars Segment(std::string_view text, Encoding encoding) {
  return encoding == Encoding::Cp1251 ? SegmentCp1251(text)
                                      : SegmentUtf8(text, encoding == Encoding::Wtf8);
}

std::string Join(const Chars& chars) {
  std::string s;
  for (const auto& c : chars) s += c;
  return s;
}

Chars TrimBlanks(const Chars& text) {
  const std::size_t L = text.size();
  std::size_t i = 1;
  while (i <= L && IsBlank(text[i - 1])) ++i;
  if (i > L) return {};
  std::size_t j = L;
  while (IsBlank(text[j - 1])) --j;
  return Chars(text.begin() + static_cast<std::ptrdiff_t>(i - 1),
               text.begin() + static_cast<std::ptrdiff_t>(j));
}

Chars MaskWordTails(const Chars& text) {
  Chars s = TrimBlanks(text);
  const std::size_t n = s.size();
  for (std::size_t i = 2; i <= n; ++i)
    if (!IsSeparator(s[i - 1]) && !IsSeparator(s[i - 2])) s[i - 1].assign(1, '*');
  return s;
}

void DeleteAllOccurrences(Chars& s, const Chars& pattern) {
  for (;;) {
    std::size_t found = 0;
    for (std::size_t i = 1; i + pattern.size() - 1 <= s.size(); ++i) {
      bool match = true;
      for (std::size_t k = 0; k < pattern.size(); ++k)
        if (s[i - 1 + k] != pattern[k]) match = false;
      if (match) {
        found = i;
        break;
      }
    }
    if (found == 0) return;
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(found - 1),
            s.begin() + static_cast<std::ptrdiff_t>(found - 1 + pattern.size()));
  }
}

Chars ExtractInitials(const Chars& text) {
  Chars s = MaskWordTails(text);
  DeleteAllOccurrences(s, {"\r", "\n"});
  DeleteAllOccurrences(s, {"*"});
  DeleteAllOccurrences(s, {" "});
  return s;
}

// The character `c` cut to its first kCharacterPrefix code points, by which
// it is classed.
std::string Prefix(const std::string& c, Encoding encoding) {
  if (encoding == Encoding::Cp1251) return c;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(c.data());
  utf8proc_ssize_t at = 0;
  const auto size = static_cast<utf8proc_ssize_t>(c.size());
  for (std::size_t k = 0; k < bukvoplet::kCharacterPrefix && at < size; ++k) {
    utf8proc_int32_t cp;
    const utf8proc_ssize_t n = utf8proc_iterate(p + at, size - at, &cp);
    at += n > 0 ? n : 1;
  }
  return c.substr(0, static_cast<std::size_t>(at));
}

Chars ExtractCapitalInitials(const Chars& text, Encoding encoding) {
  Chars s = ExtractInitials(text);
  std::size_t i = 1;
  while (i <= s.size()) {
    const std::string prefix = Prefix(s[i - 1], encoding);
    if (Lower(prefix, encoding) != prefix)
      ++i;
    else
      s.erase(s.begin() + static_cast<std::ptrdiff_t>(i - 1));
  }
  return s;
}

std::string Apply(bukvoplet::Operation op, std::string_view text, Encoding encoding) {
  const Chars chars = Segment(text, encoding);
  switch (op) {
    case bukvoplet::Operation::MaskWordTails:
      return Join(MaskWordTails(chars));
    case bukvoplet::Operation::ExtractInitials:
      return Join(ExtractInitials(chars));
    case bukvoplet::Operation::ExtractCapitalInitials:
      return Join(ExtractCapitalInitials(chars, encoding));
  }
  return {};
}

std::string UnifyLineBreaks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string CrLfToLf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

}  // namespace oracle
