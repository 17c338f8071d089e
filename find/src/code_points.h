// SPDX-License-Identifier: MIT
// A letter's code points as the finder reads them, through utf8proc: the
// first code point of a letter, whether it is a capital, and a code point
// written back in UTF-8.
#ifndef BUKVOPLET_FIND_CODE_POINTS_H
#define BUKVOPLET_FIND_CODE_POINTS_H

#include <utf8proc.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bukvoplet/unicode.h"

namespace bukvoplet::find {

// The first code point of `s`; -1 if `s` is empty or does not start with
// one in valid UTF-8.
inline std::int32_t FirstCodePoint(std::string_view s) {
  utf8proc_int32_t c = -1;
  if (s.empty() || utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                    static_cast<utf8proc_ssize_t>(s.size()), &c) <= 0)
    return -1;
  return c;
}

inline bool StartsWithCapital(std::string_view s) {
  const std::int32_t c = FirstCodePoint(s);
  return c >= 0 && unicode::IsCapital(static_cast<char32_t>(c));
}

// Calls f(c) for each code point c of `s`, up to the first that is not in
// valid UTF-8; returns whether it came to the end.
template <class F>
bool ForEachCodePoint(std::string_view s, F f) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    utf8proc_int32_t c;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
    if (n <= 0) return false;
    f(static_cast<char32_t>(c));
    p += n;
    left -= n;
  }
  return true;
}

// Writes `c` in UTF-8 to `out` and returns its length in bytes.
inline std::size_t EncodeUtf8(char32_t c, char (&out)[4]) {
  return static_cast<std::size_t>(utf8proc_encode_char(static_cast<utf8proc_int32_t>(c),
                                                       reinterpret_cast<utf8proc_uint8_t*>(out)));
}

}  // namespace bukvoplet::find

#endif  // BUKVOPLET_FIND_CODE_POINTS_H
