// SPDX-License-Identifier: MIT
// Text out of files: encodings told file by file, binary files passed
// over, compressed files, EPUB and FictionBook books, and failures named.
#include "bukvoplet/read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bukvoplet/cp1251.h"
#include "poems.h"

namespace {

using bukvoplet::input::Encoding;
using bukvoplet::input::ReadOptions;
using bukvoplet::input::ReadResult;
using bukvoplet::input::Text;
using bukvoplet::input::TextInfo;
using Outcome = bukvoplet::input::ReadResult::Outcome;

std::string Book(const std::string& name) { return std::string(BUKVOPLET_BOOKS) + "/" + name; }

std::string TempFile(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + "bukvoplet_read_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string Cp1251(const std::string& utf8) { return bukvoplet::Utf8ToCp1251(utf8).value(); }

// Text of ASCII and Cyrillic in UTF-16 with its byte-order mark, written
// out by hand: two bytes of UTF-8 (110xxxxx 10yyyyyy) are one unit.
std::string Utf16(const std::string& utf8, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned unit = static_cast<unsigned char>(utf8[i]);
    if (unit >= 0xC0) unit = (unit & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += little ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

std::string Whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Counts what the reader tells a sink, and keeps the last text whole.
class Record final : public bukvoplet::input::TextSink {
 public:
  void Begin(const TextInfo& info) override {
    ++begun;
    last = info;
    text.clear();
  }
  void Text(std::string_view utf8) override { text += utf8; }
  void End() override { ++ended; }
  void Restart(const TextInfo& info) override {
    ++restarted;
    last = info;
    text.clear();
  }
  int begun = 0, ended = 0, restarted = 0;
  TextInfo last;
  std::string text;
};

TEST(Read, EncodingsAreToldFileByFile) {
  struct Case {
    const char* name;
    std::string bytes;
    Encoding encoding;
    std::string text;
  };
  const std::string line = "Река времён в своём стремленьи\n";
  const Case cases[] = {
      {"utf-8", line, Encoding::Utf8, line},
      {"utf-8 with its mark", "\xEF\xBB\xBF" + line, Encoding::Utf8, line},
      {"windows-1251",
       "\xd0\xe5\xea\xe0\x20\xe2\xf0\xe5\xec\xb8\xed\x20\xe2\x20\xf1\xe2\xee\xb8\xec\x20\xf1\xf2"
       "\xf0\xe5\xec\xeb\xe5\xed\xfc\xe8\x0a",
       Encoding::Cp1251, line},
      {"koi8-r",
       "\xf2\xc5\xcb\xc1\x20\xd7\xd2\xc5\xcd\xa3\xce\x20\xd7\x20\xd3\xd7\xcf\xa3\xcd\x20\xd3\xd4"
       "\xd2\xc5\xcd\xcc\xc5\xce\xd8\xc9\x0a",
       Encoding::Koi8r, line},
      {"utf-16le", std::string("\xFF\xFE\x20\x04\x35\x04\x3a\x04\x30\x04", 10), Encoding::Utf16le,
       "Река"},
      {"utf-16be", std::string("\xFE\xFF\x04\x20\x04\x35\x04\x3a\x04\x30", 10), Encoding::Utf16be,
       "Река"},
      // A lone surrogate, then an odd last byte: a replacement each.
      {"utf-16le faults", std::string("\xFF\xFE\x41\x00\x00\xD8\x42\x00\x43", 9), Encoding::Utf16le,
       "A\uFFFDB\uFFFD"},
      {"empty", "", Encoding::Utf8, ""},
  };
  for (const Case& c : cases) {
    ReadResult r;
    const std::vector<Text> texts = bukvoplet::input::TextsOfBytes(c.bytes, {}, &r);
    EXPECT_EQ(r.outcome, Outcome::Read) << c.name;
    ASSERT_EQ(texts.size(), 1u) << c.name;
    EXPECT_EQ(texts[0].info.encoding, c.encoding) << c.name;
    EXPECT_EQ(texts[0].info.name, "") << c.name;
    EXPECT_EQ(texts[0].utf8, c.text) << c.name;
  }

  // Characters of two UTF-16 units (U+1F600) all through a file of several
  // of the reader's pieces, at either alignment: a pair that a piece ends
  // inside is still one character.
  const std::string pair("\x3D\xD8\x00\xDE", 4);
  for (const bool odd : {false, true}) {
    std::string bytes = "\xFF\xFE", text;
    if (odd) {
      bytes += std::string("a\0", 2);
      text += "a";
    }
    while (bytes.size() < (5u << 19)) {
      bytes += pair;
      text += "\U0001F600";
    }
    ReadResult r;
    const auto texts =
        bukvoplet::input::TextsOfFile(TempFile(odd ? "pairs-odd" : "pairs", bytes), {}, &r);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].info.encoding, Encoding::Utf16le);
    const auto differ =
        std::mismatch(text.begin(), text.end(), texts[0].utf8.begin(), texts[0].utf8.end());
    EXPECT_TRUE(differ.first == text.end() && differ.second == texts[0].utf8.end())
        << "odd " << odd << ": the texts differ from byte " << (differ.first - text.begin());
  }
  // Characters of three bytes of UTF-8 to a unit of two: the most that the
  // decoding of a piece gives (under the address sanitizer, a buffer sized
  // for less fails here).
  std::string units = "\xFF\xFE", wide;
  while (units.size() < (5u << 19)) {
    units += std::string("\x00\x4E", 2);
    wide += "\u4E00";
  }
  ReadResult r;
  const auto cjk = bukvoplet::input::TextsOfFile(TempFile("cjk", units), {}, &r);
  ASSERT_EQ(cjk.size(), 1u);
  EXPECT_TRUE(cjk[0].utf8 == wide) << cjk[0].utf8.size() << " bytes, not " << wide.size();
}

TEST(Read, AForcedEncodingIsTaken) {
  // "Река" in Windows-1251, read as KOI8-R: what KOI8-R makes of it.
  ReadOptions koi8;
  koi8.encoding = Encoding::Koi8r;
  auto texts = bukvoplet::input::TextsOfBytes("\xd0\xe5\xea\xe0", koi8);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].utf8, "пЕЙЮ");
  // Forced UTF-8: each invalid byte is a replacement character.
  ReadOptions utf8;
  utf8.encoding = Encoding::Utf8;
  texts = bukvoplet::input::TextsOfBytes("A\xd0\xe5Z", utf8);
  EXPECT_EQ(texts[0].utf8, "A\uFFFD\uFFFDZ");
  // A UTF-8 mark is no text in a code page forced either, where it would
  // read «п»ї»; a UTF-16 one, «яю», is text there.
  ReadOptions cp1251;
  cp1251.encoding = Encoding::Cp1251;
  texts = bukvoplet::input::TextsOfBytes("\xEF\xBB\xBF\xd0\xe5\xea\xe0", cp1251);
  EXPECT_EQ(texts[0].utf8, "Река");
  texts = bukvoplet::input::TextsOfBytes("\xEF\xBB\xBF\xf2\xc5\xcb\xc1", koi8);
  EXPECT_EQ(texts[0].utf8, "Река");
  texts = bukvoplet::input::TextsOfBytes("\xFF\xFE\xd0\xe5\xea\xe0", cp1251);
  EXPECT_EQ(texts[0].utf8, "яюРека");
}

TEST(Read, TheLikelihoodGivenDecides) {
  // The same bytes are "привет" in Windows-1251; a judge that likes
  // capitals makes them KOI8-R.
  ReadOptions options;
  options.likelihood = [](std::string_view utf8) {
    return 1.0 - bukvoplet::input::CyrillicLowercaseShare(utf8);
  };
  const auto texts = bukvoplet::input::TextsOfBytes("\xef\xf0\xe8\xe2\xe5\xf2", options);
  EXPECT_EQ(texts[0].info.encoding, Encoding::Koi8r);
  EXPECT_EQ(texts[0].utf8, "ОПХБЕР");
}

TEST(Read, AFileThatIsNotUtf8FarOnIsReadAgain) {
  // 100 KiB of plain ASCII, then a Windows-1251 word: the head looks like
  // UTF-8, the word shows it is not.
  std::string ascii;
  while (ascii.size() < 100 * 1024) ascii += "The river of time.\n";
  const std::string bytes = ascii + "\xef\xf0\xe8\xe2\xe5\xf2\n";
  const std::string expected = ascii + "привет\n";

  // A file can be read again: its text starts over in Windows-1251.
  Record file;
  const ReadResult r = bukvoplet::input::ReadPath(TempFile("late.txt", bytes), {}, file);
  EXPECT_EQ(r.outcome, Outcome::Read);
  EXPECT_EQ(file.restarted, 1);
  EXPECT_EQ(file.last.encoding, Encoding::Cp1251);
  EXPECT_EQ(file.text, expected);
  EXPECT_EQ(file.ended, 1);

  // A pipe cannot: the invalid bytes are read one by one in Windows-1251.
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  std::thread writer([&] {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(pipe_ends[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(pipe_ends[1]);
  });
  Record piped;
  bukvoplet::input::ReadFd(pipe_ends[0], {}, piped);
  writer.join();
  close(pipe_ends[0]);
  EXPECT_EQ(piped.restarted, 0);
  EXPECT_EQ(piped.text, expected);
}

TEST(Read, Utf8WithOneFaultStaysUtf8) {
  // Well past the head, after much Cyrillic UTF-8, one Windows-1251 word:
  // the text is not read again; the word is read in Windows-1251.
  std::string russian;
  while (russian.size() < 100 * 1024) russian += "Река времён\n";
  Record sink;
  bukvoplet::input::ReadPath(TempFile("fault.txt", russian + "\xef\xf0\xe8\xe2\xe5\xf2\n"), {},
                             sink);
  EXPECT_EQ(sink.restarted, 0);
  EXPECT_EQ(sink.last.encoding, Encoding::Utf8);
  EXPECT_EQ(sink.text, russian + "привет\n");
}

TEST(Read, BinaryFilesArePassedOver) {
  Record sink;
  std::string bytes = "GIF89a";
  bytes += std::string("\0\1\2", 3) + "Река\n";
  ReadResult r = bukvoplet::input::ReadBytes(bytes, {}, sink);
  EXPECT_EQ(r.outcome, Outcome::Binary);
  EXPECT_EQ(sink.begun, 0);
  // A NUL byte past the first 64 KiB does not make a text binary.
  std::string text(70 * 1024, 'a');
  text += '\0';
  r = bukvoplet::input::ReadBytes(text, {}, sink);
  EXPECT_EQ(r.outcome, Outcome::Read);
  EXPECT_EQ(sink.begun, 1);
}

TEST(Read, CompressedFiles) {
  struct Case {
    const char* file;
    const char* format;
    Encoding encoding;
    const char* poem;
  };
  const Case cases[] = {
      {"carroll.txt.gz", "gzip", Encoding::Utf8, "carroll-a-boat-beneath-a-sunny-sky.txt"},
      {"bryusov-cp1251.txt.bz2", "bzip2", Encoding::Cp1251, "bryusov-berneru.txt"},
      {"derzhavin.txt.xz", "xz", Encoding::Utf8, "derzhavin-reka-vremen.txt"},
  };
  for (const Case& c : cases) {
    ReadResult r;
    const auto texts = bukvoplet::input::TextsOfFile(Book(c.file), {}, &r);
    EXPECT_EQ(r.outcome, Outcome::Read) << c.file << ": " << r.error;
    ASSERT_EQ(texts.size(), 1u) << c.file;
    EXPECT_EQ(texts[0].info.format, c.format);
    EXPECT_EQ(texts[0].info.encoding, c.encoding) << c.file;
    EXPECT_EQ(texts[0].utf8, testing_support::ReadPoem(c.poem)) << c.file;
  }
}

TEST(Read, EpubDocumentsInTheOrderOfItsSpine) {
  ReadResult r;
  const auto texts = bukvoplet::input::TextsOfFile(Book("verses.epub"), {}, &r);
  EXPECT_EQ(r.outcome, Outcome::Read) << r.error;
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].info.name, "OEBPS/Text/preface.xhtml");
  EXPECT_EQ(texts[0].info.format, "epub");
  // Blocks are lines; a heading stands two blank lines apart, a paragraph
  // one, inside a division too; the line breaks and spaces of the source
  // are one space; a no-break space stays; the head, the style and the
  // script are no text.
  EXPECT_EQ(texts[0].utf8,
            "Предисловие\n"
            "\n"
            "\n"
            "Это книга стихов, собранных для\u00A0проверки.\n"
            "\n"
            "Здесь нет акростиха.\n");
  EXPECT_EQ(texts[1].info.name, "OEBPS/Text/sonnet one.xhtml");
  // Each <br/> ends a line; the stanzas, a paragraph each (of 4, 4, 3 and 3
  // lines), stand a blank line apart, and two from the heading.
  std::string sonnet = "Сонет\n\n";
  std::istringstream poem(testing_support::ReadPoem("bryusov-berneru.txt"));
  int line_number = 0;
  for (std::string line; std::getline(poem, line);) {
    if (line.empty()) continue;
    if (line_number == 0 || line_number == 4 || line_number == 8 || line_number == 11)
      sonnet += "\n";
    sonnet += line + "\n";
    ++line_number;
  }
  EXPECT_EQ(line_number, 14);
  EXPECT_EQ(texts[1].utf8, sonnet);
}

// A web page is read as a browser shows it, told by how it opens whatever
// its name, in its encoding told as a plain text's is; text that merely
// starts with a tag is plain text.
TEST(Read, HtmlPagesAsABrowserShowsThem) {
  using namespace std::string_view_literals;
  const std::string body =
      "<body><h1>Державин</h1>\n<p>Река времён в своём стремленьи<br>\n"
      "Уносит все дела людей</p><p>И топит</p></body></html>\n";
  const std::string shown =
      "Державин\n\n\nРека времён в своём стремленьи\nУносит все дела людей\n\n"
      "И топит\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
    Encoding encoding;
    std::string text;
  };
  const Case cases[] = {
      {"doctype", "<!DOCTYPE html>\n<html><head><title>Т</title></head>" + body, "html",
       Encoding::Utf8, shown},
      {"capitals, a comment first", "<!-- saved -->\n<HTML>" + body, "html", Encoding::Utf8, shown},
      {"a style sheet and two comments first",
       "<?xml version=\"1.0\"?><?xml-stylesheet href=\"a.css\"?>\n<!-- a --><!-- b -->\n<html>" +
           body,
       "html", Encoding::Utf8, shown},
      {"XHTML",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">" + body,
       "html", Encoding::Utf8, shown},
      {"Windows-1251 with its charset",
       Cp1251("<html><head><meta charset=\"windows-1251\"></head>" + body), "html",
       Encoding::Cp1251, shown},
      {"UTF-16, little-endian", Utf16("<!DOCTYPE html>\n<html>" + body, true), "html",
       Encoding::Utf16le, shown},
      {"UTF-16, big-endian, a comment first", Utf16("<!-- saved -->\n<html>" + body, false), "html",
       Encoding::Utf16be, shown},
      {"UTF-16, a second mark after its mark",
       "\xFF\xFE" + Utf16("<!DOCTYPE html>\n<html>" + body, true), "html", Encoding::Utf16le,
       shown},
      {"UTF-8, two marks", "\xEF\xBB\xBF\xEF\xBB\xBF<!DOCTYPE html>\n<html>" + body, "html",
       Encoding::Utf8, shown},
      {"line breaks under a heading pay the blank lines it is owed",
       "<html><h2>Река</h2><br>Уносит<br><br>И топит</html>", "html", Encoding::Utf8,
       "Река\n\n\nУносит\n\nИ топит\n"},
      {"a tag opening plain text", "<b>Река</b> времён\nУносит\n", "text", Encoding::Utf8,
       "<b>Река</b> времён\nУносит\n"},
      {"no html element", "<htmlx>Река\n", "text", Encoding::Utf8, "<htmlx>Река\n"},
  };
  for (const Case& c : cases) {
    ReadResult r;
    const auto texts = bukvoplet::input::TextsOfBytes(c.bytes, {}, &r);
    EXPECT_EQ(r.outcome, Outcome::Read) << c.name << ": " << r.error;
    ASSERT_EQ(texts.size(), 1u) << c.name;
    EXPECT_EQ(texts[0].info.format, c.format) << c.name;
    EXPECT_EQ(texts[0].info.encoding, c.encoding) << c.name;
    EXPECT_EQ(texts[0].utf8, c.text) << c.name;
  }

  // Two marks of UTF-8, the page read as Windows-1251: the second is no
  // text either (it was «п»ї»).
  ReadOptions cp1251;
  cp1251.encoding = Encoding::Cp1251;
  const auto two_marks = bukvoplet::input::TextsOfBytes(
      "\xEF\xBB\xBF\xEF\xBB\xBF<!DOCTYPE html>\n<html>" + Cp1251(body), cp1251, nullptr);
  ASSERT_EQ(two_marks.size(), 1u);
  EXPECT_EQ(two_marks[0].info.format, "html");
  EXPECT_EQ(two_marks[0].utf8, shown);

  // A page in UTF-16 without its mark, the encoding given: a page still.
  ReadOptions utf16;
  utf16.encoding = Encoding::Utf16le;
  const auto unmarked = bukvoplet::input::TextsOfBytes(
      Utf16("<!DOCTYPE html>\n<html>" + body, true).substr(2), utf16, nullptr);
  ASSERT_EQ(unmarked.size(), 1u);
  EXPECT_EQ(unmarked[0].info.format, "html");
  EXPECT_EQ(unmarked[0].utf8, shown);

  // However deep, however long: elements nested 5,000 deep, and a text of
  // 12 MB (the parser's limits, lifted, stopped at 256 and 10 MB and lost
  // the rest without a word).
  std::string nested = "<html><body>";
  for (int i = 0; i < 5000; ++i) nested += "<div>";
  nested += "<p>Река</p>";
  for (int i = 0; i < 5000; ++i) nested += "</div>";
  nested += "<p>Уносит</p></body></html>";
  ReadResult r;
  auto texts = bukvoplet::input::TextsOfBytes(nested, {}, &r);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].utf8, "Река\n\nУносит\n");
  const std::string verse = "Река времён в своём стремленьи\n";
  std::string pre;
  while (pre.size() < (12u << 20)) pre += verse;
  texts = bukvoplet::input::TextsOfBytes("<html><pre>" + pre + "</pre><p>Конец</p></html>", {}, &r);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].utf8, pre + "\nКонец\n");

  // A NUL in its first bytes makes a page binary, as it makes a plain text;
  // one further on is U+FFFD, and the page goes on after it.
  texts = bukvoplet::input::TextsOfBytes(std::string("<html><p>Ре\0ка</p></html>"sv), {}, &r);
  EXPECT_EQ(r.outcome, Outcome::Binary);
  EXPECT_TRUE(texts.empty());
  std::string far = "<html>";
  while (far.size() < (70u << 10)) far += "<p>Строка</p>";
  texts = bukvoplet::input::TextsOfBytes(far + std::string("<p>Ре\0ка</p><p>Уносит</p></html>"sv),
                                         {}, &r);
  EXPECT_EQ(r.outcome, Outcome::Read);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].utf8.ends_with("Строка\n\nРе\uFFFDка\n\nУносит\n"));
}

TEST(Read, FictionBookLinesAndBlankLinesBetweenItsParts) {
  ReadResult r;
  const auto texts = bukvoplet::input::TextsOfFile(Book("derzhavin.fb2"), {}, &r);
  EXPECT_EQ(r.outcome, Outcome::Read) << r.error;
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].info.format, "fb2");
  EXPECT_EQ(texts[0].info.name, "");
  EXPECT_EQ(texts[0].utf8,
            "Гаврила Державин\n"
            "Стихотворения\n"
            "\n"
            "\n"
            "Река времён\n"
            "\n"
            "\n"
            "Последнее\n"
            "1816\n"
            "\n"
            "Река времён в своём стремленьи\n"
            "Уносит все дела людей\n"
            "И топит в пропасти забвенья\n"
            "Народы, царства и царей.\n"
            "\n"
            "А если что и остаётся\n"
            "Чрез звуки лиры и трубы,\n"
            "То вечности жерлом пожрётся\n"
            "И общей не уйдёт судьбы.\n"
            "\n"
            "Конец.\n");
}

TEST(Read, AFictionBookCutShortIsReadAsFarAsItGoesAndNamedAsFailed) {
  // The parser recovers from a book cut short without a word; the book is
  // read, but not as whole. What comes after its end (a comment, even one
  // cut short, the NULs of a padded download, a stray byte) is no cut.
  const std::string whole = Whole(Book("derzhavin.fb2"));
  const std::size_t verse = whole.find("\xd3\xed\xee\xf1\xe8\xf2");  // "Уносит"
  ASSERT_NE(verse, std::string::npos);
  struct Case {
    const char* name;
    std::string bytes;
    bool cut;
  };
  const Case cases[] = {
      {"cut in its second line", whole.substr(0, verse + 6), true},
      {"cut in the root's end tag", whole.substr(0, whole.rfind("Book>")), true},
      {"whole", whole, false},
      {"a comment and an instruction after it", whole + "<!-- end -->\n<?done?>\n\n", false},
      {"cut in a comment after it", whole + "<!-- the e", false},
      {"NULs after it", whole + std::string(100, '\0'), false},
      {"a stray byte after it", whole + "x", false},
  };
  for (const Case& c : cases) {
    ReadResult r;
    const auto texts = bukvoplet::input::TextsOfBytes(c.bytes, {}, &r);
    ASSERT_EQ(texts.size(), 1u) << c.name;
    EXPECT_NE(texts[0].utf8.find("Река времён в своём стремленьи\nУносит"), std::string::npos)
        << c.name;
    if (!c.cut) {
      EXPECT_EQ(r.outcome, Outcome::Read) << c.name << ": " << r.error;
      continue;
    }
    EXPECT_EQ(r.outcome, Outcome::Failed) << c.name;
    EXPECT_EQ(r.error, "FictionBook cut short: its <FictionBook> never ends") << c.name;
  }
}

TEST(Read, ABookInAnEncodingItsParserDoesNotKnowIsStillText) {
  // "windows'1251" names no encoding libxml2 knows; the bytes are
  // Windows-1251 all the same ("Река времён").
  const std::string fb2 =
      "<?xml version=\"1.0\" encoding=\"windows'1251\"?>\n<FictionBook><body><p>"
      "\xd0\xe5\xea\xe0 \xe2\xf0\xe5\xec\xb8\xed</p></body></FictionBook>\n";
  const auto texts = bukvoplet::input::TextsOfBytes(fb2, {});
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].utf8, "Река времён\n");
}

TEST(Read, AZipThatIsNoBookIsReadFileByFile) {
  ReadResult r;
  const auto texts = bukvoplet::input::TextsOfFile(Book("poems.zip"), {}, &r);
  EXPECT_EQ(r.outcome, Outcome::Read) << r.error;
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].info.name, "carroll.txt");
  EXPECT_EQ(texts[0].utf8, testing_support::ReadPoem("carroll-a-boat-beneath-a-sunny-sky.txt"));
  EXPECT_EQ(texts[1].info.name, "ru/derzhavin.fb2");
  EXPECT_EQ(texts[1].info.format, "fb2");
}

TEST(Read, FailuresSayWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const std::string whole = Whole(Book("carroll.txt.gz"));
  const Case cases[] = {
      {"cut gzip", whole.substr(0, whole.size() / 2), "gzip: "},
      {"epub without its package", Whole(Book("no-package.epub")),
       "EPUB without its package file OEBPS/content.opf"},
  };
  for (const Case& c : cases) {
    ReadResult r;
    bukvoplet::input::TextsOfBytes(c.bytes, {}, &r);
    EXPECT_EQ(r.outcome, Outcome::Failed) << c.name;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
  }
  ReadResult missing;
  bukvoplet::input::TextsOfFile("/nonexistent/poem.txt", {}, &missing);
  EXPECT_EQ(missing.outcome, Outcome::Failed);
  EXPECT_EQ(missing.error, "No such file or directory");
}

}  // namespace
