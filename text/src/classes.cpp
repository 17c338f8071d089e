// SPDX-License-Identifier: MIT
#include "classes.h"

#include <utf8proc.h>

#include "bukvoplet/cp1251.h"
#include "bukvoplet/unicode.h"
#include "utf8.h"

namespace bukvoplet::detail {
namespace {

bool IsSimpleBoundClass(int bc) {
  return bc == UTF8PROC_BOUNDCLASS_OTHER || bc == UTF8PROC_BOUNDCLASS_CR ||
         bc == UTF8PROC_BOUNDCLASS_LF || bc == UTF8PROC_BOUNDCLASS_CONTROL;
}

Tables Build() {
  Tables t{};
  for (char32_t cp = 0; cp < Tables::kDirect; ++cp) t.flags[cp] = CodePointFlagsSlow(cp);
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp1251ToCodePoint(static_cast<unsigned char>(b));
    // Every byte is one character; the high half holds no blank.
    t.cp1251[b] = KindOfCodePoint(cp, CodePointFlagsSlow(cp));
  }
  for (unsigned pair = 0; pair < 65536; ++pair) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(pair & 0xFF),
                                    static_cast<unsigned char>(pair >> 8)};
    char32_t cp;
    if (utf8::Decode(bytes, bytes + 2, cp) <= 0) continue;  // no code point of one or two bytes
    if (t.flags[cp] & kCapitalFlag)
      t.capital_pair[pair / 8] |= static_cast<std::uint8_t>(1 << (pair % 8));
  }
  return t;
}

}  // namespace

std::uint8_t CodePointFlagsSlow(char32_t cp) {
  const auto c = static_cast<utf8proc_int32_t>(cp);
  std::uint8_t f = 0;
  if (IsSimpleBoundClass(utf8proc_get_property(c)->boundclass)) f |= kSimpleFlag;
  if (unicode::IsCapital(cp)) f |= kCapitalFlag;
  return f;
}

const Tables& GetTables() {
  static const Tables tables = Build();
  return tables;
}

}  // namespace bukvoplet::detail
