// SPDX-License-Identifier: MIT
#include "output.h"

#include <utf8proc.h>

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

}  // namespace bukvoplet::cli
