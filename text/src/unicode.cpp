// SPDX-License-Identifier: MIT
#include "bukvoplet/unicode.h"

#include <unicode/uscript.h>
#include <utf8proc.h>

namespace bukvoplet::unicode {
namespace {

utf8proc_category_t Category(char32_t cp) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(cp));
}

// The Latin capitals that a Cyrillic capital looks like, and that capital.
constexpr char32_t kLookAlikes[][2] = {
    {U'A', U'А'}, {U'B', U'В'}, {U'C', U'С'}, {U'E', U'Е'}, {U'H', U'Н'}, {U'K', U'К'},
    {U'M', U'М'}, {U'O', U'О'}, {U'P', U'Р'}, {U'T', U'Т'}, {U'X', U'Х'}, {U'Y', U'У'},
};

// The letters that the 1918 reform of Russian spelling replaced, in lower
// case, and what replaced them.
constexpr char32_t kPreReform[][2] = {
    {U'і', U'и'},
    {U'ѣ', U'е'},
    {U'ѳ', U'ф'},
    {U'ѵ', U'и'},
};

}  // namespace

bool IsLetter(char32_t cp) {
  const utf8proc_category_t c = Category(cp);
  return c >= UTF8PROC_CATEGORY_LU && c <= UTF8PROC_CATEGORY_LO;
}

bool IsMark(char32_t cp) {
  const utf8proc_category_t c = Category(cp);
  return c >= UTF8PROC_CATEGORY_MN && c <= UTF8PROC_CATEGORY_ME;
}

bool IsCapital(char32_t cp) { return ToLower(cp) != cp; }

char32_t ToLower(char32_t cp) {
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

char32_t ToUpper(char32_t cp) {
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
}

bool IsUnicodeBlank(char32_t cp) {
  const utf8proc_category_t c = Category(cp);
  return c == UTF8PROC_CATEGORY_ZS || c == UTF8PROC_CATEGORY_CC || c == UTF8PROC_CATEGORY_CF;
}

bool IsCyrillic(char32_t cp) {
  UErrorCode error = U_ZERO_ERROR;
  return uscript_getScript(static_cast<UChar32>(cp), &error) == USCRIPT_CYRILLIC &&
         U_SUCCESS(error);
}

char32_t CyrillicLookAlike(char32_t cp) {
  if (cp >= 0x80) return 0;
  const char32_t upper = ToUpper(cp);
  for (const auto& [latin, cyrillic] : kLookAlikes)
    if (upper == latin) return upper == cp ? cyrillic : ToLower(cyrillic);
  return 0;
}

char32_t FoldPreReform(char32_t cp) {
  const char32_t lower = ToLower(cp);
  for (const auto& [old, today] : kPreReform)
    if (lower == old) return lower == cp ? today : ToUpper(today);
  return cp;
}

char32_t FoldAsPrint(char32_t cp) {
  switch (cp) {
    case U'ё':
      return U'е';
    case U'Ё':
      return U'Е';
    case U'й':
      return U'и';
    case U'Й':
      return U'И';
    default:
      return FoldPreReform(cp);
  }
}

char32_t FoldLetter(char32_t cp) {
  const auto lower = static_cast<utf8proc_int32_t>(ToLower(cp));
  utf8proc_int32_t parts[8];
  int boundclass = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(
      lower, parts, 8, static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK),
      &boundclass);
  return FoldPreReform(static_cast<char32_t>(n >= 1 && n <= 8 ? parts[0] : lower));
}

std::size_t Columns(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t len =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + i),
                         static_cast<utf8proc_ssize_t>(utf8.size() - i), &cp);
    if (len <= 0) {
      ++n;
      ++i;
    } else {
      n += static_cast<std::size_t>(utf8proc_charwidth(cp));
      i += static_cast<std::size_t>(len);
    }
  }
  return n;
}

}  // namespace bukvoplet::unicode
