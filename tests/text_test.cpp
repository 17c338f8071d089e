// SPDX-License-Identifier: MIT
// The text operations on fixed cases: worked examples, character classes,
// trimming and deletion edge cases, grapheme clusters, invalid UTF-8.
#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

#include "bukvoplet/cp1251.h"
#include "bukvoplet/text.h"
#include "bukvoplet/utf16.h"
#include "oracle.h"

namespace {

using bukvoplet::Encoding;
using bukvoplet::Operation;

constexpr Operation kOps[] = {Operation::MaskWordTails, Operation::ExtractInitials,
                              Operation::ExtractCapitalInitials};

struct Case {
  std::string input, mask, initials, capitals;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.input << '"'; }

void ExpectAll(const Case& c, Encoding e, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(bukvoplet::MaskWordTails(c.input, e), c.mask);
  EXPECT_EQ(bukvoplet::ExtractInitials(c.input, e), c.initials);
  EXPECT_EQ(bukvoplet::ExtractCapitalInitials(c.input, e), c.capitals);
  EXPECT_EQ(oracle::Apply(Operation::MaskWordTails, c.input, e), c.mask) << "oracle";
  EXPECT_EQ(oracle::Apply(Operation::ExtractInitials, c.input, e), c.initials) << "oracle";
  EXPECT_EQ(oracle::Apply(Operation::ExtractCapitalInitials, c.input, e), c.capitals) << "oracle";
}

std::string Cp(const std::string& utf8) { return bukvoplet::Utf8ToCp1251(utf8).value(); }

// Cases whose characters all exist in Windows-1251: each must give the same
// result in both encodings.
class CodePageCases : public ::testing::TestWithParam<Case> {};

TEST_P(CodePageCases, SameInBothEncodings) {
  const Case& c = GetParam();
  ExpectAll(c, Encoding::Utf8, "utf-8");
  ExpectAll({Cp(c.input), Cp(c.mask), Cp(c.initials), Cp(c.capitals)}, Encoding::Cp1251,
            "windows-1251");
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, CodePageCases,
    ::testing::Values(Case{"Old oak\r\nNew nest", "O** o**\r\nN** n***", "OoNn", "ON"},
                      Case{"  Hello, big world  ", "H***** b** w****", "Hbw", "H"},
                      Case{"Мама мыла\r\nРаму", "М*** м***\r\nР***", "МмР", "МР"},
                      Case{"ab\tcd ef", "a**** e*", "ae", ""}, Case{"*a b", "** b", "b", ""},
                      Case{"a\r\r\n\nb", "a\r\r\n\nb", "ab", ""}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, CodePageCases,
    ::testing::Values(
        // Nothing but blanks, of every kind, gives nothing.
        Case{"", "", "", ""}, Case{" \t\r\n\x01\x1f \r\n", "", "", ""},
        // Blanks at the ends go, blanks inside stay; a tab inside is a word
        // character, and an initial when a separator comes before it.
        Case{"\t\r\n A b\t \x1f", "A b", "Ab", "A"}, Case{"a \tb", "a \t*", "a\t", ""},
        Case{"A\x01Б", "A**", "A", "A"},
        // Characters from 128 up are never blank, and never trimmed.
        Case{"\u00A0x\u00A0", "\u00A0**", "\u00A0", ""}, Case{"Ё ё", "Ё ё", "Ёё", "Ё"},
        // One character stays, unless it is the mask character.
        Case{"  Я  ", "Я", "Я", "Я"}, Case{"*", "*", "", ""}, Case{"!", "!", "!", ""},
        // A sign between separators is a word of its own; a typed asterisk
        // is deleted wherever it stands, so its word gives nothing.
        Case{"a - b * c", "a - b * c", "a-bc", ""},
        // A lone CR or LF survives the initials and goes with the capitals.
        Case{"A\rB\nC", "A\rB\nC", "A\rB\nC", "ABC"}, Case{"a\n\rb", "a\n\rb", "a\n\rb", ""},
        // CR CR LF LF vanishes whole; a pair that only the deletion of
        // asterisks or spaces brings together stays.
        Case{"Ab\r\r\n\nCd", "A*\r\r\n\nC*", "AC", "AC"}, Case{"a\r*\nb", "a\r*\nb", "a\r\nb", ""},
        Case{"a\r \nb", "a\r \nb", "a\r\nb", ""}, Case{"a\r\r\nb\n", "a\r\r\nb", "a\rb", ""},
        // Digits and signs have no lowercase form; Latin capitals do.
        Case{"1 Z z Ъ ъ", "1 Z z Ъ ъ", "1ZzЪъ", "ZЪ"}));

// Characters that need more than one code point, and bytes that are not
// UTF-8 at all.
class Utf8Cases : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8Cases, AsExpected) { ExpectAll(GetParam(), Encoding::Utf8, "utf-8"); }

INSTANTIATE_TEST_SUITE_P(
    Graphemes, Utf8Cases,
    ::testing::Values(
        // Decomposed й and Й (и, е + combining marks) are one character each.
        Case{"\u0418\u0306\u043E\u0434 \u0438\u0306\u043E\u0434", "\u0418\u0306** \u0438\u0306**",
             "\u0418\u0306\u0438\u0306", "\u0418\u0306"},
        Case{"\u0415\u0308\u0436 \u0435\u0308\u0436", "\u0415\u0308* \u0435\u0308*",
             "\u0415\u0308\u0435\u0308", "\u0415\u0308"},
        // Stacked combining marks stay with their letter.
        Case{"a\u0301\u0323\u0302b", "a\u0301\u0323\u0302*", "a\u0301\u0323\u0302", ""},
        // An emoji ZWJ sequence, with a skin tone, and a flag are one character.
        Case{"\U0001F469\u200D\U0001F469\u200D\U0001F467x y\U0001F44D\U0001F3FD",
             "\U0001F469\u200D\U0001F469\u200D\U0001F467* y*",
             "\U0001F469\u200D\U0001F469\u200D\U0001F467y", ""},
        Case{"\U0001F1F7\U0001F1FA\U0001F1F7\U0001F1FA \U0001F1FA\U0001F1F8",
             "\U0001F1F7\U0001F1FA* \U0001F1FA\U0001F1F8",
             "\U0001F1F7\U0001F1FA\U0001F1FA\U0001F1F8", ""},
        // A space carrying a combining mark is no blank and no separator.
        Case{"a \u0301b", "a**", "a", ""}, Case{"a \u0301", "a*", "a", ""},
        // A capital anywhere in the cluster makes the character a capital.
        Case{"\u0600A b", "\u0600A b", "\u0600Ab", "\u0600A"},
        // Hangul syllables in jamo are one character.
        Case{"\u1100\u1161\u11A8\u1100 x", "\u1100\u1161\u11A8* x", "\u1100\u1161\u11A8x", ""},
        // CR and LF never join, even as CR LF.
        Case{"A\r\nb", "A\r\nb", "Ab", "A"}));

INSTANTIATE_TEST_SUITE_P(InvalidUtf8, Utf8Cases,
                         ::testing::Values(
                             // Every byte of a bad sequence is a character and passes unchanged.
                             Case{"\xff\xfe ab", "\xff* a*",
                                  "\xff"
                                  "a",
                                  ""},
                             Case{"x \xe2\x82 Y", "x \xe2* Y", "x\xe2Y", "Y"},
                             Case{"\xc0\xaf A", "\xc0* A",
                                  "\xc0"
                                  "A",
                                  "A"},                                     // overlong
                             Case{"\xed\xa0\x80z", "\xed***", "\xed", ""},  // a surrogate
                             Case{"A \x80", "A \x80", "A\x80", "A"},
                             Case{"\xf4\x90\x80\x80", "\xf4***", "\xf4", ""}));  // above U+10FFFF

std::string Repeat(std::string_view piece, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// A character of more than kCharacterPrefix code points is classed by its
// first ones, and still kept whole where the operations keep it, however
// the text is cut into chunks.
TEST(LongCharacters, ClassedByTheirPrefixAndKeptWhole) {
  ASSERT_EQ(bukvoplet::kCharacterPrefix, 32u);
  const std::string acutes = Repeat("\u0301", 1000);
  const std::string a = "A" + acutes;  // a capital under a thousand accents
  // U+0600 goes on the character after it: here the capital is the 32nd
  // code point of the character, then the 33rd.
  const std::string cap32 = Repeat("\u0600", 31) + "A", cap33 = Repeat("\u0600", 32) + "A";
  const Case cases[] = {
      {"x " + a + " b", "x " + a + " b", "x" + a + "b", a},
      {" \r\n" + a + "\r\n ", a, a, a},
      {"ab" + a + " c", "a** c", "ac", ""},
      // After held blanks, of which the tab is a word character.
      {"x \t" + a, "x \t*", "x\t", ""},
      {"x\r" + a + "\r\n", "x\r" + a, "x\r" + a, a},
      {cap32 + " " + cap33, cap32 + " " + cap33, cap32 + cap33, cap32},
      {"y " + cap33 + acutes, "y " + cap33 + acutes, "y" + cap33 + acutes, ""},
  };
  for (const Case& c : cases) {
    ExpectAll(c, Encoding::Utf8, "utf-8");
    const std::string expected[] = {c.mask, c.initials, c.capitals};
    for (int op = 0; op < 3; ++op) {
      for (std::size_t piece : {1, 2, 3, 7, 64, 1000}) {
        bukvoplet::Stream s(kOps[op]);
        std::string out;
        for (std::size_t at = 0; at < c.input.size(); at += piece)
          s.Feed(std::string_view(c.input).substr(at, piece), out);
        s.Finish(out);
        EXPECT_EQ(out, expected[op]) << "operation " << op << ", pieces of " << piece;
      }
    }
  }
}

TEST(CharacterClasses, CapitalsOfTheCodePage) {
  // Exactly these bytes are capitals: A-Z, А-Я, Ё and the other Cyrillic
  // capitals of the code page.
  std::set<int> capitals = {128, 129, 138, 140, 141, 142, 143, 161,
                            163, 165, 168, 170, 175, 178, 189};
  for (int b = 'A'; b <= 'Z'; ++b) capitals.insert(b);
  for (int b = 192; b <= 223; ++b) capitals.insert(b);
  ASSERT_EQ(capitals.size(), 73u);

  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = bukvoplet::Cp1251ToUtf8(byte);
    const bool capital = capitals.count(b) > 0;
    const bool blank = b <= 32;
    EXPECT_EQ(bukvoplet::ExtractCapitalInitials(byte, Encoding::Cp1251), capital ? byte : "");
    EXPECT_EQ(bukvoplet::ExtractCapitalInitials(utf8, Encoding::Utf8), capital ? utf8 : "");
    EXPECT_EQ(oracle::Apply(Operation::ExtractCapitalInitials, byte, Encoding::Cp1251),
              capital ? byte : "");
    // Blank exactly up to 32, in both encodings; a lone character is its own
    // initial.
    EXPECT_EQ(bukvoplet::MaskWordTails(byte, Encoding::Cp1251), blank ? "" : byte);
    EXPECT_EQ(bukvoplet::MaskWordTails(utf8, Encoding::Utf8), blank ? "" : utf8);
    // Inside a word every character is masked to one asterisk, and only the
    // three separators split words.
    const bool separator = b == ' ' || b == '\r' || b == '\n';
    EXPECT_EQ(bukvoplet::MaskWordTails("x" + byte + "y", Encoding::Cp1251),
              separator ? "x" + byte + "y" : "x**");
    EXPECT_EQ(bukvoplet::MaskWordTails("x" + utf8 + "y", Encoding::Utf8),
              separator ? "x" + utf8 + "y" : "x**");
  }
}

TEST(TrimBlanks, KeepsInnerBlanksAndWholeCharacters) {
  EXPECT_EQ(bukvoplet::TrimBlanks(" \t\r\na \t b\x01\r\n"), "a \t b");
  EXPECT_EQ(bukvoplet::TrimBlanks(" \r\n\t "), "");
  EXPECT_EQ(bukvoplet::TrimBlanks(" \u0301 "), " \u0301");  // no blank: a mark rides on it
  EXPECT_EQ(bukvoplet::TrimBlanks("\xa0x\xa0", Encoding::Cp1251), "\xa0x\xa0");
  EXPECT_EQ(bukvoplet::TrimBlanks("\x98 ", Encoding::Cp1251), "\x98");
}

TEST(Stream, FirstInvalidOffsetCountsBytesFromZero) {
  struct {
    std::string input;
    std::int64_t offset;
  } cases[] = {{"ascii only", -1},      {"Ёж\xffx", 4},       {"ab\xe2\x82", 2},
               {"\xe2\x82\xac ok", -1}, {"x\xed\xa0\x80", 1}, {"\x80", 0}};
  for (const auto& c : cases) {
    // Whole, and split at every byte: a split must not move or hide it.
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
      bukvoplet::Stream s(Operation::MaskWordTails);
      std::string out;
      s.Feed(std::string_view(c.input).substr(0, cut), out);
      s.Feed(std::string_view(c.input).substr(cut), out);
      s.Finish(out);
      EXPECT_EQ(s.FirstInvalidOffset(), c.offset) << c.input << " cut " << cut;
      EXPECT_EQ(out, bukvoplet::MaskWordTails(c.input));
    }
  }
  bukvoplet::Stream cp(Operation::MaskWordTails, {Encoding::Cp1251, false});
  std::string out;
  cp.Feed("\xff\x98", out);
  cp.Finish(out);
  EXPECT_EQ(cp.FirstInvalidOffset(), -1);
}

TEST(Stream, ByteOrderMarkAtTheStartIsNoText) {
  const std::string bom = "\xEF\xBB\xBF";
  struct {
    Encoding encoding;
    Case c;
  } cases[] = {
      {Encoding::Utf8, {bom + "Река Уносит", "Р*** У*****", "РУ", "РУ"}},
      {Encoding::Wtf8, {bom + "Река Уносит", "Р*** У*****", "РУ", "РУ"}},
      {Encoding::Utf8, {bom + " \r\nИ топит", "И т****", "Ит", "И"}},
      {Encoding::Utf8, {bom, "", "", ""}},
      {Encoding::Utf8, {"", "", "", ""}},
      // Only the first mark is a signature; one inside the text is a word
      // character, as it is without the option.
      {Encoding::Utf8, {bom + bom + "Река", bom + "****", bom, ""}},
      {Encoding::Utf8, {"Река" + bom + " Уносит", "Р**** У*****", "РУ", "РУ"}},
      // The beginning of a mark and no more: invalid bytes, kept.
      {Encoding::Utf8, {"\xEF\xBBРека", "\xEF*****", "\xEF", ""}},
      {Encoding::Utf8, {"\xEF", "\xEF", "\xEF", ""}},
      // In Windows-1251 the mark would read «п»ї», which opens no text: it
      // is a signature there too (the bytes were saved as UTF-8). Its
      // beginning alone is text, «п»Р».
      {Encoding::Cp1251, {bom + "\xD0", "\xD0", "\xD0", "\xD0"}},
      {Encoding::Cp1251, {"\xEF\xBB\xD0", "\xEF**", "\xEF", ""}},
  };
  for (const auto& [encoding, c] : cases) {
    const std::string expected[] = {c.mask, c.initials, c.capitals};
    for (int op = 0; op < 3; ++op) {
      // Whole, and cut at every byte: a mark split across chunks is one.
      for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
        bukvoplet::StreamOptions options;
        options.encoding = encoding;
        options.skip_byte_order_mark = true;
        bukvoplet::Stream s(kOps[op], options);
        std::string out;
        s.Feed(std::string_view(c.input).substr(0, cut), out);
        s.Feed(std::string_view(c.input).substr(cut), out);
        s.Finish(out);
        EXPECT_EQ(out, expected[op]) << c.input << ", operation " << op << ", cut " << cut;
      }
    }
  }
  // Offsets of invalid bytes still count the mark's three bytes.
  for (const std::string& text : {bom + "a\xFF", std::string("\xEF\xBB\xFF")}) {
    bukvoplet::StreamOptions options;
    options.skip_byte_order_mark = true;
    bukvoplet::Stream s(Operation::MaskWordTails, options);
    std::string out;
    for (const char c : text) s.Feed(std::string_view(&c, 1), out);
    s.Finish(out);
    EXPECT_EQ(s.FirstInvalidOffset(), text.size() == 5 ? 4 : 0) << text;
  }
}

TEST(Stream, TakesNothingAfterFinish) {
  bukvoplet::Stream s(Operation::MaskWordTails);
  std::string out;
  s.Feed("Ab  ", out);
  s.Finish(out);
  s.Feed("cd", out);
  s.Finish(out);
  EXPECT_EQ(out, "A*");
}

TEST(Stream, LongRunsOfBlanksAreHeldAndReleasedExactly) {
  std::string crlfs;
  for (int i = 0; i < 1000; ++i) crlfs += "\r\n";
  const std::string tabs(300, '\t');
  // "Ab" RUN "Cd" RUN: the first run is released when "Cd" comes, the second
  // is trailing and goes.
  const Case cases[] = {
      {std::string(1 << 20, ' '), "A*" + std::string(1 << 20, ' ') + "C*", "AC", "AC"},
      {crlfs, "A*" + crlfs + "C*", "AC", "AC"},
      {"\r" + crlfs + "\n", "A*\r" + crlfs + "\nC*", "AC", "AC"},
      {std::string(5000, '\0'), "A" + std::string(5003, '*'), "A", "A"},
      {tabs + crlfs + " \n", "A*" + std::string(300, '*') + crlfs + " \nC*", "A\nC", "AC"},
  };
  for (const Case& c : cases) {
    const std::string text = "Ab" + c.input + "Cd" + c.input;
    const std::string expected[] = {c.mask, c.initials, c.capitals};
    for (int i = 0; i < 3; ++i) {
      bukvoplet::Stream s(kOps[i]);
      std::string out;
      for (std::size_t at = 0; at < text.size(); at += 777)
        s.Feed(std::string_view(text).substr(at, 777), out);
      s.Finish(out);
      EXPECT_EQ(out, expected[i]) << "operation " << i << ", run of " << c.input.size();
    }
  }
}

TEST(Codec, SameAsTheSystemCodePageTable) {
  // glibc's own table, for every byte but the unassigned 0x98.
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue;
    char in[1] = {static_cast<char>(b)}, out[8] = {};
    char* ip = in;
    char* op = out;
    std::size_t il = 1, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<std::size_t>(-1)) << b;
    EXPECT_EQ(bukvoplet::Cp1251ToUtf8(std::string(1, in[0])), std::string(out, op)) << b;
  }
  iconv_close(cd);
}

TEST(Codec, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = bukvoplet::Cp1251ToUtf8(all);
  EXPECT_EQ(bukvoplet::Utf8ToCp1251(utf8), all);
  EXPECT_EQ(bukvoplet::Cp1251ToCodePoint(0x98), U'\u0098');
  EXPECT_EQ(bukvoplet::Cp1251ToUtf8("\xc0\xff\xa8\xb8"), "АяЁё");
  EXPECT_FALSE(bukvoplet::Utf8ToCp1251("\u4E2D").has_value());
  EXPECT_FALSE(bukvoplet::Utf8ToCp1251("\xff").has_value());
}

}  // namespace

namespace {

TEST(Wtf8, LoneSurrogatesAreOneCharacterAndComeBack) {
  // From UTF-16: a pair is one code point, a lone surrogate one character.
  const std::u16string text = u"Ab\xD800 \xDC00x \U0001F600y";
  const std::string wtf8 = bukvoplet::Utf16ToWtf8(text);
  EXPECT_EQ(wtf8, "Ab\xed\xa0\x80 \xed\xb0\x80x \xf0\x9f\x98\x80y");
  EXPECT_EQ(bukvoplet::Wtf8ToUtf16(wtf8), text);
  EXPECT_EQ(bukvoplet::MaskWordTails(wtf8, Encoding::Wtf8), "A** \xed\xb0\x80* \xf0\x9f\x98\x80*");
  EXPECT_EQ(bukvoplet::Wtf8ToUtf16(bukvoplet::ExtractInitials(wtf8, Encoding::Wtf8)),
            u"A\xDC00\U0001F600");
  // A surrogate is a code point like others: a mark rides on it.
  EXPECT_EQ(bukvoplet::MaskWordTails(bukvoplet::Utf16ToWtf8(u"\xD800\u0301b a"), Encoding::Wtf8),
            "\xed\xa0\x80\xcc\x81* a");
  // In UTF-8 proper the same bytes are invalid, one character each.
  EXPECT_EQ(bukvoplet::MaskWordTails(wtf8, Encoding::Utf8), "A**** \xed*** \xf0\x9f\x98\x80*");
  // Bytes that are not WTF-8 at all become U+FFFD on the way back.
  EXPECT_EQ(bukvoplet::Wtf8ToUtf16("a\xff"), u"a\uFFFD");
}

}  // namespace
