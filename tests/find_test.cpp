// SPDX-License-Identifier: MIT
// The finder's language models and its scoring, on small texts, with the
// models built from the real dictionaries.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bukvoplet/acrostic.h"
#include "bukvoplet/find.h"
#include "bukvoplet/find_build.h"
#include "poems.h"

namespace {

using bukvoplet::find::Direction;
using bukvoplet::find::Found;
using bukvoplet::find::Language;
using bukvoplet::find::Scanner;

std::string ReadModel(const std::string& name) {
  std::ifstream in(std::string(BUKVOPLET_FIND_DATA) + "/" + name + ".bin", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The models, loaded once for all tests. Kept in std::string, whose buffer
// is aligned for the header.
const Language& Model(const std::string& name) {
  static std::string ru_bytes = ReadModel("ru"), en_bytes = ReadModel("en");
  static std::unique_ptr<Language> ru = Language::FromBytes(ru_bytes, nullptr);
  static std::unique_ptr<Language> en = Language::FromBytes(en_bytes, nullptr);
  const auto& l = name == "ru" ? ru : en;
  if (!l) throw std::runtime_error("no model " + name);
  return *l;
}

std::vector<Found> Scan(const std::string& text, const std::string& lang,
                        Direction direction = Direction::First) {
  std::vector<Found> found;
  Scanner scanner(Model(lang), direction, [&](Found&& f) { found.push_back(std::move(f)); });
  for (const auto& l : bukvoplet::ReadLineLetters(text))
    scanner.Add(l.line, direction == Direction::First ? l.first : l.last,
                {l.marked, l.letters, l.blank_before, l.indent});
  scanner.Finish();
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.score > b.score; });
  return found;
}

// The same down the first letters as the search reads a text: with the
// lines' rhymes, which TextScanner tells.
std::vector<Found> ScanAsRead(const std::string& text, const std::string& lang) {
  std::vector<Found> found;
  bukvoplet::find::TextScanner scanner(
      {&Model(lang)}, [&](Found&& f) { found.push_back(std::move(f)); }, {}, {Direction::First});
  for (const auto& l : bukvoplet::ReadLineLetters(text)) scanner.Add(bukvoplet::find::LineOf(l));
  scanner.Finish();
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.score > b.score; });
  return found;
}

// The characters of a UTF-8 string, one code point each.
std::vector<std::string> CodePoints(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    utf8proc_int32_t c;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                    static_cast<utf8proc_ssize_t>(s.size() - i), &c);
    const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 1;
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

std::vector<unsigned> Spell(const Language& l, const std::string& word) {
  std::vector<unsigned> out;
  for (const auto& letter : CodePoints(word)) out.push_back(l.LetterOf(letter));
  return out;
}

float Cost(const Language& l, const std::string& word) {
  std::vector<std::uint8_t> letters;
  for (unsigned c : Spell(l, word)) letters.push_back(static_cast<std::uint8_t>(c));
  return l.WordCost(letters);
}

// Brusov's sonnet to Nikolai Berner: НИКОЛАЮ БЕРНЕРУ down the first letters.
const std::string kBerner = testing_support::ReadPoem("bryusov-berneru.txt");

// Prose in which every line is a sentence and starts with a capital.
const char kProse[] =
    "Утром мы вышли из дома рано.\n"
    "Дорога шла вдоль реки к мельнице.\n"
    "Там нас ждал старый мельник с сыном.\n"
    "Он показал нам жернова и колесо.\n"
    "Вода шумела под досками моста.\n"
    "Потом мы пили чай на крыльце.\n"
    "Сын мельника принёс свежий хлеб.\n"
    "Мы говорили о погоде и урожае.\n"
    "К обеду пошёл дождь, и мы остались.\n"
    "Вечером небо очистилось.\n"
    "Домой вернулись уже в темноте.\n"
    "На столе горела лампа.\n"
    "Мать спросила, где мы были.\n"
    "Отец читал газету у окна.\n"
    "Кошка спала на тёплой печи.\n"
    "Завтра снова пойдём к реке.\n";

// A poem whose last letters spell ВЕРХОВСКОМУ ВИВАТ (A. Alving, 1929).
const char kVivat[] =
    "Юлою жизнь юлит в чаду своих повторов.\n"
    "Рассеянно бредя, ты проглядел ее;\n"
    "И слушал тишину, и слушал в поле вечер,\n"
    "Юдоль тоски земной переплавляя в стих,\n"
    "Не требуя наград, шагая неустанно – ,\n"
    "И в тридцати годах спокойных чистых слов\n"
    "Каким зерном нагруз твой полновесный колос!\n"
    "Ах: что нам пожелать поэту в этот срок?\n"
    "Немного радости да отдыха немного...\n"
    "Да чтобы Муза та, которой он ведом,\n"
    "Ревниво сторожа его скупую славу,\n"
    "Опередив других, не уступая прав,\n"
    "Верна, как и всегда, к нему стремила длани\n"
    "И, скромный юбилей приветствием почтив,\n"
    "Чтоб с нами здесь она, ликуя, возгласила:\n"
    "Ура! – Верховскому, – ура! ура! виват!\n";

// The first letter of each word of the prose, in turn: initials as running
// text has them, for lines made up around a hidden name.
std::vector<std::string> ProseInitials() {
  std::vector<std::string> initials;
  std::istringstream prose(kProse);
  for (std::string word; prose >> word;) initials.push_back(CodePoints(word)[0]);
  return initials;
}

TEST(FindLanguage, ReadsLettersAsTheDictionaryDoes) {
  const Language& ru = Model("ru");
  const Language& en = Model("en");
  EXPECT_EQ(ru.Name(), "ru");
  EXPECT_EQ(en.Name(), "en");
  EXPECT_EQ(en.Letters(), 26u);
  // Case and marks do not matter: Ё is Е, Й is И, as the dictionary spells them.
  EXPECT_EQ(ru.LetterOf("Ё"), ru.LetterOf("е"));
  EXPECT_EQ(ru.LetterOf("Й"), ru.LetterOf("и"));
  EXPECT_EQ(ru.LetterOf("е\xCC\x88"), ru.LetterOf("е"));  // е + combining diaeresis
  EXPECT_EQ(en.LetterOf("É"), en.LetterOf("e"));
  EXPECT_GE(ru.LetterOf("я"), 0);
  // Letters of other alphabets, and what is not a letter, are none of its.
  EXPECT_EQ(ru.LetterOf("q"), -1);
  EXPECT_EQ(en.LetterOf("ж"), -1);
  EXPECT_EQ(en.LetterOf("7"), -1);
  EXPECT_EQ(en.LetterOf(""), -1);
  EXPECT_EQ(en.LetterOf("\xFF"), -1);
}

TEST(FindLanguage, KnowsTheDictionaryFormsAndRanksCommonWordsFirst) {
  const Language& ru = Model("ru");
  const Language& en = Model("en");
  // Forms that only the affix rules make (reflexive past, plural cases).
  for (const char* w : {"николаю", "анна", "забвения", "остаётся", "удивлялся", "царей", "и"})
    EXPECT_TRUE(std::isfinite(Cost(ru, w))) << w;
  for (const char* w : {"alice", "elizabeth", "dreaming", "rewrites", "the"})
    EXPECT_TRUE(std::isfinite(Cost(en, w))) << w;
  // Not words: letter salad, a name the dictionary lacks, an abbreviation.
  for (const char* w : {"ьъы", "ахматова"}) EXPECT_FALSE(std::isfinite(Cost(ru, w))) << w;
  for (const char* w : {"qzxv", "liddell"}) EXPECT_FALSE(std::isfinite(Cost(en, w))) << w;
  // The text's frequent words cost less than its rare ones.
  EXPECT_LT(Cost(ru, "и"), Cost(ru, "николаю"));
  EXPECT_LT(Cost(en, "the"), Cost(en, "elizabeth"));
}

TEST(FindLanguage, RefusesDamagedData) {
  const std::string good = ReadModel("en");
  std::string error;
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases = {{"empty", ""},
                             {"truncated", good.substr(0, good.size() - 8)},
                             {"header only", good.substr(0, sizeof(bukvoplet::find::FileHeader))}};
  std::string bad_magic = good;
  bad_magic[0] = 'X';
  cases.push_back({"bad magic", bad_magic});
  // A child index pointing past the trie.
  std::string bad_child = good;
  auto* h = reinterpret_cast<bukvoplet::find::FileHeader*>(bad_child.data());
  auto* child = reinterpret_cast<std::uint32_t*>(bad_child.data() + h->child_offset);
  child[0] = h->nodes;
  cases.push_back({"child outside", bad_child});
  for (const Case& c : cases) {
    std::string copy = c.bytes;  // own buffer, aligned
    EXPECT_EQ(Language::FromBytes(copy, &error), nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    error.clear();
  }
  std::string copy = good;
  EXPECT_NE(Language::FromBytes(copy, &error), nullptr);
}

TEST(FindScore, AHiddenNameIsFoundWithItsExactLines) {
  // Lines without letters, blank lines and prose before and after the poem.
  const std::string text =
      std::string("Пролог.\n\n---\n12345\n") + kProse + "\n" + kBerner + "\n" + "Конец.\n";
  const auto found = Scan(text, "ru");
  ASSERT_FALSE(found.empty());
  const Found& best = found.front();
  const std::uint64_t first = 4 + 16 + 1 + 1;  // the poem's first line
  EXPECT_EQ(best.first_line, first);
  EXPECT_EQ(best.last_line, first + 13);
  EXPECT_EQ(best.direction, Direction::First);
  EXPECT_EQ(best.letters, "НИКОЛАЮБЕРНЕРУ");
  EXPECT_EQ(best.words, "николаю бернеру");
  // The overlapping shorter runs (НИКОЛАЮ, ...) are merged into it.
  for (std::size_t i = 1; i < found.size(); ++i)
    EXPECT_TRUE(found[i].last_line < best.first_line || found[i].first_line > best.last_line)
        << found[i].letters;
}

TEST(FindScore, CapitalisedProseDoesNotOutrankTheName) {
  // The same prose three times over, then the poem.
  const std::string prose = std::string(kProse) + "\n" + kProse + "\n" + kProse;
  const std::string text = prose + "\n" + kBerner;
  const auto found = Scan(text, "ru");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().letters, "НИКОЛАЮБЕРНЕРУ");
  // Whatever the prose's initials spell scores well below it.
  for (std::size_t i = 1; i < found.size(); ++i)
    EXPECT_LT(found[i].score, found.front().score / 2) << found[i].letters;
}

TEST(FindScore, QuotationsSignedByOneAuthorSpellNothing) {
  // Sayings, each signed on the line below it by the same author: every
  // other line starts with Е, and the sayings' initials between them read
  // ВЕШЕВЕНЕКЕНЕРОСАРЕМЕ, which a letter model takes for words unless it
  // sees that the lines alternate.
  std::string text;
  for (const char* saying : {"Вот", "Шаг", "Вот", "Нашёл", "Кто", "Не", "Раз", "Сон", "Рад", "Мир"})
    text += std::string(saying) + " сказано.\n\t\t-- Евгений Кащеев\n%\n";
  const auto found = Scan(text + "\n" + kBerner, "ru");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().letters, "НИКОЛАЮБЕРНЕРУ");
  for (std::size_t i = 1; i < found.size(); ++i)
    EXPECT_LT(found[i].score, found.front().score / 2) << found[i].letters;
}

TEST(FindScore, SignaturesAreNoLinesOfAPoem) {
  // Sayings, each signed on the line below, as in a fortune file but for
  // a blank line after each, not a separator (which no run crosses); at
  // the end the sayings' and the signatures' initials together read
  // НИКОЛАЮ БЕРНЕРУ. Lines like these, as long as each other and with the
  // names not set off by a dash, could be a poem's in stanzas of two
  // lines; with the dash they are signatures, and score less.
  std::vector<std::string> initials = ProseInitials();
  const auto name = CodePoints("НИКОЛАЮБЕРНЕРУ");
  initials.insert(initials.end(), name.begin(), name.end());
  auto records = [&](const std::string& sign) {
    std::string text;
    for (std::size_t i = 0; i + 1 < initials.size(); i += 2)
      text += initials[i] + "ыло сказано.\n" + sign + initials[i + 1] + "ойлов Петрович\n\n";
    return Scan(text, "ru");
  };
  const auto plain = records("");
  const auto signed_ = records("\t\t-- ");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain.front().letters, "НИКОЛАЮБЕРНЕРУ");
  const double best_signed = signed_.empty() ? 0.0 : signed_.front().score;
  EXPECT_LT(best_signed, plain.front().score - 5);
}

TEST(FindScore, LinesOfAPoemAreAlikeInLength) {
  // In ragged text (a short line, a long one), НИКОЛАЮ БЕРНЕРУ down lines as
  // long as each other, as a poem's are, and down lines as ragged as the
  // text around.
  std::vector<std::string> initials = ProseInitials();
  const std::string short_line = "ыло.\n",
                    long_line = "ыло сказано и забыто навсегда всеми людьми.\n";
  std::string ragged;
  for (std::size_t i = 0; i < initials.size(); ++i)
    ragged += initials[i] + (i % 2 ? long_line : short_line);
  const auto name = CodePoints("НИКОЛАЮБЕРНЕРУ");
  std::string alike = ragged, unlike = ragged;
  for (std::size_t i = 0; i < name.size(); ++i) {
    alike += name[i] + "ыло сказано и забыто.\n";
    unlike += name[i] + (i % 2 ? long_line : short_line);
  }
  const auto poem = Scan(alike + "Конец", "ru");
  const auto not_poem = Scan(unlike + "Конец", "ru");
  ASSERT_FALSE(poem.empty());
  EXPECT_EQ(poem.front().letters, "НИКОЛАЮБЕРНЕРУ");
  const double best_unlike = not_poem.empty() ? 0.0 : not_poem.front().score;
  EXPECT_LT(best_unlike, poem.front().score - 5);
}

TEST(FindScore, TwoPoemsCloseTogetherAreTwoPlaces) {
  // Signed sayings, the sonnet, sayings all signed by one author, then
  // АННЕ down four lines. A run from the sonnet through the sayings to АННЕ
  // scores less than the sonnet and used to hide АННЕ: it is a place of
  // its own.
  std::vector<std::string> initials = ProseInitials();
  auto sayings = [&](std::size_t count, const std::string& author) {
    std::string out;
    for (std::size_t i = 0; i + 1 < count; i += 2)
      out += initials[i] + "ыло сказано.\n\t\t-- " +
             (author.empty() ? initials[i + 1] + "ойлов" : author) + "\n%\n";
    return out;
  };
  std::string text = sayings(initials.size(), "") + kBerner + "%\n" + sayings(16, "Евгений Кащеев");
  const std::uint64_t anne =
      static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (const auto& letter : CodePoints("АННЕ")) text += letter + "ад тихий сад в ночи\n";
  const auto found = Scan(text, "ru");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().letters, "НИКОЛАЮБЕРНЕРУ");
  const auto it =
      std::find_if(found.begin(), found.end(), [](const Found& f) { return f.letters == "АННЕ"; });
  ASSERT_NE(it, found.end());
  EXPECT_EQ(it->first_line, anne);
  EXPECT_EQ(it->last_line, anne + 3);
}

TEST(FindScore, OneLineRecordsSpellNothing) {
  // A file of one-line sayings, each between separators, as fortune files
  // are: their initials spell ПРЕДСТАВЛЕНИЕ, a long word of the dictionary,
  // but no poem runs over a break at every line.
  std::string text;
  for (int round = 0; round < 6; ++round)
    for (const char* word :
         {"Съешь", "Же", "Ещё", "Этих", "Мягких", "Французских", "Булок", "Да", "Выпей", "Чаю"})
      text += std::string(word) + " сказано и забыто.\n%\n";
  for (const auto& letter : CodePoints("ПРЕДСТАВЛЕНИЕ"))
    text += letter + "ыло сказано и забыто.\n%\n";
  const auto found = Scan(text + kBerner, "ru");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().letters, "НИКОЛАЮБЕРНЕРУ");
  for (std::size_t i = 1; i < found.size(); ++i)
    EXPECT_LT(found[i].score, found.front().score / 2) << found[i].letters;
  // Stanzas are breaks too, but now and then: a poem in stanzas of four
  // lines is still found whole.
  std::string stanzas;
  const auto lines = CodePoints("НИКОЛАЮБЕРНЕРУ");
  for (std::size_t i = 0; i < lines.size(); ++i)
    stanzas += (i > 0 && i % 4 == 0 ? "\n" : "") + lines[i] + "ад тихий сад\n";
  const auto poem = Scan(text + "\n" + stanzas, "ru");
  ASSERT_FALSE(poem.empty());
  EXPECT_EQ(poem.front().letters, "НИКОЛАЮБЕРНЕРУ");
}

TEST(FindScore, LongWordsAndWholeNamesBeatShortOnes) {
  auto score = [&](const std::string& initials) {
    std::string text;
    for (const auto& letter : CodePoints(initials)) text += letter + "аша\n";
    const auto found = Scan(text, "ru");
    return found.empty() ? 0.0 : found.front().score;
  };
  // A long word over a short one of the same letters' kind.
  EXPECT_GT(score("ВОСКРЕСЕНЬЕ"), score("ВОТ"));
  // A whole name over its first half.
  EXPECT_GT(score("НИКОЛАЮБЕРНЕРУ"), score("НИКОЛАЮ"));
  EXPECT_GT(score("АННААХМАТОВА"), score("АННА"));
  // A name the dictionary lacks still scores, by its letters.
  EXPECT_GT(score("АХМАТОВА"), 0.0);
  // Surnames the dictionary lacks, in the cases of a dedication, come out
  // whole, as one word.
  // Some break the rules of the language's letters ("зм", "шц").
  for (const std::string name :
       {"АХМАТОВОЙ", "ГУМИЛЕВУ", "КАРДОВСКОЙ", "ЖУКОВОЙ", "КУЗМИНУ", "ЛИВШИЦ"}) {
    std::string text;
    for (const auto& letter : CodePoints(name)) text += letter + "аша\n";
    const auto found = Scan(text, "ru");
    ASSERT_FALSE(found.empty()) << name;
    EXPECT_EQ(found.front().letters, name);
    EXPECT_EQ(found.front().words.find(' '), std::string::npos) << found.front().words;
  }
}

TEST(FindScore, ReadsTheLastLettersToo) {
  const auto found = Scan(kVivat, "ru", Direction::Last);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().direction, Direction::Last);
  EXPECT_EQ(found.front().letters, "верховскомувиват");
  EXPECT_EQ(found.front().first_line, 1u);
  EXPECT_EQ(found.front().last_line, 16u);
  EXPECT_EQ(found.front().words.substr(0, found.front().words.find(' ')), "верховскому");
}

TEST(FindScore, ForeignLettersEndARun) {
  // Latin letters among Cyrillic ones: no word spans them.
  std::string text;
  for (const char* l : {"Н", "И", "К", "О", "Q", "Л", "А", "Ю"}) text += std::string(l) + "ет\n";
  for (const Found& f : Scan(text, "ru"))
    EXPECT_TRUE(f.last_line < 5 || f.first_line > 5) << f.letters;
}

TEST(FindScore, SmallModelBuiltFromADictionary) {
  // The builder expands affixes and learns letters from the text it is given.
  const char dic[] = "3\nкот/A\nдом/A\nАнна\n";
  const char aff[] = "SET UTF-8\nSFX A Y 2\nSFX A 0 а .\nSFX A 0 ом .\n";
  const std::string text = "кот дом кота дома котом домом анна анна кот дом";
  bukvoplet::find::BuildStats stats;
  std::string model = bukvoplet::find::BuildModel("xx", dic, aff, {text}, &stats);
  std::string error;
  auto l = Language::FromBytes(model, &error);
  ASSERT_NE(l, nullptr) << error;
  EXPECT_EQ(stats.forms, 7u);
  EXPECT_EQ(l->Name(), "xx");
  EXPECT_TRUE(std::isfinite(Cost(*l, "котом")));
  EXPECT_TRUE(std::isfinite(Cost(*l, "анна")));
  EXPECT_FALSE(std::isfinite(Cost(*l, "котам")));
  EXPECT_THROW(bukvoplet::find::BuildModel("xx", dic, aff, {"123"}), std::runtime_error);
}

TEST(FindScore, OverlappingRunsAreOnePlace) {
  // "КОТ" is a run of its own; a longer run from the same line, read as
  // КОТ + ЕДОМО, ends later. They are one place, reported once, however the
  // runs came one after the other.
  const char dic[] = "4\nкот/A\nдом/A\nанна\nрека\n";
  const char aff[] = "SET UTF-8\nSFX A Y 2\nSFX A 0 а .\nSFX A 0 ом .\n";
  const std::string text =
      "Съешь же ещё этих мягких французских булок, да выпей чаю. "
      "Кот дом кота дома анна река";
  const std::string model = bukvoplet::find::BuildModel("xx", dic, aff, {text});
  const auto language = Language::FromBytes(model, nullptr);
  ASSERT_NE(language, nullptr);
  std::vector<Found> found;
  Scanner scanner(*language, Direction::First, [&](Found&& f) { found.push_back(std::move(f)); });
  const char* lines[] = {"Кот?", "Она.", "Т", "ель", "— Дом", "Ох", "Мир", "Ох"};
  std::uint64_t number = 0;
  for (const char* line : lines) {
    ++number;
    for (const auto& l : bukvoplet::ReadLineLetters(line)) scanner.Add(number, l.first);
  }
  scanner.Finish();
  ASSERT_FALSE(found.empty());
  for (std::size_t i = 1; i < found.size(); ++i)
    EXPECT_GT(found[i].first_line, found[i - 1].last_line)
        << found[i - 1].letters << " and " << found[i].letters;
  EXPECT_EQ(found.front().first_line, 1u);
}

}  // namespace

namespace {

// Lines of Debian's fortune files of a language: real text, sayings and
// verse and dialogue, never seen when the models are built. The "%" lines
// between their records are read as blank lines: a separator parts two
// pieces, and among lines in random order the separators would cut the
// text into pieces of two or three lines, which is not how text runs.
std::vector<std::string> FortuneLines(const std::string& lang) {
  const std::string folder = std::string("/usr/share/games/fortunes") + (lang == "ru" ? "/ru" : "");
  std::vector<std::string> lines;
  for (const char* name : {"art", "education", "food", "humorists", "love", "literature", "science",
                           "work", "wealth", "friendship", "life", "knowledge"}) {
    std::ifstream in(folder + "/" + name);
    for (std::string line; std::getline(in, line);) lines.push_back(line == "%" ? "" : line);
  }
  return lines;
}

}  // namespace

TEST(FindExpect, ChanceListsSomethingInAboutOneTextOfTwenty) {
  // Texts without an acrostic: 2,000 lines of real text drawn at random
  // and in random order, so that no line follows another for a reason.
  // Each is searched both ways; its best place has an expect of 0.05 or
  // less (chance gives one so good less than once in 20 such texts) in
  // about 5 % of them, if expect is what it says.
  for (const std::string lang : {"ru", "en"}) {
    const std::vector<std::string> lines = FortuneLines(lang);
    ASSERT_GT(lines.size(), 5000u) << "fortunes (scripts/install-deps installs them)";
    std::mt19937_64 random(20261215);
    constexpr int kTexts = 200;
    constexpr std::size_t kLines = 2000;
    int listing = 0;
    for (int t = 0; t < kTexts; ++t) {
      std::string text;
      for (std::size_t i = 0; i < kLines; ++i) text += lines[random() % lines.size()] + "\n";
      double best = 1e300;
      for (Direction d : {Direction::First, Direction::Last})
        for (const Found& f : Scan(text, lang, d)) best = std::min(best, f.expect_per_line);
      listing += best * kLines * 2 <= 0.05;
    }
    // 10 of 200 expected; 4 to 20 holds a rate of 2 % to 10 %.
    EXPECT_GE(listing, 4) << lang;
    EXPECT_LE(listing, 20) << lang;
  }
}

TEST(FindExpect, RealAcrosticsAreFarBeyondChance) {
  // Brusov's sonnet in a book's worth of lines (100,000): chance would give
  // a place as good far less than once. The expect of a place falls as its
  // score rises, and the last letters have a chance of their own.
  const auto found = Scan(kBerner, "ru");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().letters, "НИКОЛАЮБЕРНЕРУ");
  EXPECT_LT(found.front().expect_per_line * 100000 * 2, 0.001);
  const Language& ru = Model("ru");
  for (Direction d : {Direction::First, Direction::Last}) {
    EXPECT_GT(ru.ChancePerLine(d, 14, 10, 0), ru.ChancePerLine(d, 14, 20, 0));
    EXPECT_LT(ru.ChancePerLine(d, 14, 40, 0), 1e-9);
  }
  EXPECT_NE(ru.ChancePerLine(Direction::First, 14, 15, 0),
            ru.ChancePerLine(Direction::Last, 14, 15, 0));
}

TEST(FindExpect, LettersScoreIsTheLettersAlone) {
  // The same letters down lines of another shape (two of them starting in
  // lowercase, as no line of an acrostic would) score otherwise, but their
  // letters' score, of the same words, is the same: what the lines' shape
  // and edges give is left out of it. It is the place's score less all
  // that: well under it here, where the sonnet stands as a poem among prose.
  const std::string text = std::string(kProse) + "\n" + kBerner;
  std::string reshaped = std::string(kProse) + "\n";
  std::istringstream lines(kBerner);
  int k = 0;
  for (std::string line; std::getline(lines, line); ++k) {
    if (k == 3 || k == 9) {
      utf8proc_int32_t c;
      const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(line.data()),
                                      static_cast<utf8proc_ssize_t>(line.size()), &c);
      utf8proc_uint8_t lower[4];
      const auto m = utf8proc_encode_char(utf8proc_tolower(c), lower);
      line = std::string(reinterpret_cast<const char*>(lower), static_cast<std::size_t>(m)) +
             line.substr(static_cast<std::size_t>(n));
    }
    reshaped += line + "\n";
  }
  const auto as_is = Scan(text, "ru"), other = Scan(reshaped, "ru");
  ASSERT_FALSE(as_is.empty());
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(as_is.front().words, "николаю бернеру");
  EXPECT_EQ(other.front().words, "николаю бернеру");
  EXPECT_GT(as_is.front().score - other.front().score, 4.0);
  EXPECT_NEAR(as_is.front().letters_score, other.front().letters_score, 1e-9);
  EXPECT_LT(as_is.front().letters_score, as_is.front().score - 5);
  EXPECT_GT(as_is.front().letters_score, 10);
}

TEST(FindScore, RunsHoldAtMostMaxLetters) {
  // With ScanOptions::max_letters, no place is longer (the sonnet gives
  // places of four letters at most, "николаю" none), and without it the
  // sonnet is one place of fourteen. Every one of the sonnet's 384 letters
  // down as many lines, each line its letter as a capital and the rest of
  // one of the sonnet's lines in turn, gives no place of more than 200, the
  // most a run holds (a run once took in the whole of the word it reached
  // its 200th letter in).
  std::vector<std::string> rests;
  std::istringstream lines(kBerner);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) rests.push_back(line.substr(CodePoints(line)[0].size()));
  std::string spelled;
  std::size_t letters = 0;
  for (const std::string& c : CodePoints(kBerner)) {
    utf8proc_int32_t cp = 0;
    utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(c.data()),
                     static_cast<utf8proc_ssize_t>(c.size()), &cp);
    const utf8proc_category_t category = utf8proc_category(cp);
    if (category < UTF8PROC_CATEGORY_LU || category > UTF8PROC_CATEGORY_LO) continue;
    utf8proc_uint8_t capital[4];
    const auto n = utf8proc_encode_char(utf8proc_toupper(cp), capital);
    spelled.append(reinterpret_cast<const char*>(capital), static_cast<std::size_t>(n));
    spelled += rests[letters++ % rests.size()] + "\n";
  }
  struct Case {
    const std::string& text;
    std::size_t max_letters;
    std::size_t longest;
    bool exact;  // the longest place is that long, not only at most
  };
  for (const Case& c : {Case{kBerner, 4, 4, false}, Case{kBerner, 7, 7, false},
                        Case{kBerner, 0, 14, true}, Case{spelled, 0, 200, false}}) {
    bukvoplet::find::ScanOptions options;
    options.max_letters = c.max_letters;
    options.min_score = 0;
    std::vector<Found> found;
    Scanner scanner(
        Model("ru"), Direction::First, [&](Found&& f) { found.push_back(std::move(f)); }, options);
    for (const auto& l : bukvoplet::ReadLineLetters(c.text))
      scanner.Add(l.line, l.first, {l.marked, l.letters, l.blank_before, l.indent});
    scanner.Finish();
    ASSERT_FALSE(found.empty()) << c.max_letters;
    std::size_t longest = 0;
    for (const Found& f : found) longest = std::max(longest, CodePoints(f.letters).size());
    if (c.exact)
      EXPECT_EQ(longest, c.longest);
    else
      EXPECT_LE(longest, c.longest) << c.max_letters;
  }
}

TEST(FindExpect, LongRunsAreAsRareAsInMadeUpVerse) {
  // On made-up verse that the model was not measured on (another seed),
  // the long runs (five letters or more) scoring at least s are as many as
  // the model's rate for them says (its share, 87 %, of the expect it
  // gives), at a score chance reaches about 100 times in these lines and
  // at one it reaches about 10 times.
  constexpr std::uint64_t kLines = 4'000'000;
  for (const std::string lang : {"ru", "en"})
    for (Direction d : {Direction::First, Direction::Last}) {
      const Language& language = Model(lang);
      const bukvoplet::find::ChanceSample sample =
          bukvoplet::find::SampleVerse(language, d, kLines, 20270103, 4.0);
      ASSERT_EQ(sample.scores.size(), sample.letters.size());
      const double lines = static_cast<double>(sample.lines);
      const std::string where = lang + (d == Direction::First ? " first" : " last");
      for (const double want : {100.0, 10.0}) {
        double s = 4;
        while (language.ChancePerLine(d, 14, s, 0) * 0.867 * lines > want) s += 0.05;
        std::size_t long_places = 0;
        for (std::size_t i = 0; i < sample.scores.size(); ++i)
          long_places += sample.scores[i] >= s && sample.letters[i] > 4;
        EXPECT_GT(static_cast<double>(long_places), want / 2.5) << where << " at " << s;
        EXPECT_LT(static_cast<double>(long_places), want * 2.5) << where << " at " << s;
      }
    }
}

TEST(FindExpect, ShortRunsAreJudgedByTheirLetters) {
  // A run of three or four letters is as rare as its letters' reading:
  // whatever its lines' shape, chance gives as many short places whose
  // letters read so well as the model says. Here the scanner reads letters
  // drawn by chance (each line's from the letters that start, or end,
  // words of the language), a million lines in blocks of eight; the short
  // places whose letters score at least x are about as many as the model's
  // rate for them (its 13 % share of the expect it gives) says, where it
  // says 60 and where it says 8. Shape counts for nothing in this: the
  // lines alternate capitals and, every other block, lengths.
  constexpr std::uint64_t kLines = 1'000'000;
  for (const std::string lang : {"ru", "en"})
    for (Direction d : {Direction::First, Direction::Last}) {
      const Language& language = Model(lang);
      std::vector<double> weights;
      for (unsigned c = 0; c < language.Letters(); ++c)
        weights.push_back(
            std::exp(d == Direction::First ? language.ChanceFirst(c) : language.ChanceLast(c)));
      std::discrete_distribution<unsigned> letter(weights.begin(), weights.end());
      std::mt19937_64 random(20270103);
      std::vector<double> short_letters;
      bukvoplet::find::ScanOptions options;
      options.min_score = -100;
      Scanner scanner(
          language, d,
          [&](Found&& f) {
            std::size_t n = 0;
            for (char c : f.letters) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            if (n <= 4) short_letters.push_back(f.letters_score);
          },
          options);
      std::uint64_t line = 0;
      for (std::uint64_t i = 0; i < kLines; ++i) {
        const char32_t c = language.CodePoint(static_cast<int>(letter(random)));
        std::string bytes;
        const char32_t written = i % 2 == 0 && c >= U'a' ? c - 32 : c;  // а-я and a-z
        if (written < 0x80) {
          bytes += static_cast<char>(written);
        } else {
          bytes += static_cast<char>(0xC0 | (written >> 6));
          bytes += static_cast<char>(0x80 | (written & 0x3F));
        }
        const bool ragged = (i / 8) % 2 == 1;
        scanner.Add(++line, bytes, {false, ragged && i % 2 ? 60u : 30u, true});
        if (i % 8 == 7) ++line;
      }
      scanner.Finish();
      const std::string where = lang + (d == Direction::First ? " first" : " last");
      for (const double want : {60.0, 8.0}) {
        double x = 0;
        while (language.ChancePerLine(d, 3, 0, x) * 0.133 * static_cast<double>(kLines) > want)
          x += 0.05;
        const auto found = std::count_if(short_letters.begin(), short_letters.end(),
                                         [x](double l) { return l >= x; });
        EXPECT_GT(static_cast<double>(found), want / 3) << where << " at " << x;
        EXPECT_LT(static_cast<double>(found), want * 2) << where << " at " << x;
      }
    }
}

TEST(FindScore, NoPlaceIsShorterThanThreeLetters) {
  // "и" and "во" are words, and a heading between blank lines once was a
  // place of one letter.
  const std::string text = "Пролог.\n\nИ\n\nВот.\nОх.\n\nКонец.\n";
  for (Direction d : {Direction::First, Direction::Last})
    for (const Found& f : Scan(text + kProse, "ru", d))
      EXPECT_GE(f.letters.size(), 3u * 2) << f.letters;  // Cyrillic: two bytes a letter
}

#include <malloc.h>

TEST(FindMemory, LettersPiledHighWithMarksAreHeldOnceAndCut) {
  // НИКОЛАЮ БЕРНЕРУ down 600 lines whose every letter carries 50,000
  // combining acute accents (100 kB a letter), read by both languages in
  // both directions. The scanners share one copy of each line's letters,
  // and hold a letter by its first bytes only: the heap grows by far less
  // than one line's letters, let alone the 512 lines a scanner looks back.
  std::string marks;
  for (int i = 0; i < 50'000; ++i) marks += "\xCC\x81";
  const auto name = CodePoints("НИКОЛАЮБЕРНЕРУ");
  std::vector<Found> found;
  const std::vector<const Language*> languages = {&Model("ru"), &Model("en")};
  bukvoplet::find::TextScanner scanner(languages,
                                       [&](Found&& f) { found.push_back(std::move(f)); });
  const std::size_t before = mallinfo2().uordblks;
  std::size_t most = 0;
  std::uint64_t number = 0;
  for (int round = 0; round < 600 / 14 + 1; ++round) {
    for (const std::string& letter : name) {
      const std::string piled = letter + marks;
      scanner.Add({++number, piled, piled, {false, 20}, piled, piled});
      most = std::max(most, mallinfo2().uordblks);
    }
    number += 2;  // a stanza break after each round
  }
  scanner.Finish();
  // The one letter being added (100 kB) is the caller's; 4 MiB allows the
  // scanners' rings and places.
  EXPECT_LT(most - before, std::size_t{4} << 20);
  // Each letter is held by its first bytes, cut where a code point starts:
  // the letter and as many whole accents as fit.
  const std::string accents = marks.substr(0, 28);
  std::string letters, words;
  for (std::size_t i = 0; i < name.size(); ++i) {
    letters += name[i] + accents;
    words += (i == 7 ? " " : "") + CodePoints("николаюбернеру")[i] + accents;
  }
  const auto it = std::find_if(found.begin(), found.end(), [](const Found& f) {
    return f.direction == Direction::First && f.last_line - f.first_line == 13;
  });
  ASSERT_NE(it, found.end());
  EXPECT_EQ(it->letters, letters);
  EXPECT_EQ(it->words, words);
  EXPECT_EQ(it->last_line - it->first_line, 13u);
}

namespace {

std::vector<std::string> PoemLines(const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(testing_support::ReadPoem(name));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The poem with a blank line after each of its lines, as e-texts often set
// verse; `apart` sets each line's first letter apart from the rest of its
// word, as old editions print a large capital ("V olpone").
std::vector<std::string> DoubleSpaced(const std::vector<std::string>& poem, bool apart) {
  std::vector<std::string> out;
  for (const std::string& line : poem) {
    if (line.empty()) {
      out.push_back("");
      continue;
    }
    const std::string first = CodePoints(line)[0];
    out.push_back(apart ? first + " " + line.substr(first.size()) : line);
    out.push_back("");
  }
  return out;
}

}  // namespace

TEST(FindExtents, ARunStaysInsideItsPoem) {
  const std::vector<std::string> reka = PoemLines("derzhavin-reka-vremen.txt");
  const std::vector<std::string> berner = PoemLines("bryusov-berneru.txt");
  // Lines after the poem, each starting with a capital, some as long as
  // the poem's, some not: their initials add little to it.
  std::vector<std::string> after;
  const char* rest[] = {"ак было в тот далёкий вечер.", "ихо в доме и темно.",
                        "а, мы молчали долго.", "ет, не надо слов пустых."};
  for (const auto& first : CodePoints("ИТОНЕТАКВОТОН"))
    after.push_back(first + rest[after.size() % 4]);
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::uint64_t first, last;  // НИКОЛАЮ БЕРНЕРУ's lines
  };
  const std::vector<Case> cases = {
      {"the poem before, two blank lines", with(with(reka, {"", ""}), berner), 11, 24},
      {"the poem before, a title between blank lines",
       with(with(reka, {"", "Николаю Бернеру", ""}), berner), 12, 25},
      {"the poem before, its title, a blank line", with(with(reka, {"Сонет", ""}), berner), 11, 24},
      {"a stanza after, beyond a blank line", with(with(berner, {""}), after), 1, 14},
      {"prose before, a blank line",
       with(with(PoemLines("carroll-a-boat-beneath-a-sunny-sky.txt"),
                 {"", "", "Once upon a time.", ""}),
            berner),
       32, 45},
  };
  // Carroll's poem, two blank lines, a line of prose: the poem's place
  // ends at its last line (it once took in the prose's "O").
  const auto carroll = Scan(Join(cases.back().lines), "en");
  ASSERT_FALSE(carroll.empty());
  EXPECT_EQ(carroll.front().letters, "ALICEPLEASANCELIDDELL");
  EXPECT_EQ(carroll.front().first_line, 1u);
  EXPECT_EQ(carroll.front().last_line, 27u);
  for (const Case& c : cases) {
    const auto found = Scan(Join(c.lines), "ru");
    const auto it = std::find_if(found.begin(), found.end(), [](const Found& f) {
      return f.letters.find("НИКОЛАЮ") != std::string::npos;
    });
    ASSERT_NE(it, found.end()) << c.name;
    EXPECT_EQ(it->letters, "НИКОЛАЮБЕРНЕРУ") << c.name;
    EXPECT_EQ(it->first_line, c.first) << c.name;
    EXPECT_EQ(it->last_line, c.last) << c.name;
  }
}

TEST(FindExtents, ASeparatorPartsTwoPieces) {
  // Brusov's sonnet cut after its seventh line (НИКОЛАЮ | БЕРНЕРУ). A blank
  // line there is a stanza break, which a run crosses; a separator ("%"
  // between the records of a fortune file, "* * *" over a poem without a
  // title) parts two pieces, and no place holds lines of both.
  const std::vector<std::string> berner = PoemLines("bryusov-berneru.txt");
  ASSERT_EQ(berner.size(), 14u);
  for (const char* between : {"", "%", "* * *", "----"}) {
    std::vector<std::string> lines(berner.begin(), berner.begin() + 7);
    lines.push_back(between);
    lines.insert(lines.end(), berner.begin() + 7, berner.end());
    const auto found = Scan(Join(lines), "ru");
    ASSERT_FALSE(found.empty()) << between;
    if (*between == '\0') {
      EXPECT_EQ(found.front().letters, "НИКОЛАЮБЕРНЕРУ");
      continue;
    }
    for (const Found& f : found)
      EXPECT_TRUE(f.last_line < 8 || f.first_line > 8) << between << ": " << f.letters;
  }
}

TEST(FindExtents, ASignatureEndsThePoemItSigns) {
  // A poem as a record of a fortune file, signed on the line under it as
  // the sayings are, a signed saying after it: the place is the poem's
  // lines, its end an edge; it once took in the signature's initial
  // (НИКОЛАЮБЕРНЕРУВ). A line of dialogue ending a stanza, as long as the
  // lines above it, is the poem's own, and so is a numbered paragraph
  // under others.
  auto signed_record = [](std::vector<std::string> poem, const std::string& author) {
    poem.insert(poem.begin(), "%");
    poem.insert(poem.end(), {"\t\t-- " + author, "%", "Ложь во спасение - всё равно ложь.",
                             "\t\t-- Народная мудрость", "%"});
    return poem;
  };
  std::vector<std::string> dialogue = PoemLines("carroll-a-boat-beneath-a-sunny-sky.txt");
  ASSERT_EQ(dialogue[18], "Lovingly shall nestle near.");
  dialogue[18] = "\u2014 Lovingly shall nestle near.";
  // Every line dialogue, every second one set in, in stanzas of four, the
  // last of two: each stanza's last line is set in from the one above it,
  // but no further than others above it, and signs nothing.
  std::vector<std::string> spoken;
  for (const std::string& line : PoemLines("bryusov-berneru.txt")) {
    if (line.empty()) continue;
    if (!spoken.empty() && spoken.size() % 5 == 4) spoken.push_back("");
    spoken.push_back(std::string(spoken.size() % 5 % 2 ? 4 : 0, ' ') + "\u2014 " + line);
  }
  // Its last line a quotation (Poe ended a poem on one): the signature set
  // in under it signs it all the same.
  std::vector<std::string> quoted = PoemLines("carroll-a-boat-beneath-a-sunny-sky.txt");
  ASSERT_EQ(quoted.back(), "Life, what is it but a dream?");
  quoted.back() = "\"Life, what is it but a dream?\"";
  // Hobbes signed The Elements of Law with the initials of its numbered
  // paragraphs; every one is marked, and none signs the one above.
  const std::vector<std::string> hobbes = {
      "Chapter 1: The General Division of Man's Natural Faculties.",
      "",
      "1. The true and perspicuous explication of the Elements of Laws, Natural and Politic, "
      "which is my present scope, dependeth upon the knowledge of what is human nature, what is "
      "a body politic, and what it is we call a law.",
      "2. Harm I can do none though I err no less than they. For I shall leave men but as they "
      "are in doubt and dispute.",
      "3. On the other side, if reasoning aright I win not consent (which may very easily "
      "happen) from them that being confident of their own knowledge weigh not what is said, "
      "the fault is not mine but theirs.",
      "4. Man's nature is the sum of his natural faculties and powers, as the faculties of "
      "nutrition, motion, generation, sense, reason, &c.",
      "5. According to the two principal parts of man, I divide his faculties into two sorts, "
      "faculties of the body, and faculties of the mind.",
      "6. Since the minute and distinct anatomy of the powers of the body is nothing necessary "
      "to the present purpose, I will only sum them up into these three heads, power "
      "nutritive, power motive, and power generative.",
      "7. Of the powers of the mind there be two sorts, cognitive or imaginative or "
      "conceptive;",
      "8. For the understanding of what I mean by the power cognitive, we must remember and "
      "acknowledge that there be in our minds continually certain images or conceptions of the "
      "things without us, insomuch that if a man could be alive, and all the rest of the world "
      "annihilated, he should nevertheless retain the image thereof, and of all those things "
      "which he had before seen and perceived in it;",
      ""};
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* lang;
    const char* letters;
    std::uint64_t first, last;
  };
  const std::vector<Case> cases = {
      {"numbered paragraphs", hobbes, "en", "THOMASOF", 3, 10},
      {"signed sonnet", signed_record(PoemLines("bryusov-berneru.txt"), "Валерий Брюсов"), "ru",
       "НИКОЛАЮБЕРНЕРУ", 2, 15},
      {"signed poem",
       signed_record(PoemLines("carroll-a-boat-beneath-a-sunny-sky.txt"), "Lewis Carroll"), "en",
       "ALICEPLEASANCELIDDELL", 2, 28},
      {"a stanza ending in dialogue", signed_record(dialogue, "Lewis Carroll"), "en",
       "ALICEPLEASANCELIDDELL", 2, 28},
      {"a poem ending in a quotation", signed_record(quoted, "Lewis Carroll"), "en",
       "ALICEPLEASANCELIDDELL", 2, 28},
      {"a sonnet in dialogue", signed_record(spoken, "Валерий Брюсов"), "ru", "НИКОЛАЮБЕРНЕРУ", 2,
       18},
  };
  for (const Case& c : cases) {
    const auto found = ScanAsRead(Join(c.lines), c.lang);
    ASSERT_FALSE(found.empty()) << c.name;
    EXPECT_EQ(found.front().letters, c.letters) << c.name;
    EXPECT_EQ(found.front().first_line, c.first) << c.name;
    EXPECT_EQ(found.front().last_line, c.last) << c.name;
  }
  // Signed by a name as long as the poem's last line ("Гавриил Державин"
  // under "И общей не уйдёт судьбы."), set in as the signatures of the
  // files are: the poem ends at an edge there, and scores as it does with
  // a separator under it instead. Set in as the poem, such a line would
  // be the poem's own.
  const std::vector<std::string> reka = PoemLines("derzhavin-reka-vremen.txt");
  auto record = [&](const std::string& under) {
    std::vector<std::string> lines = signed_record(reka, "Гавриил Державин");
    lines[reka.size() + 1] = under;
    return Join(lines);
  };
  const auto apart = Scan(record("%"), "ru");
  ASSERT_FALSE(apart.empty());
  ASSERT_EQ(apart.front().letters, "РУИНАЧТИ");
  for (const char* under : {"\t\t-- Гавриил Державин", "  \u2014 Гавриил Державин"}) {
    const auto found = Scan(record(under), "ru");
    ASSERT_FALSE(found.empty()) << under;
    EXPECT_EQ(found.front().letters, "РУИНАЧТИ") << under;
    EXPECT_EQ(found.front().last_line, 9u) << under;
    EXPECT_NEAR(found.front().score, apart.front().score, 1.0) << under;
  }
}

TEST(FindExtents, DoubleSpacedVerseIsReadAsConsecutiveLines) {
  // Each line between blank lines, a stanza break one blank line more, a
  // title and two blank lines before; with the first capital set apart or
  // not. The poem scores as it does set close, and its lines are its own.
  struct Case {
    const char* poem;
    const char* lang;
    const char* letters;
  };
  for (const Case& c :
       {Case{"bryusov-berneru.txt", "ru", "НИКОЛАЮБЕРНЕРУ"},
        Case{"carroll-a-boat-beneath-a-sunny-sky.txt", "en", "ALICEPLEASANCELIDDELL"}}) {
    const std::vector<std::string> poem = PoemLines(c.poem);
    const auto close = Scan(Join(poem), c.lang);
    ASSERT_FALSE(close.empty()) << c.poem;
    ASSERT_EQ(close.front().letters, c.letters);
    for (const bool apart : {false, true}) {
      std::vector<std::string> lines = {"THE ARGUMENT.", "", ""};
      for (const std::string& line : DoubleSpaced(poem, apart)) lines.push_back(line);
      lines.insert(lines.end(), {"", "", "Finis."});
      const auto found = Scan(Join(lines), c.lang);
      ASSERT_FALSE(found.empty()) << c.poem << apart;
      const Found& best = found.front();
      EXPECT_EQ(best.letters, c.letters) << c.poem << apart;
      EXPECT_EQ(best.first_line, 4u) << c.poem << apart;
      EXPECT_EQ(best.last_line, lines.size() - 4) << c.poem << apart;  // its blank, two, Finis.
      EXPECT_NEAR(best.score, close.front().score, 1.0) << c.poem << apart;
    }
  }
}

TEST(FindExtents, OneLineRecordsBetweenSeparatorsAreNoDoubleSpacedPoem) {
  // НИКОЛАЮ БЕРНЕРУ down one-line records, each between "%" lines (a
  // fortune file) or between blank lines (double-spaced verse): the
  // separators make each a record of its own, which spells nothing; the
  // blank lines are spacing.
  std::string records, spaced;
  for (const auto& letter : CodePoints("НИКОЛАЮБЕРНЕРУ")) {
    records += letter + "ыло сказано и забыто.\n%\n";
    spaced += letter + "ыло сказано и забыто.\n\n";
  }
  const auto poem = Scan(spaced, "ru");
  ASSERT_FALSE(poem.empty());
  EXPECT_EQ(poem.front().letters, "НИКОЛАЮБЕРНЕРУ");
  for (const Found& f : Scan(records, "ru")) EXPECT_LT(f.score, 6.0) << f.letters;
}

TEST(FindScore, RhymedLinesAreLikelierAnAcrosticsThanProse) {
  // НИКОЛАЮ БЕРНЕРУ down fourteen lines between lines of prose, once with
  // the lines rhyming in pairs (their last letters -ой -ой, -ень -ень...)
  // and once ending as prose does. The scanners of a text see where lines
  // rhyme; the rhymed lines score more.
  const auto name = CodePoints("НИКОЛАЮБЕРНЕРУ");
  const char* rhymed[] = {"ад тихою водой", "ад тёмною грядой", "ад ветреный наш день",
                          "ад лёгкая их тень"};
  const char* prose[] = {"ад тихою водой", "ад тёмною рекой мы", "ад ветреный наш день",
                         "ад лёгкая их речка"};
  auto score = [&](const char* const(&endings)[4]) {
    std::string text = kProse;
    for (std::size_t i = 0; i < name.size(); ++i) text += name[i] + endings[i % 4] + "\n";
    text += kProse;
    double best = 0;
    bukvoplet::find::TextScanner scanner({&Model("ru")}, [&](Found&& f) {
      if (f.direction == Direction::First && f.letters == "НИКОЛАЮБЕРНЕРУ") best = f.score;
    });
    for (const auto& l : bukvoplet::ReadLineLetters(text)) scanner.Add(bukvoplet::find::LineOf(l));
    scanner.Finish();
    return best;
  };
  const double with_rhymes = score(rhymed), without = score(prose);
  EXPECT_GT(without, 0.0);
  EXPECT_GT(with_rhymes, without + 3);
}

namespace {

// The places of `found` read in `direction`, each as its lines, letters,
// score and expect, in the order found.
std::vector<std::string> PlacesOf(const std::vector<Found>& found, Direction direction) {
  std::vector<std::string> out;
  for (const Found& f : found)
    if (f.direction == direction) {
      char figures[96];
      std::snprintf(figures, sizeof figures, " %a %a %a", f.score, f.letters_score,
                    f.expect_per_line);
      out.push_back(std::to_string(f.first_line) + "-" + std::to_string(f.last_line) + " " +
                    f.letters + " " + f.words + figures);
    }
  return out;
}

}  // namespace

TEST(FindScore, AScannerOfOneDirectionFindsWhatBothFindThere) {
  const std::string text = std::string(kProse) + "\n" + kBerner + "\n" + kVivat;
  const std::vector<const Language*> languages = {&Model("ru"), &Model("en")};
  bukvoplet::find::ScanOptions options;
  options.min_score = 0;  // places in both directions
  auto scan = [&](const std::vector<Direction>& directions) {
    std::vector<Found> found;
    bukvoplet::find::TextScanner scanner(
        languages, [&](Found&& f) { found.push_back(std::move(f)); }, options, directions);
    for (const auto& l : bukvoplet::ReadLineLetters(text)) scanner.Add(bukvoplet::find::LineOf(l));
    scanner.Finish();
    return found;
  };
  const std::vector<Found> both = scan({Direction::First, Direction::Last});
  const std::vector<Found> first = scan({Direction::First}), last = scan({Direction::Last});
  ASSERT_FALSE(PlacesOf(both, Direction::First).empty());
  ASSERT_FALSE(PlacesOf(both, Direction::Last).empty());
  EXPECT_EQ(PlacesOf(first, Direction::Last).size(), 0u);
  EXPECT_EQ(PlacesOf(last, Direction::First).size(), 0u);
  EXPECT_EQ(PlacesOf(first, Direction::First), PlacesOf(both, Direction::First));
  EXPECT_EQ(PlacesOf(last, Direction::Last), PlacesOf(both, Direction::Last));
}

TEST(FindExpect, BothDirectionsFromOneReadingAreEachDirectionsSample) {
  const std::string text = std::string(kProse) + "\n" + kBerner + "\n" + kVivat;
  const std::string other = std::string(kVivat) + "\n" + kProse + "\n" + kBerner;
  const std::vector<std::string_view> texts = {text, other};
  const auto both = bukvoplet::find::SampleBothDirections(Model("ru"), texts, 0.0, 3);
  for (int d = 0; d < 2; ++d) {
    const Direction direction = d == 0 ? Direction::First : Direction::Last;
    const auto alone = bukvoplet::find::SampleChance(
        Model("ru"), direction, texts, bukvoplet::find::ChanceText::AsItIs, 1, 0, 0.0, 3);
    const auto& sample = both[static_cast<std::size_t>(d)];
    EXPECT_FALSE(sample.scores.empty());
    EXPECT_EQ(sample.scores, alone.scores);
    EXPECT_EQ(sample.letters, alone.letters);
    EXPECT_EQ(sample.reading, alone.reading);
    EXPECT_EQ(sample.expect, alone.expect);
    EXPECT_EQ(sample.lines, alone.lines);
    ASSERT_EQ(sample.best.size(), alone.best.size());
    std::vector<Found> best, alone_best;
    for (std::size_t i = 0; i < sample.best.size(); ++i) {
      best.push_back(sample.best[i].found);
      alone_best.push_back(alone.best[i].found);
      EXPECT_EQ(sample.best[i].text, alone.best[i].text);
    }
    EXPECT_EQ(PlacesOf(best, direction), PlacesOf(alone_best, direction));
  }
}

namespace {

// Both directions of `text` in English, read as the searcher reads a file:
// the best place read down the first letters, its score and expect.
Found BestFirst(const std::string& text) {
  std::vector<Found> found;
  bukvoplet::find::TextScanner scanner({&Model("en")}, [&](Found&& f) {
    if (f.direction == Direction::First) found.push_back(std::move(f));
  });
  for (const auto& l : bukvoplet::ReadLineLetters(text)) scanner.Add(bukvoplet::find::LineOf(l));
  scanner.Finish();
  if (found.empty()) return {};
  return *std::max_element(found.begin(), found.end(),
                           [](const Found& a, const Found& b) { return a.score < b.score; });
}

// An acrostic on William Bedlowe (London, 1679), each capital set apart
// from its word as the broadsheet prints it.
const char* const kBedlowe[] = {
    "W hat Blessed hand directed thee to pry",
    "I nto the Jesuites subtile Policy ?",
    "L et Wisdom that did set thee in the Path,",
    "L imit our Foes, and bind their Boundless Wrath.",
    "I wish that their Repentance truly may,",
    "A nswer the Mischief of this fatal day.",
    "M ay they that unadvisedly did climb,",
    "B e truly sorrowful for their foul crime",
    "E rect their humble minds to Heavenly things,",
    "D ash all their future hopes of killing Kings:",
    "L end them a melting Heart fill'd ful of Terror,",
    "O pen their eyes that they may see their Error",
    "W isdom that tames the raging of the Seas,",
    "E nd all our Difference in Love and Peace.",
};

const char kEnglishProse[] =
    "the news of the plot had reached the city by the end of the week,\n"
    "and the printers were busy with sheets that sold for a penny each;\n"
    "one of them, set in haste, carried these lines under its title,\n";

}  // namespace

TEST(FindScore, CapitalsSetApartFromTheirWordsMarkAnAcrostic) {
  // The same lines with each capital joined to its word again: the letters
  // alone read WILLIAM BEDLOWE, a name the dictionary lacks in part, which
  // chance makes often enough inside prose; set apart, the lines are an
  // acrostic as the printer marked it.
  std::string apart = kEnglishProse, joined = kEnglishProse;
  for (const char* line : kBedlowe) {
    apart += std::string(line) + "\n";
    std::string j = line;
    if (j.size() > 2 && j[1] == ' ' && j[2] != ' ' && !(j[0] == 'I' && j[2] == 'w')) j.erase(1, 1);
    joined += j + "\n";
  }
  apart += kEnglishProse;
  joined += kEnglishProse;
  const Found set_apart = BestFirst(apart), as_words = BestFirst(joined);
  EXPECT_EQ(set_apart.letters, "WILLIAMBEDLOWE");
  EXPECT_EQ(as_words.letters, "WILLIAMBEDLOWE");
  EXPECT_EQ(set_apart.first_line, 4u);
  EXPECT_EQ(set_apart.last_line, 17u);
  EXPECT_GT(set_apart.score, as_words.score + 10);
  // A broadsheet of some hundred lines: significant set apart, not joined.
  EXPECT_LT(set_apart.expect_per_line * 100, 0.001);
  EXPECT_GT(as_words.expect_per_line * 100, set_apart.expect_per_line * 1000);
}

TEST(FindScore, CapitalsSetApartAreFoundWholeWhereTextStandsRightAboveThem) {
  // Jonson's argument: its capitals set apart, VOLPONE, a name the
  // dictionary lacks ("V olpone" is one word with its capital as the letter
  // model spells it). Its letters alone pay little for its first lines, so
  // where no blank line stands above it (no edge to start at), a run
  // chosen by its letters began later ("ONE"), or took the line after in
  // ("VOLPONEt"), and the capitals' bonus came to it only afterwards.
  const std::string poem = testing_support::ReadPoem("jonson-volpone.txt");
  struct Case {
    const char* name;
    std::string before, after;
    std::uint64_t first;
  };
  const std::string signed_saying =
      "He hated being thought of as one of those people that wore stupid\n"
      "ornamental armour.\n\t\t-- Terry Pratchett\n";
  for (const Case& c : {Case{"alone", "", "", 1}, Case{"under prose", kEnglishProse, "", 4},
                        Case{"amid prose", kEnglishProse, kEnglishProse, 4},
                        Case{"under a signature", signed_saying, "%\n", 4}}) {
    const Found best = BestFirst(c.before + poem + c.after);
    EXPECT_EQ(best.letters, "VOLPONE") << c.name;
    EXPECT_EQ(best.first_line, c.first) << c.name;
    EXPECT_EQ(best.last_line, c.first + 6) << c.name;
    // Significant in a thousand lines.
    EXPECT_LT(best.expect_per_line * 1000, 0.05) << c.name;
  }
}

TEST(FindScore, CapitalsSetApartAreFoundWholeAfterABetterPlaceWithinReach) {
  // Bedlowe's acrostic, a few lines of prose, then Jonson's argument: a
  // run ending at VOLPONE reaches back into WILLIAM BEDLOWE, a better
  // place, so the argument is the part of that run after it. Cut off from
  // Bedlowe by a boundary (two blank lines) the same lines are found
  // whole, and they are the same place either way: its lines, and its
  // score within a nat (the blank lines change what the lines around
  // it are like by a line's worth).
  const std::string poem = testing_support::ReadPoem("jonson-volpone.txt");
  const char* const prose[] = {
      "the news of the plot had reached the city by the end of the week,",
      "and the printers were busy with sheets that sold for a penny each;",
      "one of them, set in haste, carried these lines under its title,",
      "while others gave the verses with no title and no name at all,",
      "so that a reader who met them in the street could not tell whose",
      "they were, nor why the letters at the left spelt out a name to him.",
      "a third kind, sold at the door of the church, was set in black letter",
  };
  std::string bedlowe;
  for (const char* line : kBedlowe) bedlowe += std::string(line) + "\n";
  // The places read down the first letters, by their last lines.
  auto places = [](const std::string& text) {
    std::map<std::uint64_t, Found> found;
    bukvoplet::find::TextScanner scanner({&Model("en")}, [&](Found&& f) {
      if (f.direction == Direction::First) found[f.last_line] = std::move(f);
    });
    for (const auto& l : bukvoplet::ReadLineLetters(text)) scanner.Add(bukvoplet::find::LineOf(l));
    scanner.Finish();
    return found;
  };
  for (const std::size_t between : {3, 4, 5, 6, 7}) {
    std::string lines;
    for (std::size_t i = 0; i < between; ++i) lines += std::string(prose[i]) + "\n";
    const std::string reached = kEnglishProse + bedlowe + lines + poem + kEnglishProse;
    const std::string cut = kEnglishProse + bedlowe + "\n\n" + lines + poem + kEnglishProse;
    // Three lines of prose and Bedlowe's fourteen above the argument.
    const std::uint64_t first = 3 + 14 + between + 1;
    const auto in_reach = places(reached), cut_off = places(cut);
    const auto after_at = in_reach.find(first + 6), alone_at = cut_off.find(first + 8);
    if (after_at == in_reach.end() || alone_at == cut_off.end()) {
      std::string seen;
      for (const auto& [last, f] : in_reach)
        seen += " " + f.letters + " " + std::to_string(f.first_line) + "-" + std::to_string(last);
      ADD_FAILURE() << between << ": no place ends with the argument; places:" << seen;
      continue;
    }
    const Found &after = after_at->second, &alone = alone_at->second;
    EXPECT_EQ(after.letters, "VOLPONE") << between;
    EXPECT_EQ(after.first_line, first) << between;
    EXPECT_EQ(alone.letters, "VOLPONE") << between;
    EXPECT_EQ(alone.first_line, first + 2) << between;
    EXPECT_NEAR(after.score, alone.score, 1.0) << between;
  }
}

TEST(FindScore, AWordOfOneLetterBeforeADictionaryFormIsNoCapitalSetApart) {
  // "I am" is two words, though the letter model spells "iam" well
  // enough: prose in the first person above Jonson's argument sets no
  // capital apart, and the argument scores as under "I was". Were those
  // lines set apart, the argument's own lines would be less rare among
  // the lines around it, and score less.
  const std::string poem = testing_support::ReadPoem("jonson-volpone.txt");
  auto above = [](const std::string& i) {
    return i + " not sure the printer ever read the sheets he sold,\n" +
           "and the boy who carried them said little of it to anyone;\n" + i +
           " told he went on selling them until the spring came round,\n" +
           "when the rain kept the buyers at home and the stalls stood empty.\n" + i +
           " sure of this much, that the lines were in every hand by May,\n" +
           "though nobody could say who first set them up in type.\n" + i +
           " the last who saw the forme before it was broken up,\n" +
           "and what I saw of it I have written down here as it stood.\n";
  };
  const Found am = BestFirst(above("I am") + poem), was = BestFirst(above("I was") + poem);
  EXPECT_EQ(am.letters, "VOLPONE");
  EXPECT_EQ(am.first_line, 9u);
  EXPECT_EQ(was.letters, "VOLPONE");
  EXPECT_NEAR(am.score, was.score, 0.5);
}

TEST(FindScore, WithNoLeastScoreNoPlaceIsEmpty) {
  // Tools that measure chance take places of any score. Down the first
  // letters of Jonson's argument, read by one scanner, a run ends with a
  // word begun inside a better place before it, and has no part after
  // that place: it held a place of score -inf from the text's first
  // letter, which merged every place into one.
  bukvoplet::find::ScanOptions options;
  options.min_score = -std::numeric_limits<double>::infinity();
  std::vector<Found> found;
  Scanner scanner(
      Model("en"), Direction::First, [&](Found&& f) { found.push_back(std::move(f)); }, options);
  for (const auto& l : bukvoplet::ReadLineLetters(testing_support::ReadPoem("jonson-volpone.txt")))
    scanner.Add(l.line, l.first, {l.marked, l.letters, l.blank_before, l.indent});
  scanner.Finish();
  ASSERT_GE(found.size(), 2u);
  std::uint64_t after = 0;
  for (const Found& f : found) {
    EXPECT_TRUE(std::isfinite(f.score)) << f.letters;
    EXPECT_GT(f.first_line, after) << f.letters;  // in order, apart
    after = f.last_line;
  }
}

TEST(FindScore, ACapitalApartHereAndThereChangesNothing) {
  // "A lone boat" reads as "alone boat" as well, but one line among the
  // acrostic's twenty-one is no acrostic set apart: Carroll's poem scores
  // as with "A tall boat".
  std::string poem = testing_support::ReadPoem("carroll-a-boat-beneath-a-sunny-sky.txt");
  ASSERT_EQ(poem.rfind("A boat", 0), 0u);
  const std::string lone = "A lone" + poem.substr(1), tall = "A tall" + poem.substr(1);
  const Found with_lone = BestFirst(kEnglishProse + lone),
              with_tall = BestFirst(kEnglishProse + tall);
  EXPECT_EQ(with_lone.letters, "ALICEPLEASANCELIDDELL");
  EXPECT_EQ(with_tall.letters, "ALICEPLEASANCELIDDELL");
  EXPECT_NEAR(with_lone.score, with_tall.score, 0.01);
}
