// SPDX-License-Identifier: MIT
// UTF-16 to WTF-8 and back: every level the processor can run, on random
// texts full of the edges (one, two and three-byte ranges, surrogates paired
// and alone, line ends to be replaced).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bukvoplet/utf16.h"
#include "each_level.h"
#include "utf16_encode.h"

namespace {

namespace detail = bukvoplet::detail;

std::u16string Replaced(const std::u16string& s, std::u16string_view line_ends) {
  std::u16string out;
  for (char16_t c : s) {
    if (line_ends.find(c) != std::u16string_view::npos)
      out += u"\r\n";
    else
      out += c;
  }
  return out;
}

class Utf16 : public testing_levels::EachLevel {};
INSTANTIATE_FOR_EACH_LEVEL(Utf16);

std::string Encoded(const detail::Kernels& level, const std::u16string& s,
                    std::u16string_view line_ends) {
  std::string out(3 * s.size() + 16, '\0');
  const char* end = level.encode_wtf8(s.data(), s.size(), line_ends.data(),
                                      static_cast<int>(line_ends.size()), out.data());
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

TEST_P(Utf16, EncodesAsTheScalarLevelAndRoundTrips) {
  const std::vector<char16_t> units = {u'a',   u' ',   u'\0',  0x7F,   0x80,   u'Ж',   u'ё',
                                       0x7FF,  0x800,  0x2028, 0x2029, 0xFDD0, 0xFDD1, 0xD83D,
                                       0xDE00, 0xDBFF, 0xDC00, 0xFFFF, 0x0301, u'\r'};
  const std::u16string end_sets[] = {u"", u"\u2029", u"\u2029\u2028\uFDD0\uFDD1", u"a\r"};
  std::mt19937 rng(16);
  for (int i = 0; i < 20000; ++i) {
    std::u16string s;
    const int len = static_cast<int>(rng() % 100);
    const bool cyrillic = i % 2;  // long simple runs, with an edge now and then
    for (int k = 0; k < len; ++k)
      s += cyrillic && rng() % 8 ? static_cast<char16_t>(u'а' + rng() % 32)
                                 : units[rng() % units.size()];
    const std::u16string& ends = end_sets[i % 4];
    const std::string wtf8 = Encoded(level(), s, ends);
    ASSERT_EQ(wtf8, Encoded(testing_levels::Scalar(), s, ends)) << "text " << i;
    std::u16string back;
    detail::AppendUtf16(wtf8, false, back, level().decode_simple);
    ASSERT_EQ(back, Replaced(s, ends)) << "text " << i;
  }
}

// Back to UTF-16, any bytes decode as the scalar level decodes them: long
// runs of one- and two-byte sequences (which AVX-512 VBMI2 takes 64 bytes at
// a time) with longer sequences, encoded surrogates, broken and cut-off
// sequences among them.
TEST_P(Utf16, DecodesAsTheScalarLevel) {
  const std::vector<std::string> pieces = {"a",
                                           " ",
                                           "*",
                                           "\r\n",
                                           "Ж",
                                           "ё",
                                           "\xC2\x80",
                                           "\xDF\xBF",
                                           "\xE2\x80\xA9",
                                           "\xED\xA0\x80",
                                           "\xF0\x9F\x98\x80",
                                           "\x80",
                                           "\xC0\xAF",
                                           "\xC2",
                                           "\xE2\x80",
                                           "\xFF",
                                           "\xF5"};
  std::mt19937 rng(216);
  for (int i = 0; i < 5000; ++i) {
    std::string s;
    const std::size_t len = rng() % 400;
    while (s.size() < len) {
      // Mostly simple: Cyrillic and ASCII, then now and then anything.
      if (rng() % 16)
        s += rng() % 3 ? std::string("\xD0") + static_cast<char>(0x90 + rng() % 48)
                       : std::string(1, 'a' + rng() % 26);
      else
        s += pieces[rng() % pieces.size()];
    }
    std::u16string ours, scalar;
    detail::AppendUtf16(s, false, ours, level().decode_simple);
    detail::AppendUtf16(s, false, scalar, testing_levels::Scalar().decode_simple);
    ASSERT_EQ(ours, scalar) << "text " << i;
  }
}

// The operations on UTF-16 text go the long way round in pieces: the same
// result as converting the whole text, applying the operation to the WTF-8
// and converting back. The texts are long enough for several pieces, and
// surrogate pairs, lone surrogates and line ends fall on the cuts between
// them.
TEST(Utf16Operations, MatchTheWholeTextThroughWtf8) {
  const std::vector<char16_t> units = {u'a',   u'Z',   u' ',   u' ',   u'\r',  u'\n',
                                       u'*',   u'\t',  u'Ж',   u'ж',   0x2029, 0x0301,
                                       0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xFEFF, 0};
  const std::u16string ends = u"\u2029\u2028";
  std::mt19937 rng(1616);
  for (int i = 0; i < 60; ++i) {
    std::u16string s;
    const std::size_t len = i < 10 ? rng() % 50 : 10000 + rng() % 60000;
    while (s.size() < len) {
      const int word = 1 + static_cast<int>(rng() % 8);
      for (int k = 0; k < word; ++k)
        s += rng() % 6
                 ? static_cast<char16_t>((k == 0 && rng() % 4 == 0 ? u'А' : u'а') + rng() % 32)
                 : units[rng() % units.size()];
      s += rng() % 7 ? u' ' : ends[rng() % 2];
    }
    // Something that must not be cut right where a piece of 2^14 units ends.
    if (s.size() > (1u << 15) + 2) {
      const std::u16string odd[] = {u"\U0001F600", std::u16string(1, char16_t(0xD83D)), u"\u2029",
                                    u"\r\n"};
      for (std::size_t cut : {std::size_t{1} << 14, std::size_t{1} << 15}) {
        const std::u16string& o = odd[rng() % 4];
        s.replace(cut - 1, o.size(), o);
      }
    }
    for (const auto op :
         {bukvoplet::Operation::MaskWordTails, bukvoplet::Operation::ExtractInitials,
          bukvoplet::Operation::ExtractCapitalInitials}) {
      const std::u16string expected = bukvoplet::Wtf8ToUtf16(
          bukvoplet::Apply(op, bukvoplet::Utf16ToWtf8(s, ends), bukvoplet::Encoding::Wtf8));
      ASSERT_EQ(bukvoplet::Apply(op, s, ends), expected)
          << "text " << i << ", operation " << int(op);
    }
  }
  EXPECT_EQ(bukvoplet::MaskWordTails(u"\u2029Мама мыла\u2029Раму ", u"\u2029"),
            u"М*** м***\r\nР***");
  EXPECT_EQ(bukvoplet::ExtractInitials(u"Мама мыла\u2029Раму", u"\u2029"), u"МмР");
  EXPECT_EQ(bukvoplet::ExtractCapitalInitials(u"\U00010400bc Мама", u""), u"\U00010400М");
}

}  // namespace
