// SPDX-License-Identifier: MIT
// The check of letters read down the lines against a word: the alignment
// is the best one at any length, and the differences read as a person
// would tell them.
#include "bukvoplet/acrostic_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using bukvoplet::AcrosticCheck;
using bukvoplet::AlignEdits;
using bukvoplet::EditStep;
using Kind = bukvoplet::LetterDifference::Kind;

// The edit distance the plain way: the whole table, O(n m) memory.
std::size_t Levenshtein(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
  return d[a.size()][b.size()];
}

// Plays the steps on `a` and checks that they give `b`; returns their cost.
std::size_t Replay(const std::vector<EditStep>& steps, const std::vector<std::uint32_t>& a,
                   const std::vector<std::uint32_t>& b) {
  std::size_t i = 0, j = 0, cost = 0;
  for (const EditStep& s : steps) {
    switch (s.kind) {
      case EditStep::Same:
        EXPECT_EQ(s.a, i);
        EXPECT_EQ(s.b, j);
        EXPECT_EQ(a[i], b[j]);
        ++i, ++j;
        break;
      case EditStep::Change:
        EXPECT_EQ(s.a, i);
        EXPECT_EQ(s.b, j);
        EXPECT_NE(a[i], b[j]);
        ++i, ++j, ++cost;
        break;
      case EditStep::Extra:
        EXPECT_EQ(s.a, i);
        ++i, ++cost;
        break;
      case EditStep::Missing:
        EXPECT_EQ(s.b, j);
        ++j, ++cost;
        break;
    }
  }
  EXPECT_EQ(i, a.size());
  EXPECT_EQ(j, b.size());
  return cost;
}

TEST(AlignEdits, IsAsGoodAsTheWholeTableOnRandomSequences) {
  // Long enough for the halving and the band to be used, and alphabets
  // small and large, so that runs of equal symbols make many ties.
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = random() % 400, alphabet = 2 + random() % 30;
    std::vector<std::uint32_t> a(n);
    for (auto& x : a) x = static_cast<std::uint32_t>(random() % alphabet);
    // b: a edited a few or many times, or unrelated.
    std::vector<std::uint32_t> b = a;
    const std::size_t edits = round % 3 == 0 ? random() % 4 : random() % 300;
    for (std::size_t e = 0; e < edits; ++e) {
      const std::size_t at = b.empty() ? 0 : random() % b.size();
      switch (random() % 3) {
        case 0:
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(at),
                   static_cast<std::uint32_t>(random() % alphabet));
          break;
        case 1:
          if (!b.empty()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        default:
          if (!b.empty()) b[at] = static_cast<std::uint32_t>(random() % alphabet);
      }
    }
    const std::size_t best = Levenshtein(a, b);
    EXPECT_EQ(Replay(AlignEdits(a, b), a, b), best) << "round " << round;
    EXPECT_EQ(Replay(AlignEdits(b, a), b, a), best) << "round " << round;
  }
}

TEST(AlignEdits, EdgeCases) {
  const std::vector<std::uint32_t> none, three = {1, 2, 3};
  EXPECT_TRUE(AlignEdits(none, none).empty());
  EXPECT_EQ(Replay(AlignEdits(three, none), three, none), 3u);
  EXPECT_EQ(Replay(AlignEdits(none, three), none, three), 3u);
  // Of two equal places for an extra symbol, the later one.
  const std::vector<std::uint32_t> twice = {7, 7}, once = {7};
  const auto steps = AlignEdits(twice, once);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].kind, EditStep::Same);
  EXPECT_EQ(steps[1].kind, EditStep::Extra);
}

// `count` capital letters drawn at random.
std::vector<std::string> CyrillicLetters(std::size_t count, unsigned seed) {
  const char* letters[] = {"А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "К", "Л",
                           "М", "Н", "О", "П", "Р", "С", "Т", "У", "Ф", "Х"};
  std::mt19937 random(seed);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(letters[random() % 21]);
  return out;
}

TEST(AcrosticCheck, OneExtraLineAmongThousandsIsOneDifference) {
  // A poem of 5,000 lines checked against its own letters with one line
  // put in at line 2,500: whatever the length, one extra letter, no more.
  for (const std::size_t length : {200u, 5000u, 40000u}) {
    const std::vector<std::string> word = CyrillicLetters(length, 7);
    std::string joined;
    for (const std::string& w : word) joined += w;
    AcrosticCheck check(joined, bukvoplet::Encoding::Utf8, false);
    std::uint64_t line = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (i == length / 2) check.Add(++line, "Я");
      check.Add(++line, word[i]);
    }
    const bukvoplet::CheckResult r = check.Finish();
    EXPECT_FALSE(r.match);
    EXPECT_EQ(r.extra, 1u) << length;
    EXPECT_EQ(r.different, 0u) << length;
    EXPECT_EQ(r.missing, 0u) << length;
    ASSERT_EQ(r.differences.size(), 1u);
    EXPECT_EQ(r.differences[0].kind, Kind::Extra);
    EXPECT_EQ(r.differences[0].line, length / 2 + 1);
    EXPECT_EQ(r.differences[0].found, "Я");
  }
}

// A long check can be stopped: asked now and then whether to go on, it
// stops at the first no, not asked again, and gives nothing; told to go on
// each time, it gives the differences it gives when no one asks.
TEST(AcrosticCheck, StopsWhenTold) {
  const std::vector<std::string> found = CyrillicLetters(4000, 11);
  std::string word;
  for (const std::string& w : CyrillicLetters(4000, 12)) word += w;
  AcrosticCheck check(word, bukvoplet::Encoding::Utf8, false);
  for (std::size_t i = 0; i < found.size(); ++i) check.Add(i + 1, found[i]);
  const bukvoplet::CheckResult whole = check.Finish();
  ASSERT_GT(whole.differences.size(), 2000u);  // random letters: most differ

  int asked = 0;
  const std::optional<bukvoplet::CheckResult> going_on = check.Finish([&] {
    ++asked;
    return true;
  });
  ASSERT_TRUE(going_on.has_value());
  EXPECT_EQ(going_on->differences, whole.differences);
  EXPECT_GE(asked, 3);
  for (const int stop_at : {1, 2, asked}) {
    int n = 0;
    EXPECT_FALSE(check.Finish([&] { return ++n < stop_at; }).has_value()) << stop_at;
    EXPECT_EQ(n, stop_at);
  }

  // A check of a few letters is done before it is asked.
  AcrosticCheck small("Руина", bukvoplet::Encoding::Utf8, false);
  small.Add(1, "Р");
  const auto told = small.Finish([] { return false; });
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(told->missing, 4u);
}

TEST(AcrosticCheck, DifferencesInTheOrderOfTheText) {
  // Lines 1..6 give А Б Х Г Д Е against the word АБВГДЕЖ: line 3 differs,
  // Ж is missing after line 6; then two lines with no letter wanted.
  AcrosticCheck check("Абвгдеж", bukvoplet::Encoding::Utf8, false);
  const char* found[] = {"А", "б", "Х", "Г", "Д", "Е"};
  for (std::uint64_t i = 0; i < 6; ++i) check.Add(i + 1, found[i]);
  const bukvoplet::CheckResult r = check.Finish();
  EXPECT_EQ(bukvoplet::DescribeCheck(r),
            "line 3: found Х, wanted в\n"
            "after line 6: missing ж\n"
            "found 6 letters, wanted 7: 1 different, 1 missing\n");
  ASSERT_EQ(r.differences.size(), 2u);
  EXPECT_EQ(r.differences[1].kind, Kind::Missing);
  EXPECT_EQ(r.differences[1].after, 6u);
  EXPECT_EQ(r.differences[1].wanted, "ж");
}

}  // namespace
