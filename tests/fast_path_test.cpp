// The fast path against the general path on long texts: mostly plain words,
// with now and then something only the general path takes, fed in chunks of
// every size, so that runs start and stop everywhere: inside words, at
// window and chunk boundaries, next to marks, tabs and broken bytes.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <random>
#include <string>
#include <vector>

#include "bukvoplet/cp1251.h"
#include "bukvoplet/text.h"
#include "fast.h"
#include "plain.h"

namespace {

using bukvoplet::Encoding;
using bukvoplet::Operation;
using bukvoplet::StreamOptions;

std::string Streamed(bool fast, Operation op, StreamOptions o, const std::string& text,
                const std::vector<std::size_t>& cuts) {
  bukvoplet::Stream s(bukvoplet::detail::MakeImpl(op, o, fast));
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
    "кружит", "Роняет", "ёж", "Ёлка", "a", "Word", "x,", "—", "«да»", "Ж", "ΑΒΓ", "ǅ", "й",
    "ÀÉ", "*", "**", "и", "z9", "Ͱ", "ѿ"};
// Things the fast path leaves to the general one.
const std::vector<std::string> kOdd = {
    "\t", "\x01", "\u0301", "\u0306", "\u200D", "\U0001F469\u200D\U0001F467", "\U0001F1F7",
    "\xff", "\x80", "\xd0", "\xe2\x82", "\u4E2D", "\u00A9", "\u0483", "\xc2\xa0", "\r",
    "\n", "\r\n\r\n", " \u0301", "\xed\xa0\x80", "\U0001F3FD", "\u0600"};
const std::vector<std::string> kSeparators = {" ", " ", " ", "\r\n", "\n", "\r", "  ", "\r\r\n\n"};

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

// Every form of the masking the processor can run.
class FastPathForms : public ::testing::TestWithParam<bukvoplet::detail::fast::MaskWindowFn> {
 protected:
  void SetUp() override {
    saved_ = bukvoplet::detail::fast::MaskWindowInUse();
    bukvoplet::detail::fast::MaskWindowInUse() = GetParam();
  }
  void TearDown() override { bukvoplet::detail::fast::MaskWindowInUse() = saved_; }
  bukvoplet::detail::fast::MaskWindowFn saved_ = nullptr;
};

std::vector<bukvoplet::detail::fast::MaskWindowFn> Forms() {
  std::vector<bukvoplet::detail::fast::MaskWindowFn> forms = {
      bukvoplet::detail::fast::MaskWindowPlain()};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("ssse3")) forms.push_back(bukvoplet::detail::fast::MaskWindowSsse3());
#endif
  return forms;
}

INSTANTIATE_TEST_SUITE_P(Forms, FastPathForms, ::testing::ValuesIn(Forms()));

TEST_P(FastPathForms, SameAsGeneralPath) {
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
        ASSERT_EQ(Streamed(true, op, o, text, cuts), Streamed(false, op, o, text, cuts))
            << "text " << i << ", operation " << static_cast<int>(op) << ", encoding "
            << static_cast<int>(e) << ", unify " << unify << ", " << cuts.size() << " cuts";
      }
    }
  }
}

TEST(FastPath, FastLeadBytesBeginOnlySimpleCodePoints) {
  for (int lead = 0xC2; lead <= 0xDF; ++lead) {
    if (!bukvoplet::detail::fast::IsFastLead(static_cast<unsigned char>(lead))) continue;
    for (int low = 0; low < 64; ++low) {
      const int cp = ((lead & 0x1F) << 6) | low;
      const int bc = utf8proc_get_property(cp)->boundclass;
      EXPECT_TRUE(bc == UTF8PROC_BOUNDCLASS_OTHER || bc == UTF8PROC_BOUNDCLASS_CONTROL) << cp;
    }
  }
}

TEST(FastPath, VectorClassifierMatchesPlainOne) {
  namespace fast = bukvoplet::detail::fast;
  std::mt19937 rng(64);
  const std::string bytes = std::string(" \r\n\t\x01\x00az*", 10) + "\x80\xbf\xc0\xc2\xc3\xcb\xcc\xce\xd0\xd1\xd2\xe0\xff";
  for (int i = 0; i < 20000; ++i) {
    unsigned char block[64];
    for (auto& b : block)
      b = static_cast<unsigned char>(i % 2 ? bytes[rng() % bytes.size()] : rng() % 256);
    bool carry_plain = rng() % 2, carry_vector = carry_plain;
    const fast::Block a = fast::ClassifyUtf8Plain(block, carry_plain);
    const fast::Block b = fast::ClassifyUtf8(block, carry_vector);
    ASSERT_EQ(a.sep, b.sep);
    ASSERT_EQ(a.stop, b.stop);
    ASSERT_EQ(a.cont, b.cont);
    ASSERT_EQ(carry_plain, carry_vector);
    const fast::Block c = fast::ClassifyCp1251Plain(block);
    const fast::Block d = fast::ClassifyCp1251(block);
    ASSERT_EQ(c.sep, d.sep);
    ASSERT_EQ(c.stop, d.stop);
  }
}

}  // namespace
