// SPDX-License-Identifier: MIT
// The run of blanks held until the input shows whether it is trailing: it
// gives back exactly what it was given, holds it at about a byte a byte
// (a count for long stretches of one blank or of CR LF pairs), and a long
// run that turns out not to be trailing is handed on in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bukvoplet/text.h"
#include "held_blanks.h"
#include "masker.h"
#include "oracle.h"
#include "segmenters.h"
#include "views.h"

namespace {

using bukvoplet::Encoding;
using bukvoplet::Operation;
using bukvoplet::detail::HeldBlanks;

std::string Held(const HeldBlanks& h) {
  std::string s;
  h.ForEachSpan([&s](const unsigned char* p, std::size_t n) {
    s.append(reinterpret_cast<const char*>(p), n);
  });
  return s;
}

void Hold(HeldBlanks& h, const std::string& s) {
  h.Append(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

std::string Repeat(const std::string& unit, std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += unit;
  s.resize(bytes);
  return s;
}

// Stretches of units of blanks that are counted (1, 2, 4 or 8 bytes) and
// that are not, and of mixed blanks, of
// lengths around the shortest that is counted, given in pieces of every
// size, one byte at a time too.
TEST(HeldBlanks, GivesBackExactlyWhatItHolds) {
  std::mt19937 rng(2026);
  const std::string units[] = {" ",           "\r\n",         "\t ",    "  \r\n",
                               "\r",          "\n\r",         "\x01",   " \t\r",
                               " \t\x1f\r\n", "    \t\t\r\n", "\t\r\n", "  \r\n  \r\n\t"};
  HeldBlanks h;
  for (int i = 0; i < 3000; ++i) {
    std::string expected;
    const int stretches = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < stretches; ++k) {
      const std::string& unit = units[rng() % std::size(units)];
      const std::size_t len = rng() % 4 ? 50 + rng() % 100 : rng() % 3000;
      expected += Repeat(unit, len);
      if (rng() % 3 == 0) expected += static_cast<char>(rng() % 33);
    }
    for (std::size_t at = 0; at < expected.size();) {
      const std::size_t n = rng() % 3 == 0 ? 1 : rng() % 2 ? rng() % 200 : rng() % 5000;
      Hold(h, expected.substr(at, n));
      at += n;
    }
    ASSERT_EQ(h.size(), expected.size()) << "text " << i;
    ASSERT_EQ(Held(h), expected) << "text " << i;
    h.Clear();
    ASSERT_TRUE(h.empty());
  }
}

// What holding a run takes: bytes of mixed blanks about a byte each (in
// blocks, so a constant more), a stretch that repeats a unit of 1, 2, 4 or
// 8 blanks a constant; and a long run gives its memory back when it is
// forgotten.
TEST(HeldBlanks, HoldsAboutAByteAByte) {
  constexpr std::size_t kRun = std::size_t{8} << 20;
  constexpr std::size_t kConstant = std::size_t{256} << 10;
  const struct {
    std::string unit;
    std::size_t most;
  } cases[] = {
      {" \t\x0b\r\n", kRun + kConstant},
      {"\t\r\n", kRun + kConstant},
      {" ", kConstant},
      {"\r\n", kConstant},
      {"\t", kConstant},
      {"\t ", kConstant},
      {"  \r\n", kConstant},
      {"    \t\t\r\n", kConstant},
  };
  for (const auto& c : cases) {
    HeldBlanks h;
    const std::string piece = Repeat(c.unit, 60 * c.unit.size());
    for (std::size_t held = 0; held < kRun; held += piece.size()) Hold(h, piece);
    EXPECT_LE(h.Footprint(), c.most) << "runs of \"" << c.unit << "\"";
    h.Clear();
    EXPECT_LE(h.Footprint(), kConstant) << "runs of \"" << c.unit << "\", forgotten";
  }
}

// A store that keeps what it is given in a string, and refuses more than
// `room` bytes, as a full disk does.
class StringStore final : public bukvoplet::BlankStore {
 public:
  explicit StringStore(std::size_t room) : room_(room) {}
  bool Append(const char* p, std::size_t n) override {
    if (bytes.size() + n > room_) return false;
    bytes.append(p, n);
    return true;
  }
  void Read(std::uint64_t at, char* p, std::size_t n) override {
    if (at + n > bytes.size()) {
      ADD_FAILURE() << "read " << n << " bytes at " << at << " of " << bytes.size();
      std::memset(p, 0, n);
      return;
    }
    std::memcpy(p, bytes.data() + at, n);
  }
  void Clear() override { bytes.clear(); }
  std::string bytes;

 private:
  std::size_t room_;
};

// Given a store, a run is held in memory only up to about the bound given,
// the rest in the store, and given back exactly: mixed blanks and counted
// stretches, fed in pieces of every size (a count takes back the bytes just
// held, which may lie across the end of a block); a store that refuses
// midway leaves the rest of the run in memory. Forgetting the run empties
// the store.
TEST(HeldBlanks, BeyondItsBoundARunGoesToTheStore) {
  constexpr std::size_t kMemory = std::size_t{1} << 20;
  constexpr std::size_t kRun = std::size_t{8} << 20;
  constexpr std::size_t kConstant = std::size_t{256} << 10;
  const std::string units[] = {" ", "\r\n", "\t ", "  \r\n"};
  std::mt19937 rng(24);
  for (const std::size_t room : {kRun, kRun / 4}) {
    StringStore store(room);
    HeldBlanks h;
    h.SetStore(kMemory, &store);
    for (int i = 0; i < 4; ++i) {
      std::string expected;
      std::vector<std::size_t> cuts;
      if (i == 0) {
        // Up to a few bytes before the end of a block past the bound, then
        // spaces one at a time: they are counted from 64 on, across it.
        for (std::size_t k = 0; k < kMemory + (3 << 16) - 30; ++k)
          expected += static_cast<char>(rng() % 33);
        cuts.push_back(expected.size());
        for (int k = 0; k < 100; ++k) cuts.push_back(expected.size() + k + 1);
        expected += std::string(100, ' ');
      }
      while (expected.size() < kRun) {
        for (std::size_t k = rng() % 200000; k > 0; --k) expected += static_cast<char>(rng() % 33);
        if (rng() % 2) expected += Repeat(units[rng() % std::size(units)], 64 + rng() % 100000);
      }
      for (std::size_t at = cuts.empty() ? 0 : cuts.back(); at < expected.size();) {
        at = std::min(expected.size(), at + (rng() % 3 ? 1 + rng() % 100 : rng() % 200000));
        cuts.push_back(at);
      }
      std::size_t at = 0;
      for (const std::size_t cut : cuts) {
        Hold(h, expected.substr(at, cut - at));
        at = cut;
      }
      SCOPED_TRACE("run " + std::to_string(i) + ", room " + std::to_string(room));
      ASSERT_EQ(h.size(), expected.size());
      EXPECT_TRUE(Held(h) == expected);
      if (room == kRun) {
        EXPECT_GT(store.bytes.size(), kRun / 2);
        EXPECT_LE(h.Footprint(), kMemory + kConstant);
      } else {
        EXPECT_GT(store.bytes.size(), 0u);
        EXPECT_LE(store.bytes.size(), room);
      }
      h.Clear();
      EXPECT_EQ(store.bytes.size(), 0u);
      EXPECT_LE(h.Footprint(), kConstant);
    }
  }
}

// Words with long runs of blanks between them, against the reference.
TEST(HeldBlanks, LongRunsInTextMatchTheReference) {
  std::mt19937 rng(404);
  const std::string units[] = {" ", "\r\n", "\t ", "  \r\n", "\r\r\n", " \x01"};
  for (int i = 0; i < 40; ++i) {
    std::string text = "Ab";
    for (int k = 0; k < 3; ++k) {
      text += Repeat(units[rng() % std::size(units)], 1 + rng() % 600);
      text += k % 2 ? "Сd" : "e\u0301";
    }
    if (i % 2) text += Repeat(units[rng() % std::size(units)], rng() % 500);
    for (const bool unify : {false, true}) {
      for (const Operation op : {Operation::MaskWordTails, Operation::ExtractInitials,
                                 Operation::ExtractCapitalInitials}) {
        const std::string expected =
            unify
                ? oracle::CrLfToLf(oracle::Apply(op, oracle::UnifyLineBreaks(text), Encoding::Utf8))
                : oracle::Apply(op, text, Encoding::Utf8);
        bukvoplet::Stream s(op, {Encoding::Utf8, unify});
        std::string out;
        for (std::size_t at = 0; at < text.size(); at += 1000)
          s.Feed(std::string_view(text).substr(at, 1000), out);
        s.Finish(out);
        ASSERT_EQ(out, expected) << "text " << i << ", operation " << int(op) << ", unify "
                                 << unify;
      }
    }
  }
}

// Behind a word, the engine holds blank lines as they come or, with line
// breaks read as one, each break as CR LF: indented empty lines, whatever
// their breaks, then repeat a unit that is counted.
TEST(HeldBlanks, BlankLinesBehindAWordAreCountedWhenTheirBreaksAreReadAsOne) {
  namespace detail = bukvoplet::detail;
  using View = detail::CapitalsView;
  constexpr std::size_t kRun = std::size_t{8} << 20;
  constexpr std::size_t kConstant = std::size_t{256} << 10;
  const struct {
    std::string unit;
    bool unify;
    std::size_t most;
  } cases[] = {
      {"  \n", true, kConstant},         {"  \r", true, kConstant},
      {"  \r\n", true, kConstant},       {"\n", true, kConstant},
      {"\r", true, kConstant},           {"\r\r\n", true, kConstant},
      {"  \r\n", false, kConstant},      {"\n", false, kConstant},
      {"  \n", false, kRun + kConstant},  // three bytes: held as they come
  };
  for (const auto& c : cases) {
    View view;
    std::string out;
    view.out = &out;
    detail::Masker<View> masker(view, nullptr, c.unify);
    detail::Utf8Segmenter<detail::Masker<View>> segmenter(masker, c.unify, nullptr);
    const std::string text = "a" + Repeat(c.unit, kRun);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size(); at += 1 << 16)
      segmenter.Feed(p + at, p + std::min(text.size(), at + (1 << 16)));
    EXPECT_LE(masker.held().Footprint(), c.most)
        << "runs of \"" << c.unit << "\", unify " << c.unify;
  }
}

// A long run that turns out not to be trailing is handed on in pieces of
// about the limit, not gathered whole.
TEST(HeldBlanks, ALongRunIsPassedOnInPieces) {
  constexpr std::size_t kLimit = std::size_t{64} << 10;
  const std::string text = "Ab" + Repeat("\t ", std::size_t{4} << 20) + "Cd";
  for (const Operation op : {Operation::MaskWordTails, Operation::ExtractInitials}) {
    bukvoplet::Stream s(op);
    std::string taken;
    std::size_t largest = 0, pieces = 0;
    s.SetOutputLimit(kLimit, [&](std::string& out) {
      largest = std::max(largest, out.size());
      ++pieces;
      taken += out;
      out.clear();
    });
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += 1 << 20)
      s.Feed(std::string_view(text).substr(at, 1 << 20), out);
    s.Finish(out);
    // The first tab goes with "Ab"; the one behind each space is an initial.
    constexpr std::size_t kUnits = std::size_t{2} << 20;
    const std::string expected = op == Operation::MaskWordTails
                                     ? "A**" + Repeat(" \t", 2 * (kUnits - 1)) + " C*"
                                     : "A" + std::string(kUnits - 1, '\t') + "C";
    EXPECT_TRUE(taken + out == expected) << "operation " << int(op);
    EXPECT_GT(pieces, 10u) << "operation " << int(op);
    EXPECT_LE(largest, kLimit + 4096) << "operation " << int(op);
  }
}

}  // namespace
