// SPDX-License-Identifier: MIT
// bukvoplet-cli acrostic as a user runs it: the letters, --check, errors.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bukvoplet/cp1251.h"
#include "poems.h"
#include "subprocess.h"

namespace {

using testing_support::Options;
using testing_support::Result;

Result Cli(std::vector<std::string> args, std::string input) {
  args.insert(args.begin(), BUKVOPLET_CLI);
  Options o;
  o.input = std::move(input);
  return testing_support::Run(args, o);
}

using testing_support::ReadPoem;
using testing_support::Replaced;
std::string Poem(const std::string& name) { return testing_support::PoemPath(name); }

std::string Cp1251(const std::string& utf8) { return bukvoplet::Utf8ToCp1251(utf8).value(); }

const std::string kDerzhavin = ReadPoem("derzhavin-reka-vremen.txt");
const std::string kValentine = ReadPoem("poe-a-valentine.txt");

// Derzhavin's lines as OCR might give them: a Latin P and H opening lines 1
// and 4.
const std::string kLookAlikes = Replaced(kDerzhavin, {{"Река", "Pека"}, {"Народы", "Hароды"}});
// And with the pre-reform І opening lines 3 and 8.
const std::string kPreReform =
    Replaced(kDerzhavin, {{"И топит", "І топит"}, {"И общей", "І общей"}});

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  int exit_code;
  std::string out;       // all of standard output
  std::string err_part;  // must appear in standard error; empty: nothing there
};

class Acrostic : public ::testing::TestWithParam<Case> {};

TEST_P(Acrostic, Runs) {
  const Case& c = GetParam();
  const Result r = Cli(c.args, c.input);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, c.out);
  if (c.err_part.empty())
    EXPECT_EQ(r.err, "");
  else
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Acrostic,
    ::testing::Values(
        Case{"first", {"acrostic"}, kDerzhavin, 0, "РУИНАЧТИ", ""},
        Case{"last", {"acrostic", "--last"}, kDerzhavin, 0, "ийяйяыяы", ""},
        Case{"nth", {"acrostic", "--letter=2"}, kDerzhavin, 0, "ентаероо", ""},
        Case{"nth_apart", {"acrostic", "--letter", "3", "-"}, "До\nре ми\nфа", 0, "м", ""},
        // Given again, the last one counts, as every option's value does.
        Case{"nth_again", {"acrostic", "--letter=3", "--letter=2"}, kDerzhavin, 0, "ентаероо", ""},
        // Down the diagonal: the k-th letter of the k-th line that holds a
        // letter; a blank line does not count, a short one counts and adds
        // nothing.
        Case{"diagonal", {"acrostic", "--diagonal"}, kValentine, 0, "Francessargentosgood", ""},
        Case{"diagonal_short", {"acrostic", "--diagonal"}, "До\n\nре ми\nф\nабвгд", 0, "Дег", ""},
        Case{"check_diagonal",
             {"acrostic", "--diagonal", "--check=Frances Sargent Osgood"},
             kValentine,
             0,
             "",
             ""},
        Case{"marks_before_letters",
             {"acrostic"},
             "  — Ах!\n«Бе»\n\t(Ве)\n[Ге]\n* * *\n\n1. Де",
             0,
             "АБВГД",
             ""},
        Case{"decomposed_yo", {"acrostic"}, "Е\u0308лка\nЕль", 0, "Е\u0308Е", ""},
        Case{"cp1251_letters",
             {"acrostic", "--encoding=cp1251", "--last"},
             Cp1251(kDerzhavin),
             0,
             Cp1251("ийяйяыяы"),
             ""},
        Case{"no_letters", {"acrostic"}, "12\n* * *\n", 0, "", ""},
        Case{"invalid_bytes_warn",
             {"acrostic"},
             Cp1251("Ад\nрай\n"),
             0,
             "",
             "invalid UTF-8 at byte 0, passed over; if the text is Windows-1251"},
        // --check: nothing printed on a match; case, spaces and punctuation of
        // the word do not count.
        Case{"check_right", {"acrostic", "--check=Руина, чти!"}, kDerzhavin, 0, "", ""},
        Case{"check_last", {"acrostic", "--last", "--check=ИЙЯЙЯЫЯЫ"}, kDerzhavin, 0, "", ""},
        Case{"check_wrong",
             {"acrostic", "--check=РУКНАЧТЫ"},
             kDerzhavin,
             1,
             "line 3: found И, wanted К\n"
             "line 8: found И, wanted Ы\n"
             "found 8 letters, wanted 8: 2 different\n",
             ""},
        Case{"check_extra_line",
             {"acrostic", "--check=РУИНАЧТИ"},
             "Державин\n\n" + kDerzhavin,
             1,
             "line 1: extra letter Д\n"
             "found 9 letters, wanted 8: 1 extra\n",
             ""},
        Case{"check_missing",
             {"acrostic", "--check=РУИНАЧТИ"},
             "Река\nУносит\nНароды\nА",
             1,
             "after line 2: missing И\n"
             "after line 4: missing ЧТИ\n"
             "found 4 letters, wanted 8: 4 missing\n",
             ""},
        Case{"check_nothing_found",
             {"acrostic", "--check=Да"},
             "1\n2\n",
             1,
             "no letters found: missing Да\nfound 0 letters, wanted 2: 2 missing\n",
             ""},
        // Far more letters than the word: the extra ones as one range.
        Case{"check_many_extra",
             {"acrostic", "--check=Аб"},
             [] {
               std::string s;
               for (int i = 0; i < 1100; ++i) s += i % 2 ? "бык\n" : "Аз\n";
               return s;
             }(),
             1,
             "lines 3 to 1100: 1098 letters extra\nfound 1100 letters, wanted 2: 1098 extra\n",
             ""},
        Case{"check_decomposed_yo", {"acrostic", "--check=Ёж"}, "Е\u0308лка\nжук", 0, "", ""},
        Case{"check_yo_unfolded",
             {"acrostic", "--check=ЕИ"},
             "Ёлка\nЙод",
             1,
             "line 1: found Ё, wanted Е\nline 2: found Й, wanted И\n"
             "found 2 letters, wanted 2: 2 different\n",
             ""},
        Case{"check_yo_folded", {"acrostic", "--check=ЕИ", "--fold"}, "Ёлка\nЙод", 0, "", ""},
        // A Latin look-alike in a Cyrillic word reads as the Cyrillic letter
        // in either encoding, wherever on the line it is read; a Latin word
        // keeps its Latin letters.
        Case{"look_alikes", {"acrostic"}, kLookAlikes, 0, "РУИНАЧТИ", ""},
        Case{"look_alikes_cp1251",
             {"acrostic", "--encoding=cp1251"},
             Cp1251(kLookAlikes),
             0,
             Cp1251("РУИНАЧТИ"),
             ""},
        Case{"look_alike_last",
             {"acrostic", "--last"},
             "Тихо в дом"
             "e\nOn a hill",  // a Latin e
             0,
             "\u0435l",  // a Cyrillic е, a Latin l
             ""},
        Case{"look_alike_nth",
             {"acrostic", "--letter=2"},
             "Д"
             "p"
             "уг\nOpen",  // a Latin p in each
             0,
             "\u0440p",  // a Cyrillic р, a Latin p
             ""},
        Case{"latin_word_stays_latin", {"acrostic"}, "Pope\nРека", 0, "P\u0420", ""},
        Case{"check_look_alikes", {"acrostic", "--check=РУИНАЧТИ"}, kLookAlikes, 0, "", ""},
        // Pre-reform letters differ from today's unless folded.
        Case{"check_pre_reform_unfolded",
             {"acrostic", "--check=РУИНАЧТИ"},
             kPreReform,
             1,
             "line 3: found І, wanted И\n"
             "line 8: found І, wanted И\n"
             "found 8 letters, wanted 8: 2 different\n",
             ""},
        Case{"check_pre_reform_folded",
             {"acrostic", "--check=РУИНАЧТИ", "--fold"},
             kPreReform,
             0,
             "",
             ""},
        // WORD is read in the text's encoding.
        Case{"check_cp1251",
             {"acrostic", "--encoding=cp1251", "--check=" + Cp1251("РУИНАЧТЫ")},
             Cp1251(kDerzhavin),
             1,
             Cp1251("line 8: found И, wanted Ы\nfound 8 letters, wanted 8: 1 different\n"),
             ""},
        Case{"check_cp1251_word_in_cp1251",
             {"acrostic", "--encoding=cp1251", "--check=" + Cp1251("руиначти")},
             Cp1251(kDerzhavin),
             0,
             "",
             ""},
        // Л Ё in Windows-1251 (CB A8) happen to be valid UTF-8 as well (˨).
        Case{"check_cp1251_word_that_looks_utf8",
             {"acrostic", "--encoding=cp1251", "--check=" + Cp1251("ЛЁ")},
             Cp1251("Лес\nЁлка\n"),
             0,
             "",
             ""},
        Case{"check_utf8_word_not_utf8",
             {"acrostic", "--check=" + Cp1251("Рай")},
             "",
             2,
             "",
             "WORD is not valid UTF-8"},
        // Usage errors.
        Case{"last_and_letter", {"acrostic", "--last", "--letter=2"}, "", 2, "", "only one of"},
        Case{"letter_and_diagonal",
             {"acrostic", "--letter=2", "--diagonal"},
             "",
             2,
             "",
             "only one of"},
        Case{"letter_zero", {"acrostic", "--letter=0"}, "", 2, "", "whole number from 1"},
        // A letter further on than any line goes adds nothing, however far
        // (beyond what 64 bits hold too).
        Case{"letter_past_every_line", {"acrostic", "--letter=99999999999"}, kDerzhavin, 0, "", ""},
        Case{"letter_past_64_bits",
             {"acrostic", "--letter=99999999999999999999999"},
             kDerzhavin,
             0,
             "",
             ""},
        Case{"letter_word", {"acrostic", "--letter=two"}, "", 2, "", "not 'two'"},
        Case{"letter_without_value", {"acrostic", "--letter"}, "", 2, "", "needs a value"},
        Case{"fold_alone", {"acrostic", "--fold"}, "", 2, "", "'--fold' goes with '--check'"},
        Case{"word_without_letters", {"acrostic", "--check=1-2"}, "", 2, "", "has no letters"},
        Case{"option_of_another_mode",
             {"capitals", "--last"},
             "",
             2,
             "",
             "option '--last' is not for the capitals mode (it is for acrostic)"},
        Case{"raw",
             {"acrostic", "--raw"},
             "",
             2,
             "",
             "option '--raw' is not for the acrostic mode (it is for mask, initials and "
             "capitals)"},
        Case{"missing_file",
             {"acrostic", "/nonexistent/poem.txt"},
             "",
             1,
             "",
             "bukvoplet-cli: /nonexistent/poem.txt: No such file or directory\n"}),
    [](const auto& info) { return info.param.name; });

TEST(AcrosticCli, ReadsPoemFiles) {
  Result r = Cli({"acrostic", Poem("carroll-a-boat-beneath-a-sunny-sky.txt")}, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "ALICEPLEASANCELIDDELL");
  r = Cli({"acrostic", "--check=Alice Pleasance Liddell",
           Poem("carroll-a-boat-beneath-a-sunny-sky.txt")},
          "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  // A wrong name: the lines are those of the file, blank lines counted.
  r = Cli({"acrostic", "--check=Alice Pleasance Lidell",
           Poem("carroll-a-boat-beneath-a-sunny-sky.txt")},
          "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "line 23: extra letter D\nfound 21 letters, wanted 20: 1 extra\n");
}

// A compressed file, a zip, a book or a UTF-16 text is read as find reads
// it, its texts one after another; the result is in the encoding asked
// for. (The letters of the books are those of the lines make-books writes:
// titles, an epigraph and the end word around the poem.)
TEST(AcrosticCli, ReadsCompressedFilesAndBooks) {
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err_part;
  };
  const std::string books = BUKVOPLET_BOOKS;
  const Row rows[] = {
      {{"acrostic", books + "/carroll.txt.gz"}, 0, "ALICEPLEASANCELIDDELL", ""},
      {{"acrostic", books + "/bryusov-cp1251.txt.bz2"}, 0, "НИКОЛАЮБЕРНЕРУ", ""},
      {{"acrostic", books + "/derzhavin.txt.xz"}, 0, "РУИНАЧТИ", ""},
      {{"acrostic", books + "/carroll-utf-16.txt"}, 0, "ALICEPLEASANCELIDDELL", ""},
      {{"acrostic", books + "/derzhavin.fb2"}, 0, "ГСРПРУИНАЧТИК", ""},
      {{"acrostic", books + "/verses.epub"}, 0, "ПЭЗСНИКОЛАЮБЕРНЕРУ", ""},
      {{"acrostic", books + "/poems.zip"}, 0, "ALICEPLEASANCELIDDELLГСРПРУИНАЧТИК", ""},
      {{"acrostic", "--check=Руина, чти!", books + "/derzhavin.txt.xz"}, 0, "", ""},
      {{"acrostic", "--last", books + "/derzhavin.txt.xz"}, 0, "ийяйяыяы", ""},
      // Asked for Windows-1251: the text inside is read in it, and so is
      // the word, and the result is written in it.
      {{"acrostic", "--encoding=cp1251", books + "/bryusov-cp1251.txt.bz2"},
       0,
       Cp1251("НИКОЛАЮБЕРНЕРУ"),
       ""},
      {{"acrostic", "--encoding=cp1251", "--check=" + Cp1251("Николаю Бернеру"),
        books + "/bryusov-cp1251.txt.bz2"},
       0,
       "",
       ""},
      {{"acrostic", "--encoding=cp1251", "--check=" + Cp1251("Николаю Бернер"),
        books + "/bryusov-cp1251.txt.bz2"},
       1,
       Cp1251("line 14: extra letter У\nfound 14 letters, wanted 13: 1 extra\n"),
       ""},
      // A book's text is read as the book says, and written as asked.
      {{"acrostic", "--encoding=cp1251", books + "/verses.epub"},
       0,
       Cp1251("ПЭЗСНИКОЛАЮБЕРНЕРУ"),
       ""},
      {{"capitals", books + "/derzhavin.txt.xz"}, 0, "РУИНАЧТИ", ""},
      {{"acrostic", books + "/no-package.epub"},
       1,
       "",
       "no-package.epub: EPUB without its package file OEBPS/content.opf"},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& a : row.args) line += " " + a;
    SCOPED_TRACE(line);
    const Result r = Cli(row.args, "");
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    EXPECT_EQ(r.out, row.out);
    if (row.err_part.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find(row.err_part), std::string::npos) << r.err;
  }
  // The same from standard input.
  std::ifstream in(books + "/derzhavin.txt.xz", std::ios::binary);
  const std::string xz((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Result r = Cli({"acrostic"}, xz);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "РУИНАЧТИ");
  // A web page: its lines as a browser shows them, not its tags'.
  const Result page = Cli({"acrostic"},
                          "<!DOCTYPE html><html><head><title>Река</title></head><body>"
                          "<h1>Державин</h1><p>Река времён<br>Уносит<br>И топит</p></body></html>");
  EXPECT_EQ(page.out, "ДРУИ");
  // A letter that Windows-1251 has no byte for cannot be written in it.
  const std::string fb2 =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook "
      "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body><section>"
      "<p>Łódź nocą</p><p>Ярко</p></section></body></FictionBook>\n";
  EXPECT_EQ(Cli({"acrostic"}, fb2).out, "ŁЯ");
  const Result polish = Cli({"acrostic", "--encoding=cp1251"}, fb2);
  EXPECT_EQ(polish.exit_code, 1);
  EXPECT_NE(polish.err.find("standard input: the result holds a character that Windows-1251 "
                            "has no byte for"),
            std::string::npos)
      << polish.err;
}

// A compressed file's text comes as the plain text would, however much of
// it: a Windows-1251 result of several MiB written piece by piece is the
// plain file's, byte for byte. One that holds no text says so.
TEST(AcrosticCli, ACompressedFileGivesWhatThePlainFileGives) {
  const auto gzip = [](const std::string& bytes) {
    Options o;
    o.input = bytes;
    return testing_support::Run({BUKVOPLET_GZIP, "-c"}, o).out;
  };
  std::string verse;
  while (verse.size() < (3u << 20)) verse += Cp1251(kDerzhavin);
  const std::string packed = gzip(verse);
  for (const char* mode : {"mask", "initials", "acrostic"}) {
    const Result plain = Cli({mode, "--encoding=cp1251"}, verse);
    const Result r = Cli({mode, "--encoding=cp1251"}, packed);
    EXPECT_EQ(r.exit_code, 0) << mode << ": " << r.err;
    EXPECT_GT(plain.out.size(), std::size_t{1000}) << mode;
    EXPECT_TRUE(r.out == plain.out) << mode;
  }
  const Result binary = Cli({"mask"}, gzip(std::string("\0\1\2\3 binary", 11)));
  EXPECT_EQ(binary.exit_code, 1);
  EXPECT_EQ(binary.out, "");
  EXPECT_EQ(binary.err, "bukvoplet-cli: standard input: not a text\n");
}

// A compressed file cut short gives the letters of the text it holds up to
// the cut, and names the cut. libarchive gave nothing of what it had
// decoded once a later block failed, so only the first 64 KiB the reader
// looks at came out: a tenth of what the half file holds here.
TEST(AcrosticCli, ACompressedFileCutShortGivesWhatItHolds) {
  std::string text, letters;
  for (int i = 0; i < 3000; ++i) {
    text += kDerzhavin;
    letters += "РУИНАЧТИ";
  }
  Options compress;
  compress.input = text;
  const Result gzip = testing_support::Run({BUKVOPLET_GZIP, "-c"}, compress);
  ASSERT_EQ(gzip.exit_code, 0);
  const std::string cut = gzip.out.substr(0, gzip.out.size() / 2);
  const Result r = Cli({"acrostic"}, cut);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("standard input: gzip: "), std::string::npos) << r.err;
  EXPECT_GT(r.out.size(), letters.size() / 4);
  EXPECT_EQ(r.out, letters.substr(0, r.out.size()));
}

TEST(AcrosticCli, CheckLinesUpALongPoemWithOneLineTooMany) {
  // 5,000 lines, their letters the word's but for one line put in after
  // line 2,500: one extra letter, told on its line, however long the word.
  const char* const letters[] = {"Р", "У", "И", "Н", "А", "Ч", "Т", "О", "Б", "Ы"};
  std::string word, poem;
  for (int i = 0; i < 5000; ++i) {
    const char* letter = letters[(i * 7 + i / 10) % 10];
    word += letter;
    if (i == 2500) poem += "Ять\n";
    poem += std::string(letter) + "ека\n";
  }
  const Result r = Cli({"acrostic", "--check=" + word}, poem);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "line 2501: extra letter Я\nfound 5001 letters, wanted 5000: 1 extra\n");
}

TEST(AcrosticCli, TerminalGetsAFinalNewlineAndPipesDoNot) {
  Options o;
  o.input = kDerzhavin;
  o.stdout_tty = true;
  EXPECT_EQ(testing_support::Run({BUKVOPLET_CLI, "acrostic"}, o).out, "РУИНАЧТИ\n");
  o.input = "12\n";
  EXPECT_EQ(testing_support::Run({BUKVOPLET_CLI, "acrostic"}, o).out, "");
}

// Peak memory of `acrostic --last` on one line of `mib` MiB.
long PeakKib(int mib, std::string& out) {
  std::string block;
  while (block.size() < (1 << 20)) block += "мир, ";
  int sent = 0;
  Options o;
  o.produce = [&] {
    ++sent;
    if (sent == 1) return "— Да, " + block;
    if (sent <= mib) return block;
    if (sent == mib + 1) return std::string("Я!\nвот");
    return std::string();
  };
  const Result r = testing_support::Run({BUKVOPLET_CLI, "acrostic", "--last"}, o);
  EXPECT_EQ(r.exit_code, 0);
  out = r.out;
  return r.max_rss_kib;
}

TEST(AcrosticCli, HugeLineRunsInBoundedMemory) {
  // Only a line's first and last letters are kept: a line of 64 MiB takes
  // no more memory than one of 1 MiB.
  std::string out;
  const long small = PeakKib(1, out);
  EXPECT_EQ(out, "Ят");
  const long huge = PeakKib(64, out);
  EXPECT_EQ(out, "Ят");
  EXPECT_LT(huge - small, 4 * 1024) << "peak RSS in KiB: " << small << " and " << huge;
}

}  // namespace
