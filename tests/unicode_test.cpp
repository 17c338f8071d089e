// SPDX-License-Identifier: MIT
// What a letter, a capital, a blank and a fold are (bukvoplet/unicode.h),
// on code points chosen by hand, each with what it must be.
#include "bukvoplet/unicode.h"

#include <gtest/gtest.h>

namespace {

namespace unicode = bukvoplet::unicode;

// Each row states all six answers for one code point, so a predicate that accepts too much fails
// as surely as one that accepts too little. The classes are independent: Ⓜ is a capital without
// being a letter, and 日 a letter without being a capital.
TEST(Unicode, Classes) {
  struct {
    char32_t cp;
    bool letter, mark, capital, ascii_blank, unicode_blank, cyrillic;
  } cases[] = {
      {U'A', true, false, true, false, false, false},
      {U'ж', true, false, false, false, false, true},
      {U'Ё', true, false, true, false, false, true},
      {U'Ѣ', true, false, true, false, false, true},
      {U'ǅ', true, false, true, false, false, false},   // title case: lowercasing changes it
      {U'ʼ', true, false, false, false, false, false},  // a modifier letter
      {U'日', true, false, false, false, false, false},
      {0x0301, false, true, false, false, false, false},  // combining acute, Cyrillic or not
      {U'7', false, false, false, false, false, false},
      {U' ', false, false, false, true, true, false},
      {U'\t', false, false, false, true, true, false},
      {0x00, false, false, false, true, true, false},
      {0x7F, false, false, false, false, true, false},  // DEL: a control above U+0020
      {0x00A0, false, false, false, false, true, false},
      {0x2003, false, false, false, false, true, false},
      {0xFEFF, false, false, false, false, true, false},  // the byte-order mark, a format character
      {0x200B, false, false, false, false, true, false},
      {U'—', false, false, false, false, false, false},
      {U'Ⓜ', false, false, true, false, false, false},  // a symbol that lowercasing changes
  };
  for (const auto& c : cases) {
    // The cast makes a failure name its row by the decimal code point, such as 769 for U+0301.
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    EXPECT_EQ(unicode::IsLetter(c.cp), c.letter);
    EXPECT_EQ(unicode::IsMark(c.cp), c.mark);
    EXPECT_EQ(unicode::IsCapital(c.cp), c.capital);
    EXPECT_EQ(unicode::IsAsciiBlank(c.cp), c.ascii_blank);
    // In the table this class includes the ASCII blanks and goes beyond them: U+007F and U+00A0
    // are blank here but not in the check above.
    EXPECT_EQ(unicode::IsUnicodeBlank(c.cp), c.unicode_blank);
    EXPECT_EQ(unicode::IsCyrillic(c.cp), c.cyrillic);
  }
}

TEST(Unicode, LatinLookAlikes) {
  const std::u32string latin = U"ABCEHKMOPTXYabcehkmoptxy";
  // Paired with the Latin string by index, so both must keep the same length and order. Lowercase
  // letters follow their capitals, not their own shape: h gives н because H gives Н.
  const std::u32string cyrillic = U"АВСЕНКМОРТХУавсенкмортху";
  for (std::size_t i = 0; i < latin.size(); ++i)
    EXPECT_EQ(unicode::CyrillicLookAlike(latin[i]), cyrillic[i]) << i;
  // Zero means no look-alike. Cyrillic input gives zero too, so the mapping runs one way only.
  for (const char32_t other : U"DdZzÀАаЁ1 ") EXPECT_EQ(unicode::CyrillicLookAlike(other), 0u);
}

TEST(Unicode, Folds) {
  struct {
    // The expected results of the three folds, which differ in reach: Ё stays Ё, then becomes Е,
    // then е.
    char32_t cp, pre_reform, as_print, letter;
  } cases[] = {
      {U'і', U'и', U'и', U'и'}, {U'І', U'И', U'И', U'и'}, {U'ѣ', U'е', U'е', U'е'},
      {U'Ѣ', U'Е', U'Е', U'е'}, {U'ѳ', U'ф', U'ф', U'ф'}, {U'Ѳ', U'Ф', U'Ф', U'ф'},
      {U'ѵ', U'и', U'и', U'и'}, {U'Ѵ', U'И', U'И', U'и'}, {U'Ё', U'Ё', U'Е', U'е'},
      {U'ё', U'ё', U'е', U'е'}, {U'й', U'й', U'и', U'и'}, {U'Й', U'Й', U'И', U'и'},
      {U'Ж', U'Ж', U'Ж', U'ж'}, {U'É', U'É', U'É', U'e'}, {U'ѓ', U'ѓ', U'ѓ', U'г'},
      {U'i', U'i', U'i', U'i'}, {U'7', U'7', U'7', U'7'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    EXPECT_EQ(unicode::FoldPreReform(c.cp), c.pre_reform);
    EXPECT_EQ(unicode::FoldAsPrint(c.cp), c.as_print);
    // Only this fold lowers case and strips the accent of É, giving e.
    EXPECT_EQ(unicode::FoldLetter(c.cp), c.letter);
  }
}

}  // namespace
