// SPDX-License-Identifier: MIT
// Letters read down the lines: the acrostic, the telestich, the N-th letter.
#include "bukvoplet/acrostic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bukvoplet/cp1251.h"
#include "bukvoplet/utf16.h"
#include "poems.h"

namespace bukvoplet {
namespace {

using testing_support::ReadPoem;

std::string Picked(const std::vector<OwnedLineLetter>& lines, LinePick pick) {
  std::string out;
  for (const auto& l : lines)
    out += pick == LinePick::First ? l.first : pick == LinePick::Last ? l.last : l.nth;
  return out;
}

// Which lines have something other than blanks before their first letter.
std::string Marks(const std::vector<OwnedLineLetter>& lines) {
  std::string out;
  for (const auto& l : lines) out += l.marked ? '1' : '0';
  return out;
}

// How many letters each line holds.
std::vector<std::size_t> Counts(const std::vector<OwnedLineLetter>& lines) {
  std::vector<std::size_t> out;
  for (const auto& l : lines) out.push_back(l.letters);
  return out;
}

std::string LineNumbers(const std::vector<OwnedLineLetter>& lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : ",") + std::to_string(l.line);
  return out;
}

// Feeds `text` in pieces that end at `cuts` (sorted offsets).
std::vector<OwnedLineLetter> ReadInPieces(std::string_view text, Encoding encoding, std::size_t nth,
                                          const std::vector<std::size_t>& cuts) {
  std::vector<OwnedLineLetter> lines;
  const LineLetters::Sink sink = [&](const LineLetter& l) {
    lines.push_back(bukvoplet::OwnedLineLetter::Of(l));
  };
  LineLetters reader(encoding, nth, true);
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    reader.Feed(text.substr(at, cut - at), sink);
    at = cut;
  }
  reader.Feed(text.substr(at), sink);
  reader.Finish(sink);
  return lines;
}

struct Case {
  const char* what;
  std::string text;
  std::string first, last, third;  // run together down the lines
  std::string lines;               // the numbers of the lines that hold letters
  std::string marks;               // 1 where more than blanks stands before a line's first letter
};

const Case kCases[] = {
    {"plain lines", "Кот\nусы\nЁж", "КуЁ", "тыж", "ты", "1,2,3", "000"},
    {"leading dash, quotes and brackets",
     "— Ах, вот!\n«Быть?»\n“Где”\n(если)\n[Жук]\n'ой'\n\"Ель\"\n–Зов\n-Иней", "АБГеЖоЕЗИ",
     "тьеикйьвй", "втелкьве", "1,2,3,4,5,6,7,8,9", "111111111"},
    {"indentation", "   Лес\n\t\tМох\n \u00a0\u2003Нос", "ЛМН", "схс", "схс", "1,2,3", "000"},
    {"digits and list marks before the letter", "1. Раз\n12) два\n3б", "Рдб", "заб", "за", "1,2,3",
     "111"},
    {"closing punctuation after the last letter", "Ура!»\nда…)\nнет?!\nJuly —", "УднJ", "аатy",
     "атl", "1,2,3,4", "0000"},
    {"decomposed Ё stays one letter", "Е\u0308лка\nежЕ\u0308", "Е\u0308е", "аЕ\u0308", "кЕ\u0308",
     "1,2", "00"},
    {"other combining marks stay on their letter", "cafe\u0301\nи\u0306ог", "cи\u0306", "e\u0301г",
     "fг", "1,2", "00"},
    {"lines without letters add nothing but are counted", "\n* * *\n\n12\n — \nОда\n\n\n* * *\nЯ",
     "ОЯ", "аЯ", "а", "6,10", "00"},
    {"every line break: CR LF, CR, LF", "А\r\nБ\rВ\nГ\r\rД\n\nЕ\n\rЖ", "АБВГДЕЖ", "АБВГДЕЖ", "",
     "1,2,3,4,6,8,10", "0000000"},
    {"no break at the end, a break at the end", "Аз\nБуки\n", "АБ", "зи", "к", "1,2", "00"},
    {"any script, letters of any kind", "日本語\nΑλφα\nʼapostrophe", "日Αʼ", "語αe", "語φp",
     "1,2,3", "000"},
    {"symbols, emoji and invalid bytes are passed over", "😀 Ура\n\xff\xfe мир\n№5 № §", "Ум", "ар",
     "ар", "1,2", "11"},
    {"only blanks and marks", " \t\r\n—…\n", "", "", "", "", ""},
    {"empty text", "", "", "", "", "", ""},
    {"a byte order mark and other format characters are blanks", "\uFEFFОда\n\u200bНет", "ОН", "ат",
     "ат", "1,2", "00"},
    {"a quotation signed on the line under it", "Ум — сила.\n\t\t-- Бэкон", "УБ", "ан", "ск", "1,2",
     "01"},
};

TEST(LineLetters, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto lines = ReadLineLetters(c.text, Encoding::Utf8, 3);
    EXPECT_EQ(Picked(lines, LinePick::First), c.first);
    EXPECT_EQ(Picked(lines, LinePick::Last), c.last);
    EXPECT_EQ(Picked(lines, LinePick::Nth), c.third);
    EXPECT_EQ(LineNumbers(lines), c.lines);
    EXPECT_EQ(Marks(lines), c.marks);
    // Every letter of the text is counted on its line.
    const auto counts = Counts(lines);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::size_t{0}),
              LettersOf(c.text).size());
    EXPECT_EQ(LineLettersOf(c.text, LinePick::First), c.first);
    EXPECT_EQ(LineLettersOf(c.text, LinePick::Last), c.last);
    EXPECT_EQ(LineLettersOf(c.text, LinePick::Nth, Encoding::Utf8, 3), c.third);
  }
}

// Every case that Windows-1251 can write reads the same in it, giving
// Windows-1251 letters.
TEST(LineLetters, Cp1251GivesCp1251Letters) {
  int converted = 0;
  for (const Case& c : kCases) {
    const auto text = Utf8ToCp1251(c.text);
    if (!text) continue;
    SCOPED_TRACE(c.what);
    ++converted;
    const auto lines = ReadLineLetters(*text, Encoding::Cp1251, 3);
    EXPECT_EQ(Picked(lines, LinePick::First), Utf8ToCp1251(c.first).value());
    EXPECT_EQ(Picked(lines, LinePick::Last), Utf8ToCp1251(c.last).value());
    EXPECT_EQ(Picked(lines, LinePick::Nth), Utf8ToCp1251(c.third).value());
    EXPECT_EQ(LineNumbers(lines), c.lines);
    EXPECT_EQ(Marks(lines), c.marks);
    EXPECT_EQ(Counts(lines), Counts(ReadLineLetters(c.text, Encoding::Utf8, 3)));
  }
  EXPECT_GE(converted, 8);
  // Ё and the other Cyrillic letters of the code page, and no other bytes.
  EXPECT_EQ(LineLettersOf("\xA8\xEB\xEA\xE0\n\xAB\xB8\xBB\n\xB9\xB3\xE8\xE9", LinePick::First,
                          Encoding::Cp1251),
            "\xA8\xB8\xB3");
  EXPECT_EQ(LineLettersOf("\xA8\xEB\xEA\xE0\n\xAB\xB8\xBB\n\xB9\xB3\xE8\xE9", LinePick::Last,
                          Encoding::Cp1251),
            "\xE0\xB8\xE9");
}

TEST(LineLetters, NthLetterCountsLettersOnly) {
  const std::string text = "— Ах, вот!\nЯ\nдо-ре-ми";
  EXPECT_EQ(LineLettersOf(text, LinePick::Nth, Encoding::Utf8, 1), "АЯд");
  EXPECT_EQ(LineLettersOf(text, LinePick::Nth, Encoding::Utf8, 2), "хо");
  EXPECT_EQ(LineLettersOf(text, LinePick::Nth, Encoding::Utf8, 6), "и");
  EXPECT_EQ(LineLettersOf(text, LinePick::Nth, Encoding::Utf8, 7), "");
  // A line too short for the N-th letter still gives its first and last.
  const auto lines = ReadLineLetters(text, Encoding::Utf8, 5);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], (OwnedLineLetter{2, "Я", "Я", "", false, 1, true, "Я", "Я", ""}));
  EXPECT_EQ(lines[0], (OwnedLineLetter{1, "А", "т", "т", true, 5, true, "А", "т", "т"}));
}

TEST(LineLetters, TellsAFirstLetterStandingApart) {
  // Old books set an acrostic's letters, and a drop capital, apart from
  // their words: the word after the blanks is given, and the finder asks
  // whether the letter and it are one word.
  const struct {
    const char* text;
    const char* word;
  } cases[] = {
      {"W hat Blessed hand directed thee", "hat"},
      {"T HE king", "HE"},
      {"В  \t лесу родилась", "лесу"},
      {"— Л ет, — сказал он", "ет"},
      {"Р", ""},
      {"Р ", ""},
      {"What a day", ""},
      {"W. hat", ""},
      {"W —hat", ""},
      {"W 12 hat", ""},
      {"Сп ать", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = ReadLineLetters(c.text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].apart_word, c.word);
    if (const auto cp1251 = Utf8ToCp1251(c.text)) {
      const auto read = ReadLineLetters(*cp1251, Encoding::Cp1251);
      ASSERT_EQ(read.size(), 1u);
      EXPECT_EQ(read[0].apart_word, Utf8ToCp1251(c.word).value());
    }
  }
  // The word is the second line's own.
  const auto lines = ReadLineLetters("W ho\nis\nT HE");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].apart_word, "ho");
  EXPECT_EQ(lines[1].apart_word, "");
  EXPECT_EQ(lines[2].apart_word, "HE");
}

TEST(LineLetters, TellsSeparatorsFromBlankLines) {
  // Blank lines between two lines are spacing; a line of marks without a
  // letter ("%", "* * *", a page number, an invalid byte) is a separator.
  const std::string text = "\n А\n\n \t\nБ\n%\nВ\n\nГ\n* * *\n\nД\n12\nЕ\nЖ\n\xFF\nЗ";
  std::vector<bool> blank;
  for (const auto& l : ReadLineLetters(text)) blank.push_back(l.blank_before);
  EXPECT_EQ(blank, (std::vector<bool>{true, true, false, true, false, false, true, false}));
}

TEST(LineLetters, MeasuresHowFarALineIsSetIn) {
  // The columns of blanks before a line's first character that is no blank:
  // a tab to the next multiple of 8, any other blank one column; a mark
  // ends them as a letter does. In both encodings, and fed a byte at a time.
  struct Case {
    const char* line;
    std::size_t indent;
  };
  const Case cases[] = {{"Река", 0},
                        {"  Река", 2},
                        {"\tРека", 8},
                        {"   \tРека", 8},
                        {"\t\t-- Брюсов", 16},
                        {"\t \tх", 16},
                        {"-- \tРека", 0},
                        {"\xC2\xA0х", 1},
                        {"\x0B\x0Cх", 2},
                        {"\t\t\t\t\t\tх", 48},
                        {"— Да, — сказал он.", 0}};
  for (const Case& c : cases) {
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Cp1251}) {
      const std::string text = encoding == Encoding::Utf8 ? c.line : Utf8ToCp1251(c.line).value();
      for (const bool bytewise : {false, true}) {
        std::vector<std::size_t> cuts;
        if (bytewise)
          for (std::size_t i = 1; i < text.size(); ++i) cuts.push_back(i);
        const auto lines = ReadInPieces(text, encoding, 0, cuts);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].indent, c.indent)
            << c.line << (encoding == Encoding::Utf8 ? " utf-8" : " cp1251") << bytewise;
      }
    }
  }
}

TEST(LineLetters, CountsLettersOnlyWhenAsked) {
  for (const Encoding encoding : {Encoding::Utf8, Encoding::Cp1251}) {
    for (const bool count : {false, true}) {
      std::vector<std::size_t> counts;
      const LineLetters::Sink sink = [&](const LineLetter& l) { counts.push_back(l.letters); };
      LineLetters reader(encoding, 0, count);
      reader.Feed(encoding == Encoding::Cp1251 ? "abc d\nef\n" : "abc d\nеф\n", sink);
      reader.Finish(sink);
      const std::vector<std::size_t> want =
          count ? std::vector<std::size_t>{4, 2} : std::vector<std::size_t>{0, 0};
      EXPECT_EQ(counts, want) << (encoding == Encoding::Cp1251 ? "cp1251" : "utf-8");
    }
  }
}

TEST(LineLetters, WtfLoneSurrogatesAreNoLetters) {
  // U+D800 alone, as WTF-8 writes it, then a letter.
  EXPECT_EQ(LineLettersOf("\xED\xA0\x80й\n", LinePick::First, Encoding::Wtf8), "й");
  EXPECT_EQ(LineLettersOf("я\xED\xA0\x80", LinePick::Last, Encoding::Wtf8), "я");
  // In UTF-8 the same bytes are three invalid ones.
  EXPECT_EQ(LineLettersOf("\xED\xA0\x80й\n", LinePick::First, Encoding::Utf8), "й");
}

TEST(LineLetters, Poems) {
  const std::string derzhavin = ReadPoem("derzhavin-reka-vremen.txt");
  EXPECT_EQ(LineLettersOf(derzhavin, LinePick::First), "РУИНАЧТИ");
  EXPECT_EQ(LineLettersOf(derzhavin, LinePick::Last), "ийяйяыяы");
  EXPECT_EQ(LineLettersOf(*Utf8ToCp1251(derzhavin), LinePick::First, Encoding::Cp1251),
            *Utf8ToCp1251("РУИНАЧТИ"));

  const std::string carroll = ReadPoem("carroll-a-boat-beneath-a-sunny-sky.txt");
  EXPECT_EQ(LineLettersOf(carroll, LinePick::First), "ALICEPLEASANCELIDDELL");
  EXPECT_EQ(LineLettersOf(carroll, LinePick::Last), "yyyrrryeyessrrreyemmm");
  const auto lines = ReadLineLetters(carroll);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[3].line, 5u);    // after the first stanza's blank line
  EXPECT_EQ(lines[20].line, 27u);  // seven stanzas of three, six blank lines
}

// However the text is cut into chunks - inside a line break, a UTF-8
// sequence or a character - the letters are the same.
TEST(LineLetters, StreamedEqualsWhole) {
  std::vector<std::string> texts;
  for (const Case& c : kCases) texts.push_back(c.text);
  texts.push_back(ReadPoem("derzhavin-reka-vremen.txt"));
  texts.push_back("Е\u0308\u0308\u0308\u0308\u0308лка и\u0306\r\nна\u0301\u0301\r\u0306");
  texts.push_back("a\xCC\n\xE2\x82x\xF0\x9F\x98\xE2");  // broken sequences
  std::mt19937 random(20261215);
  for (const std::string& text : texts) {
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Wtf8, Encoding::Cp1251}) {
      const auto whole = ReadLineLetters(text, encoding, 2);
      std::vector<std::size_t> every_byte;
      for (std::size_t i = 1; i < text.size(); ++i) every_byte.push_back(i);
      EXPECT_EQ(ReadInPieces(text, encoding, 2, every_byte), whole) << text;
      for (int round = 0; round < 20; ++round) {
        std::vector<std::size_t> cuts;
        for (std::size_t i = 1; i < text.size(); ++i)
          if (random() % 4 == 0) cuts.push_back(i);
        EXPECT_EQ(ReadInPieces(text, encoding, 2, cuts), whole) << text;
      }
    }
  }
}

// A line of any length is read with only its letters kept: the last letter
// of a long line comes out right however the line was cut.
TEST(LineLetters, LongLine) {
  std::string line;
  for (int i = 0; i < 100000; ++i) line += "ab, ";
  line += "Я\u0308!";
  std::vector<std::size_t> cuts;
  for (std::size_t i = 4093; i < line.size(); i += 4093) cuts.push_back(i);
  const auto lines = ReadInPieces(line + "\nx", Encoding::Utf8, 3, cuts);
  ASSERT_EQ(lines.size(), 2u);
  // And every letter of it is counted.
  EXPECT_EQ(lines[0],
            (OwnedLineLetter{1, "a", "Я\u0308", "a", false, 200001, true, "a", "Я\u0308", "a"}));
  EXPECT_EQ(lines[1], (OwnedLineLetter{2, "x", "x", "", false, 1, true, "x", "x", ""}));
}

// A letter under more combining marks than a character's prefix holds is
// given as that prefix, its first kCharacterPrefix code points, however the
// text is cut: the reader never holds a whole character.
TEST(LineLetters, LongLettersAreGivenAsTheirPrefix) {
  ASSERT_EQ(bukvoplet::kCharacterPrefix, 32u);
  std::string marks, shown = "Б";
  for (int i = 0; i < 100000; ++i) marks += "\u0301";
  for (int i = 0; i < 31; ++i) shown += "\u0301";
  const std::string text = "Б" + marks + " слово\n— да, Б" + marks + "!\n";
  for (const std::size_t piece : {1u, 7u, 4096u, 1u << 20}) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = piece; i < text.size(); i += piece) cuts.push_back(i);
    const auto lines = ReadInPieces(text, Encoding::Utf8, 2, cuts);
    ASSERT_EQ(lines.size(), 2u) << piece;
    EXPECT_EQ(lines[0],
              (OwnedLineLetter{1, shown, "о", "с", false, 6, true, shown, "о", "с", 0, "слово"}))
        << piece;
    EXPECT_EQ(lines[1], (OwnedLineLetter{2, "д", shown, "а", true, 3, true, "д", shown, "а"}))
        << piece;
  }
}

// A Latin letter that looks Cyrillic, in a word otherwise Cyrillic, reads
// as the Cyrillic letter beside the letter as written; in any other word it
// reads as written.
TEST(LineLetters, LatinLookAlikesInCyrillicWordsReadAsCyrillic) {
  struct {
    const char* what;
    std::string text;
    std::string first_read, last_read, second_read;  // run together down the lines
  } cases[] = {
      {"capitals opening Russian words", "Pека\nHет\nMир, XX", "РНМ", "атX", "ееи"},
      {"lower case inside and at the end", "мaмa\nкoт", "мк", "ат", "ао"},
      {"several look-alikes and one Cyrillic letter", "TOPTы", "Т", "ы", "О"},
      {"marks stay on the letter", "E\u0308лка", "Е\u0308", "а", "л"},
      {"English words", "Peace\nHome", "PH", "ee", "eo"},
      {"no Cyrillic letter in the word", "XXI век\nA\nB", "XAB", "кAB", "X"},
      {"a letter neither Cyrillic nor a look-alike", "Pуz", "P", "z", "у"},
      {"a word ends at any other character", "P-ека\nPе’ка", "PР", "аа", "ее"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::size_t> every_byte;
    for (std::size_t i = 1; i < c.text.size(); ++i) every_byte.push_back(i);
    for (const auto& cuts : {std::vector<std::size_t>{}, every_byte}) {
      std::string first, last, second, written;
      for (const auto& l : ReadInPieces(c.text, Encoding::Utf8, 2, cuts)) {
        first += l.first_read;
        last += l.last_read;
        second += l.nth_read;
        written += l.first;
      }
      EXPECT_EQ(first, c.first_read);
      EXPECT_EQ(last, c.last_read);
      EXPECT_EQ(second, c.second_read);
      // The letters as written stay as written.
      EXPECT_EQ(written, LineLettersOf(c.text, LinePick::First));
    }
    // Run together as read, in UTF-8 and in UTF-16 (as the window holds a
    // text), by the call the program's faces share.
    EXPECT_EQ(LineLettersOf(c.text, LinePick::First, Encoding::Utf8, 0, LetterForm::Read),
              c.first_read);
    EXPECT_EQ(LineLettersOf(c.text, LinePick::Last, Encoding::Utf8, 0, LetterForm::Read),
              c.last_read);
    EXPECT_EQ(LineLettersOf(c.text, LinePick::Nth, Encoding::Utf8, 2, LetterForm::Read),
              c.second_read);
    const std::u16string utf16 = Wtf8ToUtf16(c.text);
    EXPECT_EQ(LineLettersOf(utf16, LinePick::First, {}, 0, LetterForm::Read),
              Wtf8ToUtf16(c.first_read));
    EXPECT_EQ(LineLettersOf(utf16, LinePick::Last, {}, 0, LetterForm::Read),
              Wtf8ToUtf16(c.last_read));
    EXPECT_EQ(LineLettersOf(utf16, LinePick::Nth, {}, 2, LetterForm::Read),
              Wtf8ToUtf16(c.second_read));
  }
  // Windows-1251: «Pека», its P Latin, reads «Р».
  const auto lines = ReadLineLetters("P\xE5\xEA\xE0", Encoding::Cp1251);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, "P");
  EXPECT_EQ(lines[0].first_read, "\xD0");
}

TEST(LineLetters, FinishEndsTheReader) {
  LineLetters reader;
  std::string got;
  const LineLetters::Sink sink = [&](const LineLetter& l) { got += l.first; };
  reader.Feed("Аз\nБуки", sink);
  EXPECT_EQ(got, "А");
  reader.Finish(sink);
  EXPECT_EQ(got, "АБ");
  reader.Feed("\nВеди", sink);
  reader.Finish(sink);
  EXPECT_EQ(got, "АБ");
}

}  // namespace
}  // namespace bukvoplet

namespace bukvoplet {
namespace {

TEST(Letters, OfAWord) {
  EXPECT_EQ(LettersOf("Анна-Мария, 2 Е\u0308!"),
            (std::vector<std::string>{"А", "н", "н", "а", "М", "а", "р", "и", "я", "Е\u0308"}));
  EXPECT_EQ(LettersOf("\xC0\xED\xED\xE0 1", Encoding::Cp1251),
            (std::vector<std::string>{"\xC0", "\xED", "\xED", "\xE0"}));
  EXPECT_TRUE(LettersOf(" -- 12 !").empty());
}

TEST(Letters, KeysCompareAsAReaderDoes) {
  struct Same {
    const char* a;
    const char* b;
    bool fold;
    bool same;
  };
  const Same cases[] = {
      // Ё and Й composed or not; Ё and Е two letters, unless folded.
      {"Ё", "е\u0308", false, true},
      {"Й", "и\u0306", false, true},
      {"Ё", "Е", false, false},
      {"Ё", "е", true, true},
      {"й", "И", true, true},
      // A stress mark is no part of the letter, but a Latin letter with an
      // accent is a letter of its own.
      {"О\u0301", "о", false, true},
      {"É", "e\u0301", false, true},
      {"É", "e", false, false},
      // Case folding of single letters; Latin and Cyrillic stay apart.
      {"ß", "s", false, false},
      {"ß", "ẞ", false, true},
      {"Σ", "ς", false, true},
      {"A", "А", false, false},
  };
  for (const Same& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(LetterKey(c.a, Encoding::Utf8, c.fold) == LetterKey(c.b, Encoding::Utf8, c.fold),
              c.same);
  }
  EXPECT_EQ(LetterKey("\xA8", Encoding::Cp1251), LetterKey("ё"));
  EXPECT_EQ(LetterKey("\xA8", Encoding::Cp1251, true), "е");
}

}  // namespace
}  // namespace bukvoplet

namespace bukvoplet {
namespace {

TEST(LineLetters, AByteOrderMarkOpeningTheInputIsNoText) {
  // Asked to, the reader passes over a mark at the very start, in either
  // encoding (in Windows-1251 it would read «п»ї», п a letter), whole or
  // split across chunks; one further on, or a mark begun and broken off, is
  // read as it is.
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string text;
    Encoding encoding;
    std::string letters;
    std::string marks;  // Marks() of the lines
    std::int64_t invalid;
  };
  const Case cases[] = {
      {bom + "Река\nУносит", Encoding::Utf8, "РУ", "00", -1},
      {bom + "\xd0\xe5\xea\xe0\n\xd3", Encoding::Cp1251, "\xd0\xd3", "00", -1},
      {bom + bom + "Река", Encoding::Utf8, "Р", "0", -1},       // U+FEFF, a format character
      {"\xEF\xBB\xd0\xe5", Encoding::Cp1251, "\xEF", "0", -1},  // «п»Ре»
      {bom + "Р\xFF", Encoding::Utf8, "Р", "0", 5},             // offsets count the mark
      {bom, Encoding::Utf8, "", "", -1},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      SCOPED_TRACE(c.text + ", cut at " + std::to_string(cut));
      std::vector<OwnedLineLetter> lines;
      const LineLetters::Sink sink = [&](const LineLetter& l) {
        lines.push_back(OwnedLineLetter::Of(l));
      };
      LineLetters reader(c.encoding);
      reader.SkipByteOrderMark();
      reader.Feed(std::string_view(c.text).substr(0, cut), sink);
      reader.Feed(std::string_view(c.text).substr(cut), sink);
      reader.Finish(sink);
      EXPECT_EQ(Picked(lines, LinePick::First), c.letters);
      EXPECT_EQ(Marks(lines), c.marks);
      EXPECT_EQ(reader.FirstInvalidOffset(), c.invalid);
    }
  }
}

TEST(LineLetters, FirstInvalidOffset) {
  struct Case {
    std::string text;
    Encoding encoding;
    std::int64_t offset;
  };
  const Case cases[] = {
      {"Аз\nбуки", Encoding::Utf8, -1},
      {"аб\xFF", Encoding::Utf8, 4},
      {"аб\xD0x", Encoding::Utf8, 4},     // a sequence broken by the next byte
      {"аб\xE2\x82", Encoding::Utf8, 4},  // or by the end of the text
      {"\xED\xA0\x80", Encoding::Utf8, 0},
      {"\xED\xA0\x80", Encoding::Wtf8, -1},  // a lone surrogate is no error in WTF-8
      {"\xFF\xFE", Encoding::Cp1251, -1},
  };
  for (const Case& c : cases) {
    for (std::size_t piece = 1; piece <= c.text.size(); ++piece) {
      SCOPED_TRACE(c.text + " in pieces of " + std::to_string(piece));
      LineLetters reader(c.encoding);
      const LineLetters::Sink none = [](const LineLetter&) {};
      for (std::size_t at = 0; at < c.text.size(); at += piece)
        reader.Feed(std::string_view(c.text).substr(at, piece), none);
      reader.Finish(none);
      EXPECT_EQ(reader.FirstInvalidOffset(), c.offset);
    }
  }
}

}  // namespace
}  // namespace bukvoplet

namespace bukvoplet {
namespace {

TEST(LineLetters, Utf16) {
  const std::u16string ends = u"\u2028\u2029";
  EXPECT_EQ(LineLettersOf(u"Раз\u2028— Два\u2029«Три»\r\nчетыре", LinePick::First, ends), u"РДТч");
  EXPECT_EQ(LineLettersOf(u"Раз\u2028— Два\u2029«Три»\r\nчетыре", LinePick::Last, ends), u"заие");
  // Without them, the separators end no line.
  EXPECT_EQ(LineLettersOf(u"Раз\u2028Два", LinePick::First), u"Р");
  // A letter outside the BMP is one letter, also where a piece of the text
  // ends inside its surrogate pair; a lone surrogate is none.
  const std::u16string line = std::u16string(65535, u'-') + u"\U0001D400b";
  EXPECT_EQ(LineLettersOf(line, LinePick::First), u"\U0001D400");
  EXPECT_EQ(LineLettersOf(line + u"\xD800", LinePick::Last), u"b");
  EXPECT_EQ(LineLettersOf(u"\xDC00ё\u0308", LinePick::Nth, {}, 1), u"ё\u0308");
}

}  // namespace
}  // namespace bukvoplet
