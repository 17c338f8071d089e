// SPDX-License-Identifier: MIT
#include "output.h"

#include <utf8proc.h>

#include <cstdio>

#include "bukvoplet/acrostic.h"

namespace bukvoplet::cli {

namespace {

void Hex(std::string& out, unsigned char byte) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

}  // namespace

std::string EscapeName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
  const auto* const end = p + name.size();
  while (p < end) {
    const unsigned char byte = *p;
    if (byte < 0x80) {
      switch (byte) {
        case '\\':
          out += "\\\\";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          if (byte < 0x20 || byte == 0x7F)
            Hex(out, byte);
          else
            out += static_cast<char>(byte);
      }
      ++p;
      continue;
    }
    utf8proc_int32_t cp;
    const utf8proc_ssize_t n = utf8proc_iterate(p, end - p, &cp);
    if (n <= 0) {  // not valid UTF-8: this byte alone
      Hex(out, byte);
      ++p;
      continue;
    }
    if (cp < 0xA0) {  // a control character of the second range
      for (utf8proc_ssize_t i = 0; i < n; ++i) Hex(out, p[i]);
    } else {
      out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    }
    p += n;
  }
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const unsigned char byte = *p;
    if (byte < 0x80) {
      if (byte == '"' || byte == '\\') {
        out += '\\';
        out += static_cast<char>(byte);
      } else if (byte == '\n') {
        out += "\\n";
      } else if (byte == '\t') {
        out += "\\t";
      } else if (byte == '\r') {
        out += "\\r";
      } else if (byte < 0x20 || byte == 0x7F) {
        char u[8];
        std::snprintf(u, sizeof u, "\\u%04x", byte);
        out += u;
      } else {
        out += static_cast<char>(byte);
      }
      ++p;
      continue;
    }
    utf8proc_int32_t cp;
    const utf8proc_ssize_t n = utf8proc_iterate(p, end - p, &cp);
    if (n <= 0) {
      out += "\uFFFD";
      ++p;
      continue;
    }
    out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    p += n;
  }
  return out + "\"";
}

MarkedLine MarkLetter(std::string_view line, bool last) {
  // The line reader finds the letter; fed the line and a line break, it
  // gives the letter as a view into what it was fed.
  const std::string fed = std::string(line) + "\n";
  std::string letter;
  std::size_t at = std::string::npos;
  LineLetters reader;
  reader.Feed(fed, [&](const LineLetter& l) {
    const std::string_view v = last ? l.last : l.first;
    letter = std::string(v);
    if (v.data() >= fed.data() && v.data() + v.size() <= fed.data() + line.size())
      at = static_cast<std::size_t>(v.data() - fed.data());
  });
  reader.Finish([](const LineLetter&) {});
  if (letter.empty()) return {line, {}, {}};
  if (at == std::string::npos) at = last ? line.rfind(letter) : line.find(letter);
  if (at == std::string::npos) return {line, {}, {}};
  return {line.substr(0, at), line.substr(at, letter.size()), line.substr(at + letter.size())};
}

}  // namespace bukvoplet::cli
