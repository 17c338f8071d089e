// SPDX-License-Identifier: MIT
// UTF-8 decoding and encoding, strict: no overlong forms, no surrogates,
// nothing above U+10FFFF.
#ifndef BUKVOPLET_UTF8_H
#define BUKVOPLET_UTF8_H

#include <string>

namespace bukvoplet::utf8 {

// Decodes the sequence that starts at `p` (p < end) into `cp`. Returns its
// length (1..4); 0 if the bytes up to `end` are a proper beginning of a valid
// sequence, so that more input is needed to tell; -1 if the byte at `p` does
// not begin a valid sequence. With kSurrogates, an encoded surrogate
// (ED A0..BF 80..BF, as WTF-8 writes lone surrogates) decodes too.
template <bool kSurrogates = false>
inline int Decode(const unsigned char* p, const unsigned char* end, char32_t& cp) {
  const unsigned char b0 = *p;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  int n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED && !kSurrogates) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < n; ++i) {
    if (p + i >= end) return 0;
    const unsigned char b = p[i];
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  return n;
}

// The code point of a two-byte sequence b0 b1 known to be valid: the fast
// case of Decode.
constexpr char32_t DecodeTwo(unsigned char b0, unsigned char b1) {
  return (char32_t{b0 & 0x1Fu} << 6) | (b1 & 0x3Fu);
}

// Appends the UTF-8 form of `cp` to `out` (a surrogate gets its WTF-8 form).
inline void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace bukvoplet::utf8

#endif  // BUKVOPLET_UTF8_H
