// SPDX-License-Identifier: MIT
// The fast path against the general path on long texts: mostly simple words,
// with now and then something only the general path takes, fed in chunks of
// every size, so that runs start and stop everywhere: inside words, at
// window and chunk boundaries, next to marks, tabs and broken bytes.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bukvoplet/cp1251.h"
#include "bukvoplet/text.h"
#include "each_level.h"
#include "engine.h"
#include "fast_path.h"

namespace {

using bukvoplet::Encoding;
using bukvoplet::Operation;
using bukvoplet::StreamOptions;

// Through the fast path on `level`, or without it (null).
std::string Streamed(const bukvoplet::detail::Kernels* level, Operation op, StreamOptions o,
                     const std::string& text, const std::vector<std::size_t>& cuts) {
  bukvoplet::Stream s(bukvoplet::detail::MakeImpl(op, o, level));
  std::string out;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    s.Feed(std::string_view(text).substr(at, cut - at), out);
    at = cut;
  }
  s.Feed(std::string_view(text).substr(at), out);
  s.Finish(out);
  return out;
}

const std::vector<std::string> kWords = {
    "кружит", "Роняет", "ёж", "Ёлка", "a", "Word", "x,", "—", "«да»", "Ж", "ΑΒΓ", "ǅ", "й", "ÀÉ",
    "*", "**", "и", "z9", "Ͱ", "ѿ",
    // Combining marks: stress, decomposed й and Ё, stacked, on an asterisk.
    "сло\u0301во", "и\u0306од", "Е\u0308ж", "a\u0301\u0302\u0303b", "*\u0301", "Ж\u0301",
    "\u0438\u0306"};
// Things the fast path leaves to the general one.
const std::vector<std::string> kOdd = {
    "\t",         "\x01",         "\u0301",     "\u0306", "\u200D",    "\U0001F469\u200D\U0001F467",
    "\U0001F1F7", "\xff",         "\x80",       "\xd0",   "\xe2\x82",  "\u4E2D",
    "\u00A9",     "\u0483",       "\xc2\xa0",   "\r",     "\n",        "\r\n\r\n",
    " \u0301",    "\xed\xa0\x80", "\U0001F3FD", "\u0600", "\x7f\u0301"};
const std::vector<std::string> kSeparators = {" ",  " ",  " ",        "\r\n",  "\n",
                                              "\r", "  ", "\r\r\n\n", "\r\r\r"};

std::string LongText(std::mt19937& rng, std::size_t bytes, int odd_per_mille) {
  std::string s;
  std::uniform_int_distribution<int> mille(0, 999);
  auto pick = [&rng](const std::vector<std::string>& v) {
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
  };
  while (s.size() < bytes) {
    if (mille(rng) < odd_per_mille) s += pick(kOdd);
    if (mille(rng) < 3) s += std::string(std::uniform_int_distribution<int>(60, 5000)(rng), 'w');
    s += pick(kWords);
    if (mille(rng) < 2) s += std::string(std::uniform_int_distribution<int>(60, 5000)(rng), '\r');
    if (mille(rng) < odd_per_mille) s += pick(kOdd);
    s += pick(kSeparators);
  }
  if (mille(rng) < 500) s += pick(kSeparators) + pick(kOdd);
  return s;
}

std::vector<std::size_t> Cuts(std::mt19937& rng, std::size_t size) {
  std::vector<std::size_t> cuts;
  const int style = std::uniform_int_distribution<int>(0, 2)(rng);
  std::size_t at = 0;
  for (;;) {
    const std::size_t step = style == 0   ? std::uniform_int_distribution<std::size_t>(0, 9)(rng)
                             : style == 1 ? std::uniform_int_distribution<std::size_t>(1, 9000)(rng)
                                          : size + 1;
    at += step;
    if (at >= size) return cuts;
    cuts.push_back(at);
  }
}

namespace fast = bukvoplet::detail::fast;
using testing_levels::EachLevel;

class FastPath : public EachLevel {};
INSTANTIATE_FOR_EACH_LEVEL(FastPath);

TEST_P(FastPath, SameAsGeneralPath) {
  std::mt19937 rng(777);
  for (int i = 0; i < 600; ++i) {
    const int odd = i % 3 == 0 ? 0 : i % 3 == 1 ? 5 : 100;
    const std::size_t bytes = std::uniform_int_distribution<std::size_t>(1, 20000)(rng);
    std::string text = LongText(rng, bytes, odd);
    const Encoding e = static_cast<Encoding>(i % 3);
    if (e == Encoding::Cp1251) {
      // Same shape in the code page: letters it has, the rest as bytes.
      std::string cp;
      for (unsigned char c : text) cp += static_cast<char>(c >= 0x80 ? 0xC0 + (c & 0x3F) : c);
      text = cp;
    }
    const std::vector<std::size_t> cuts = Cuts(rng, text.size());
    for (Operation op : {Operation::MaskWordTails, Operation::ExtractInitials,
                         Operation::ExtractCapitalInitials}) {
      for (bool unify : {false, true}) {
        const StreamOptions o{e, unify};
        ASSERT_EQ(Streamed(&level(), op, o, text, cuts), Streamed(nullptr, op, o, text, cuts))
            << "text " << i << ", operation " << static_cast<int>(op) << ", encoding "
            << static_cast<int>(e) << ", unify " << unify << ", " << cuts.size() << " cuts";
      }
    }
  }
}

// A run of CRs is written when the word after it closes it: runs of every
// size, with that word just before, at and just after the end of a window.
TEST_P(FastPath, CrRunsOpenAcrossWindows) {
  for (const std::size_t crs : {1, 63, 64, 65, 100, 2000, 4094, 5000}) {
    for (std::size_t word_at = 4090; word_at <= 4100; ++word_at) {
      std::string text = "ab";
      while (text.size() + crs + 2 < word_at) text += " y";
      if (text.size() + crs + 1 < word_at) text += ' ';
      text += std::string(crs, '\r') + "c";
      for (int i = 0; i < 3000; ++i) text += "\nx";
      for (const Encoding e : {Encoding::Utf8, Encoding::Cp1251}) {
        const StreamOptions o{e, false};
        ASSERT_EQ(Streamed(&level(), Operation::ExtractInitials, o, text, {}),
                  Streamed(nullptr, Operation::ExtractInitials, o, text, {}))
            << crs << " CRs, the word after them at byte " << word_at;
      }
    }
  }
}

TEST_P(FastPath, EverythingAtEveryOffsetInABlock) {
  // Whatever the fast path meets, at each of the 128 positions across two
  // blocks: line breaks and spaces mixed, a mark or a tab after a space,
  // a two-byte letter split by a block boundary.
  const std::string pieces[] = {" b\r \nc\r\r\n\nd \r",
                                "\r\n \n\rЖж",
                                " \u0301x",
                                "\tq",
                                " Ёлка",
                                "ж \xd0 z",
                                "\n\n\r\r e",
                                " И\u0306\u0301\u0300од",
                                " \u0301",
                                "\n\u0306",
                                "\t\u0301",
                                " \tx\t\ty\x01 \t",
                                "\t \t",
                                "~\x7f\u0308ж",
                                "\x7f\u0301",
                                "x\r\r\r\n\n\n\r\n\r\r\n\r\n\n\ny\r\r\n"};
  for (const std::string& piece : pieces) {
    for (std::size_t k = 0; k < 130; ++k) {
      std::string text = std::string(k, 'a') + piece;
      for (int i = 0; i < 60; ++i) text += i % 7 ? " Слово" : "\n";
      for (Operation op : {Operation::MaskWordTails, Operation::ExtractInitials,
                           Operation::ExtractCapitalInitials}) {
        for (bool unify : {false, true}) {
          const StreamOptions o{Encoding::Utf8, unify};
          ASSERT_EQ(Streamed(&level(), op, o, text, {}), Streamed(nullptr, op, o, text, {}))
              << "offset " << k << ", operation " << static_cast<int>(op) << ", unify " << unify;
        }
      }
    }
  }
}

// Each level runs exactly where the processor has every instruction set it
// names, as the system tells them (/proc/cpuinfo, which leaves out AVX-512
// where the system does not save its registers).
TEST(Levels, RunWhereTheProcessorHasWhatTheyNeed) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::set<std::string> flags;
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string w; words >> w;) flags.insert(w);
    break;
  }
  if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo to compare with";
  // The system's names for the target attribute's.
  const std::map<std::string, std::string> system_name = {
      {"popcnt", "popcnt"},           {"ssse3", "ssse3"},       {"avx2", "avx2"},
      {"avx512f", "avx512f"},         {"avx512bw", "avx512bw"}, {"bmi2", "bmi2"},
      {"avx512vbmi2", "avx512_vbmi2"}};
  for (const bukvoplet::detail::Kernels* level : bukvoplet::detail::AllLevels()) {
    bool has_all = true;
    std::string features(level->features);
    std::istringstream list(features);
    for (std::string f; std::getline(list, f, ',');) {
      EXPECT_TRUE(bukvoplet::detail::IsKnownFeature(f)) << level->name << " needs " << f;
      const auto it = system_name.find(f);
      ASSERT_NE(it, system_name.end()) << level->name << " needs " << f << ", new to this test";
      has_all = has_all && flags.count(it->second) > 0;
    }
    EXPECT_EQ(bukvoplet::detail::RunsHere(*level), has_all) << level->name;
  }
  EXPECT_TRUE(bukvoplet::detail::RunsHere(testing_levels::Scalar()));
  EXPECT_EQ(bukvoplet::detail::Available().back(), &testing_levels::Scalar());
}

TEST(FastPathLeads, BeginTheCodePointsItExpects) {
  for (int lead = 0xC2; lead <= 0xDF; ++lead) {
    const bool fast = bukvoplet::detail::fast::IsFastLead(static_cast<unsigned char>(lead));
    const bool mark = lead == fast::kMarkLead;
    for (int low = 0; low < 64 && (fast || mark); ++low) {
      const int cp = ((lead & 0x1F) << 6) | low;
      const int bc = utf8proc_get_property(cp)->boundclass;
      if (fast)  // a character of its own that a mark can go on
        EXPECT_EQ(bc, UTF8PROC_BOUNDCLASS_OTHER) << cp;
      else  // goes on the character before it, and lowercasing leaves it
        EXPECT_TRUE(bc == UTF8PROC_BOUNDCLASS_EXTEND && utf8proc_tolower(cp) == cp) << cp;
    }
  }
}

TEST_P(FastPath, ClassifiesAsTheScalarLevel) {
  if (&level() == &testing_levels::Scalar()) GTEST_SKIP() << "the scalar level is the reference";
  std::mt19937 rng(64);
  const std::string bytes = std::string(" \r\n\t\x01") + std::string(1, '\0') + "az*" +
                            "\x80\xbf\xc0\xc2\xc3\xcb\xcc\xcc\xcd\xce\xd0\xd1\xd2\xe0\xff";
  std::vector<unsigned char> text(fast::Window::kBytes);
  auto scalar = std::make_unique<fast::Window>();
  auto other = std::make_unique<fast::Window>();
  for (int i = 0; i < 3000; ++i) {
    // Random bytes, bytes around the edges, and simple words that run over
    // many blocks, with something odd now and then.
    if (i % 3 == 2) {
      const std::string words = LongText(rng, text.size(), 2);
      std::copy_n(words.begin(), text.size(), text.begin());
    } else {
      for (auto& b : text)
        b = static_cast<unsigned char>(i % 3 ? bytes[rng() % bytes.size()] : rng() % 256);
    }
    const std::size_t n = 1 + rng() % text.size();
    const bool after_separator = rng() % 2;
    {
      for (int kind = 0; kind < 4; ++kind) {  // UTF-8 or the code page, with `upper` or without
        const auto pick = [kind](const bukvoplet::detail::Kernels& k) {
          const fast::ClassifyFn all[] = {k.classify_utf8, k.classify_cp1251, k.classify_utf8_upper,
                                          k.classify_cp1251_upper};
          return all[kind];
        };
        const std::size_t classified =
            pick(testing_levels::Scalar())(text.data(), n, after_separator, *scalar);
        ASSERT_EQ(pick(level())(text.data(), n, after_separator, *other), classified);
        for (std::size_t b = 0; b <= (classified + 63) / 64; ++b) {
          ASSERT_EQ(scalar->sep[b], other->sep[b]) << "kind " << kind << " block " << b;
          ASSERT_EQ(scalar->stop[b], other->stop[b]) << "kind " << kind << " block " << b;
          ASSERT_EQ(scalar->tail[b], other->tail[b]) << "kind " << kind << " block " << b;
          ASSERT_EQ(scalar->cr[b], other->cr[b]) << "kind " << kind << " block " << b;
          ASSERT_EQ(scalar->lf[b], other->lf[b]) << "kind " << kind << " block " << b;
          ASSERT_EQ(scalar->starts[b], other->starts[b]) << "kind " << kind << " block " << b;
          ASSERT_EQ(scalar->ctrl[b], other->ctrl[b]) << "kind " << kind << " block " << b;
          ASSERT_EQ(scalar->star[b], other->star[b]) << "kind " << kind << " block " << b;
          if (kind >= 2) {
            ASSERT_EQ(scalar->upper[b], other->upper[b]) << "kind " << kind << " block " << b;
          }
        }
      }
    }
  }
}

// Writing a window's result writes exactly the kept bytes, in order, each
// as it is or as '*' or LF where asked; reads nothing past the end of the
// input (the sanitizers watch the copy on the heap), and keeps within its
// slack.
TEST_P(FastPath, WriteWindowWritesTheKeptBytes) {
  std::mt19937 rng(65);
  for (int i = 0; i < 3000; ++i) {
    const std::size_t n = 1 + rng() % fast::Window::kBytes;
    const std::size_t done = 1 + rng() % n;
    std::vector<unsigned char> text(n);
    for (auto& b : text) b = static_cast<unsigned char>(rng());
    fast::Kept kept[fast::Window::kBlocks] = {};
    const unsigned density = rng() % 4;  // none, sparse, half, all
    const bool replace = rng() % 2;      // with '*' and LF in place of some
    std::string expected;
    for (std::size_t at = 0; at < done; ++at) {
      const bool keep =
          density == 3 || (density == 2 && rng() % 2) || (density == 1 && rng() % 11 == 0);
      if (!keep) continue;
      const unsigned as = replace ? rng() % 3 : 0;  // itself, '*', LF
      const std::uint64_t bit = std::uint64_t{1} << (at % 64);
      kept[at / 64].keep |= bit;
      if (as == 1) kept[at / 64].star |= bit;
      if (as == 2) kept[at / 64].newline |= bit;
      expected.push_back(as == 1 ? '*' : as == 2 ? '\n' : static_cast<char>(text[at]));
    }
    std::string out(done + 64, '\x55');
    char* end = level().write_window(text.data(), n, done, kept, out.data());
    ASSERT_EQ(std::string(out.data(), end), expected)
        << "n " << n << " done " << done << " density " << density << " replace " << replace;
  }
}

}  // namespace
