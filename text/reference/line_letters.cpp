// SPDX-License-Identifier: MIT
#include "line_letters.h"

#include <unicode/uscript.h>
#include <utf8proc.h>

#include "bukvoplet/cp1251.h"
#include "oracle.h"

namespace oracle {
namespace {

using bukvoplet::Encoding;

// The first code point of character `c`, or -1 if it is an invalid byte or
// a lone surrogate.
utf8proc_int32_t FirstCodePoint(const std::string& c, Encoding encoding) {
  if (encoding == Encoding::Cp1251)
    return static_cast<utf8proc_int32_t>(
        bukvoplet::Cp1251ToCodePoint(static_cast<unsigned char>(c[0])));
  utf8proc_int32_t cp = -1;
  const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(c.data()),
                                              static_cast<utf8proc_ssize_t>(c.size()), &cp);
  return n > 0 ? cp : -1;
}

bool IsLetter(utf8proc_int32_t cp) {
  if (cp < 0) return false;
  const utf8proc_category_t c = utf8proc_category(cp);
  return c == UTF8PROC_CATEGORY_LU || c == UTF8PROC_CATEGORY_LL || c == UTF8PROC_CATEGORY_LT ||
         c == UTF8PROC_CATEGORY_LM || c == UTF8PROC_CATEGORY_LO;
}

bool IsBlank(utf8proc_int32_t cp) {
  if (cp < 0) return false;
  const utf8proc_category_t c = utf8proc_category(cp);
  return c == UTF8PROC_CATEGORY_ZS || c == UTF8PROC_CATEGORY_CC || c == UTF8PROC_CATEGORY_CF;
}

// The character cut to its first kCharacterPrefix code points.
std::string Prefix(const std::string& c, Encoding encoding) {
  if (encoding == Encoding::Cp1251) return c;
  std::size_t at = 0;
  for (std::size_t k = 0; k < bukvoplet::kCharacterPrefix && at < c.size(); ++k) {
    utf8proc_int32_t cp;
    const utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(c.data() + at),
                         static_cast<utf8proc_ssize_t>(c.size() - at), &cp);
    at += n > 0 ? static_cast<std::size_t>(n) : 3;  // only a surrogate fails inside a character
  }
  return c.substr(0, at);
}

// The Cyrillic letter that a Latin letter looks like, in the encoding, or
// empty.
std::string CyrillicLookAlike(const std::string& c, Encoding encoding) {
  static const char* const kPairs[][2] = {
      {"A", "А"}, {"B", "В"}, {"C", "С"}, {"E", "Е"}, {"H", "Н"}, {"K", "К"},
      {"M", "М"}, {"O", "О"}, {"P", "Р"}, {"T", "Т"}, {"X", "Х"}, {"Y", "У"},
      {"a", "а"}, {"b", "в"}, {"c", "с"}, {"e", "е"}, {"h", "н"}, {"k", "к"},
      {"m", "м"}, {"o", "о"}, {"p", "р"}, {"t", "т"}, {"x", "х"}, {"y", "у"},
  };
  for (const auto& pair : kPairs)
    if (c[0] == pair[0][0])
      return encoding == Encoding::Cp1251 ? *bukvoplet::Utf8ToCp1251(pair[1]) : pair[1];
  return {};
}

bool IsCyrillic(utf8proc_int32_t cp) {
  UErrorCode error = U_ZERO_ERROR;
  return cp >= 0 && uscript_getScript(cp, &error) == USCRIPT_CYRILLIC;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(begin, i - begin));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  lines.push_back(text.substr(begin));
  return lines;
}

std::vector<std::string> LettersOfLine(std::string_view line, Encoding encoding) {
  std::vector<std::string> letters;
  for (const std::string& c : Segment(line, encoding))
    if (IsLetter(FirstCodePoint(c, encoding))) letters.push_back(Prefix(c, encoding));
  return letters;
}

std::vector<std::string> LettersOfLineAsRead(std::string_view line, Encoding encoding) {
  const Chars chars = Segment(line, encoding);
  std::vector<std::string> letters;
  // Word by word: a run of letters with nothing between them.
  for (std::size_t i = 0; i < chars.size();) {
    if (!IsLetter(FirstCodePoint(chars[i], encoding))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    bool cyrillic = false, other = false;
    for (; j < chars.size(); ++j) {
      const utf8proc_int32_t cp = FirstCodePoint(chars[j], encoding);
      if (!IsLetter(cp)) break;
      if (IsCyrillic(cp))
        cyrillic = true;
      else if (CyrillicLookAlike(chars[j], encoding).empty())
        other = true;
    }
    for (; i < j; ++i) {
      std::string letter = Prefix(chars[i], encoding);
      const std::string look_alike = CyrillicLookAlike(letter, encoding);
      if (cyrillic && !other && !look_alike.empty()) letter = look_alike + letter.substr(1);
      letters.push_back(letter);
    }
  }
  return letters;
}

std::vector<bukvoplet::OwnedLineLetter> ReadLineLetters(std::string_view text, Encoding encoding,
                                                        std::size_t nth) {
  std::vector<bukvoplet::OwnedLineLetter> result;
  const std::vector<std::string_view> lines = SplitLines(text);
  bool separator = false;  // a line without letters but not blank since the last entry
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::vector<std::string> letters = LettersOfLine(lines[l], encoding);
    if (letters.empty()) {
      for (const std::string& c : Segment(lines[l], encoding))
        if (!IsBlank(FirstCodePoint(c, encoding))) separator = true;
      continue;
    }
    const std::vector<std::string> read = LettersOfLineAsRead(lines[l], encoding);
    bukvoplet::OwnedLineLetter entry;
    entry.line = l + 1;
    entry.first = letters.front();
    entry.last = letters.back();
    entry.first_read = read.front();
    entry.last_read = read.back();
    // Down the diagonal, the k-th letter of the k-th line that holds one.
    const std::size_t n = nth == bukvoplet::LineLetters::kDiagonal ? result.size() + 1 : nth;
    if (n > 0 && n <= letters.size()) {
      entry.nth = letters[n - 1];
      entry.nth_read = read[n - 1];
    }
    entry.letters = letters.size();
    entry.blank_before = !separator;
    separator = false;
    // Indent: the blanks before the first character that is no blank, a tab
    // to the next multiple of 8 columns.
    for (const std::string& c : Segment(lines[l], encoding)) {
      if (!IsBlank(FirstCodePoint(c, encoding))) break;
      entry.indent = c[0] == '\t' ? (entry.indent / 8 + 1) * 8 : entry.indent + 1;
    }
    // Apart: the first letter, then blanks, then a word (letters with
    // nothing between them): that word, its characters until it holds 64
    // bytes or more.
    {
      const Chars chars = Segment(lines[l], encoding);
      std::size_t i = 0;
      while (!IsLetter(FirstCodePoint(chars[i], encoding))) ++i;
      std::size_t j = i + 1;
      while (j < chars.size() && IsBlank(FirstCodePoint(chars[j], encoding))) ++j;
      if (j > i + 1)
        for (; j < chars.size() && IsLetter(FirstCodePoint(chars[j], encoding)) &&
               entry.apart_word.size() < 64;
             ++j)
          entry.apart_word += Prefix(chars[j], encoding);
    }
    // Marked: some character before the first letter is no blank.
    for (const std::string& c : Segment(lines[l], encoding)) {
      const utf8proc_int32_t cp = FirstCodePoint(c, encoding);
      if (IsLetter(cp)) break;
      if (!IsBlank(cp)) entry.marked = true;
    }
    result.push_back(entry);
  }
  return result;
}

}  // namespace oracle
