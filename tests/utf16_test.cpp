// UTF-16 to WTF-8 and back: every form the processor can run, on random
// texts full of the edges (one, two and three-byte ranges, surrogates paired
// and alone, line ends to be replaced).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bukvoplet/utf16.h"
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

TEST(Utf16, EveryFormRoundTripsAndAgrees) {
  const std::vector<char16_t> units = {u'a', u' ', u'\0', 0x7F, 0x80, u'Ж', u'ё', 0x7FF, 0x800,
                                       0x2028, 0x2029, 0xFDD0, 0xFDD1, 0xD83D, 0xDE00, 0xDBFF,
                                       0xDC00, 0xFFFF, 0x0301, u'\r'};
  const std::u16string end_sets[] = {u"", u"\u2029", u"\u2029\u2028\uFDD0\uFDD1", u"a\r"};
  std::vector<detail::EncodeWtf8Fn> forms = {detail::EncodeWtf8Plain()};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("ssse3")) forms.push_back(detail::EncodeWtf8Ssse3());
#endif
  const detail::EncodeWtf8Fn saved = detail::EncodeWtf8InUse();
  std::mt19937 rng(16);
  for (int i = 0; i < 20000; ++i) {
    std::u16string s;
    const int len = static_cast<int>(rng() % 40);
    const bool cyrillic = i % 2;  // long plain runs, with an edge now and then
    for (int k = 0; k < len; ++k)
      s += cyrillic && rng() % 8 ? static_cast<char16_t>(u'а' + rng() % 32) : units[rng() % units.size()];
    const std::u16string& ends = end_sets[i % 4];
    std::string first;
    for (detail::EncodeWtf8Fn form : forms) {
      detail::EncodeWtf8InUse() = form;
      const std::string wtf8 = bukvoplet::Utf16ToWtf8(s, ends);
      if (form == forms.front()) first = wtf8;
      ASSERT_EQ(wtf8, first) << "forms differ on text " << i;
      ASSERT_EQ(bukvoplet::Wtf8ToUtf16(wtf8), Replaced(s, ends)) << "text " << i;
    }
  }
  detail::EncodeWtf8InUse() = saved;
}

}  // namespace
