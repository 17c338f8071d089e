// SPDX-License-Identifier: MIT
// What a letter, a capital, a blank and a fold are: the classes of code
// points that the views, the letters down the lines and the search for
// hidden acrostics rest on, stated once, from utf8proc's Unicode data (and
// ICU's, for the script of a letter).
#ifndef BUKVOPLET_UNICODE_H
#define BUKVOPLET_UNICODE_H

#include <cstddef>
#include <string_view>

namespace bukvoplet::unicode {

// A letter: general category L (Lu, Ll, Lt, Lm, Lo).
bool IsLetter(char32_t cp);
// A combining mark: general category M (Mn, Mc, Me).
bool IsMark(char32_t cp);
// A capital: lowercasing changes it.
bool IsCapital(char32_t cp);
char32_t ToLower(char32_t cp);
char32_t ToUpper(char32_t cp);

// The two kinds of blank.
//
// An ASCII blank is U+0000..U+0020, a control code or the space: what the
// three views trim from the ends of a text (and, of them, only space, CR and
// LF separate words).
constexpr bool IsAsciiBlank(char32_t cp) { return cp <= 0x20; }
// A Unicode blank is any space (Zs), control (Cc) or format character (Cf,
// such as the byte-order mark or a zero-width space): what may stand before
// a line's first letter without setting anything before it.
bool IsUnicodeBlank(char32_t cp);

// A code point of the Cyrillic script.
bool IsCyrillic(char32_t cp);

// The Cyrillic letter that the Latin letter `cp` looks like - A B C E H K
// M O P T X Y and their lower case, as OCR and careless typing put them into
// Russian words - or 0 for any other code point.
char32_t CyrillicLookAlike(char32_t cp);

// A pre-reform Russian letter as today's spelling writes it: і as и, ѣ as
// е, ѳ as ф, ѵ as и (each in its case); any other code point as it is.
char32_t FoldPreReform(char32_t cp);

// A letter as much Russian print writes it: ё as е and й as и, each in its
// case, and in today's spelling (FoldPreReform); any other code point as it
// is (é stays é).
char32_t FoldAsPrint(char32_t cp);

// A letter as the search for hidden acrostics compares it: lowercased, without the
// marks that go on it (ё as е, й as и) and in today's spelling (FoldPreReform).
char32_t FoldLetter(char32_t cp);

// The columns a terminal gives UTF-8 text: none for a combining mark or a
// format character, two for a wide East Asian character, one for any other
// code point and for each byte that is no UTF-8.
std::size_t Columns(std::string_view utf8);

}  // namespace bukvoplet::unicode

#endif  // BUKVOPLET_UNICODE_H
