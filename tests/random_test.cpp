// SPDX-License-Identifier: MIT
// The engine and the line reader against the reference on many random
// texts, fed in random chunks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bukvoplet/acrostic.h"
#include "bukvoplet/cp1251.h"
#include "bukvoplet/text.h"
#include "line_letters.h"
#include "oracle.h"

namespace {

using bukvoplet::Encoding;
using bukvoplet::Operation;

constexpr Operation kOps[] = {Operation::MaskWordTails, Operation::ExtractInitials,
                              Operation::ExtractCapitalInitials};

std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += digits[c >> 4];
    h += digits[c & 15];
    h += ' ';
  }
  return h;
}

// Runs `op` over `text` fed in random pieces (often cut inside a sequence).
std::string Streamed(Operation op, const std::string& text, bukvoplet::StreamOptions options,
                     std::mt19937& rng) {
  bukvoplet::Stream s(op, options);
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 7)(rng);
    s.Feed(std::string_view(text).substr(at, n), out);
    at += n;
  }
  s.Finish(out);
  return out;
}

// Pieces of UTF-8 text that meet every rule: separators and other blanks,
// the mask character, capitals and lowercase of both alphabets, signs, code
// page oddities, combining marks, ZWJ and emoji, regional indicators, Hangul
// jamo, a prepended mark, a spacing mark, and bytes that are not UTF-8.
const std::vector<std::string> kUtf8Alphabet = {" ",
                                                " ",
                                                " ",
                                                "\r",
                                                "\r",
                                                "\n",
                                                "\n",
                                                "\t",
                                                "\x01",
                                                "\x1f",
                                                "\x00",
                                                "\x7f",
                                                "*",
                                                "*",
                                                "A",
                                                "z",
                                                "Q",
                                                "Ж",
                                                "ж",
                                                "Ё",
                                                "ё",
                                                "Й",
                                                ",",
                                                ".",
                                                "7",
                                                "\u00A0",
                                                "\u00AD",
                                                "\u0098",
                                                "Ђ",
                                                "ђ",
                                                "Ґ",
                                                "€",
                                                "№",
                                                "\u0301",
                                                "\u0306",
                                                "\u0308",
                                                "\u200D",
                                                "\u200D",
                                                "\U0001F469",
                                                "\U0001F44D",
                                                "\U0001F3FD",
                                                "\U0001F1F7",
                                                "\U0001F1FA",
                                                "\u1100",
                                                "\u1161",
                                                "\u11A8",
                                                "\uAC00",
                                                "\u0600",
                                                "\u0903",
                                                "\u0915",
                                                "\u094D",
                                                "\u2163",
                                                "\U00010400",
                                                "\xff",
                                                "\x80",
                                                "\xc3",
                                                "\xe2\x82",
                                                "\xed\xa0\x80",
                                                "\xed\xbf\xbf",
                                                "\xf0\x9f"};

std::string RandomUtf8(std::mt19937& rng) {
  std::string s;
  const int len = std::uniform_int_distribution<int>(0, 24)(rng);
  std::uniform_int_distribution<std::size_t> pick(0, kUtf8Alphabet.size() - 1);
  for (int i = 0; i < len; ++i) {
    const std::string& piece = kUtf8Alphabet[pick(rng)];
    // Now and then a piece over and over: characters longer than their
    // prefix (kCharacterPrefix code points) of marks, joiners or prepends.
    const int times = std::uniform_int_distribution<int>(0, 15)(rng) == 0
                          ? std::uniform_int_distribution<int>(28, 36)(rng)
                          : 1;
    for (int k = 0; k < times; ++k) s += piece.empty() ? std::string(1, '\0') : piece;
  }
  return s;
}

// Windows-1251 bytes, weighted towards the ones the rules care about.
std::string RandomCp1251(std::mt19937& rng) {
  static const std::string common =
      std::string(" \r\n\t\x01\x00*Aa,\xc0\xe0\xa8\xb8\x80\x90\x98\xa0\xad\xff", 20);
  std::string s;
  const int len = std::uniform_int_distribution<int>(0, 24)(rng);
  for (int i = 0; i < len; ++i) {
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
      s.push_back(static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng)));
    else
      s.push_back(common[std::uniform_int_distribution<std::size_t>(0, common.size() - 1)(rng)]);
  }
  return s;
}

TEST(RandomTexts, Utf8AndWtf8MatchReference) {
  std::mt19937 rng(20261215);
  for (int i = 0; i < 50000; ++i) {
    const std::string text = RandomUtf8(rng);
    const Encoding e = i % 2 ? Encoding::Wtf8 : Encoding::Utf8;
    for (Operation op : kOps) {
      const std::string expected = oracle::Apply(op, text, e);
      ASSERT_EQ(bukvoplet::Apply(op, text, e), expected)
          << "operation " << static_cast<int>(op) << " on " << Hex(text);
      ASSERT_EQ(Streamed(op, text, {e, false}, rng), expected)
          << "streamed, operation " << static_cast<int>(op) << " on " << Hex(text);
    }
  }
}

TEST(RandomTexts, Cp1251MatchesReferenceInBothEncodings) {
  std::mt19937 rng(1251);
  for (int i = 0; i < 50000; ++i) {
    const std::string text = RandomCp1251(rng);
    const std::string utf8 = bukvoplet::Cp1251ToUtf8(text);
    for (Operation op : kOps) {
      const std::string expected = oracle::Apply(op, text, Encoding::Cp1251);
      ASSERT_EQ(bukvoplet::Apply(op, text, Encoding::Cp1251), expected)
          << "operation " << static_cast<int>(op) << " on " << Hex(text);
      ASSERT_EQ(Streamed(op, text, {Encoding::Cp1251, false}, rng), expected)
          << "streamed, operation " << static_cast<int>(op) << " on " << Hex(text);
      // The same text in UTF-8: every character of the code page is one
      // character there too, so the results are the same text.
      ASSERT_EQ(Streamed(op, utf8, {}, rng), bukvoplet::Cp1251ToUtf8(expected))
          << "as UTF-8, operation " << static_cast<int>(op) << " on " << Hex(text);
    }
  }
}

TEST(RandomTexts, UnifiedLineBreaksReadAsCrLfAndWriteLf) {
  std::mt19937 rng(42);
  for (int i = 0; i < 10000; ++i) {
    const bool cp1251 = i % 2 == 1;
    const Encoding e = cp1251 ? Encoding::Cp1251 : Encoding::Utf8;
    const std::string text = cp1251 ? RandomCp1251(rng) : RandomUtf8(rng);
    for (Operation op : kOps) {
      const std::string expected =
          oracle::CrLfToLf(oracle::Apply(op, oracle::UnifyLineBreaks(text), e));
      ASSERT_EQ(Streamed(op, text, {e, true}, rng), expected)
          << "operation " << static_cast<int>(op) << " on " << Hex(text);
    }
  }
}

TEST(RandomTexts, LineLettersMatchReference) {
  std::mt19937 rng(7);
  for (int i = 0; i < 30000; ++i) {
    const Encoding e = static_cast<Encoding>(i % 3);
    const std::string text = e == Encoding::Cp1251 ? RandomCp1251(rng) : RandomUtf8(rng);
    // 0: none asked; 4: down the diagonal.
    const std::size_t nth =
        i / 3 % 5 == 4 ? bukvoplet::LineLetters::kDiagonal : static_cast<std::size_t>(i / 3 % 5);
    const auto expected = oracle::ReadLineLetters(text, e, nth);
    std::vector<bukvoplet::OwnedLineLetter> got;
    const bukvoplet::LineLetters::Sink sink = [&](const bukvoplet::LineLetter& l) {
      got.push_back(bukvoplet::OwnedLineLetter::Of(l));
    };
    bukvoplet::LineLetters reader(e, nth, true);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 7)(rng);
      reader.Feed(std::string_view(text).substr(at, n), sink);
      at += n;
    }
    reader.Finish(sink);
    ASSERT_EQ(got, expected) << "encoding " << static_cast<int>(e) << ", N " << nth << " on "
                             << Hex(text);
  }
}

}  // namespace
