// SPDX-License-Identifier: MIT
// Character classes of the text core.
#ifndef BUKVOPLET_CLASSES_H
#define BUKVOPLET_CLASSES_H

#include <cstdint>

#include "bukvoplet/unicode.h"

namespace bukvoplet::detail {

// What the operations need to know of one character.
enum Kind : std::uint8_t {
  kSpace,  // word separators, all blank ...
  kCR,     // CR and LF as they come,
  kLF,
  kBreak,       // or a line break read as one (LineBreaks, segmenters.h)
  kOtherBlank,  // ... blank but not a separator: U+0000..U+001F but CR, LF
  kStar,        // the mask character '*'
  kCapital,     // lowercasing changes it
  kOther,       // everything else, invalid bytes included
};

constexpr bool IsBlank(Kind k) { return k <= kOtherBlank; }
constexpr bool IsSeparator(Kind k) { return k <= kBreak; }

// Code point flags.
enum : std::uint8_t {
  // Boundary class Other, CR, LF or Control: between two such code points a
  // grapheme cluster boundary is certain (we split CR LF as well).
  kSimpleFlag = 1,
  kCapitalFlag = 2,
};

struct Tables {
  static constexpr char32_t kDirect = 0x800;  // code points with a direct entry
  std::uint8_t flags[kDirect];                // of each code point below kDirect
  Kind cp1251[256];                           // of each Windows-1251 byte
  // Bit b0 | b1 << 8: whether the UTF-8 code point of one or two bytes that
  // begins with the bytes b0, b1 is a capital (b1 is what follows a
  // one-byte code point).
  std::uint8_t capital_pair[65536 / 8];
};

// Tables built once from utf8proc and the code page.
const Tables& GetTables();

// Flags of any code point.
inline std::uint8_t CodePointFlags(const Tables& t, char32_t cp);
std::uint8_t CodePointFlagsSlow(char32_t cp);

inline std::uint8_t CodePointFlags(const Tables& t, char32_t cp) {
  return cp < Tables::kDirect ? t.flags[cp] : CodePointFlagsSlow(cp);
}

// Kind of the character that is the one code point `cp` with flags `f`.
constexpr Kind KindOfCodePoint(char32_t cp, std::uint8_t f) {
  if (unicode::IsAsciiBlank(cp)) {
    if (cp == 0x20) return kSpace;
    if (cp == 0x0D) return kCR;
    if (cp == 0x0A) return kLF;
    return kOtherBlank;
  }
  if (cp == '*') return kStar;
  return (f & kCapitalFlag) ? kCapital : kOther;
}

}  // namespace bukvoplet::detail

#endif  // BUKVOPLET_CLASSES_H
