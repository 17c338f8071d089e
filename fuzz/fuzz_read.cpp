// SPDX-License-Identifier: MIT
// Text out of files (bukvoplet/read.h) on arbitrary bytes: plain text in
// any encoding, compressed files, zips, EPUBs and FictionBooks, damaged as
// the mutations make them. No crash, every text that comes out is valid
// UTF-8, and reading the same bytes twice gives the same texts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bukvoplet/read.h"

namespace {

bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80                 ? 1
                      : b >= 0xC2 && b <= 0xDF ? 2
                      : b >= 0xE0 && b <= 0xEF ? 3
                      : b >= 0xF0 && b <= 0xF4 ? 4
                                               : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    const auto c1 = static_cast<unsigned char>(len > 1 ? s[i + 1] : 0);
    if ((b == 0xE0 && c1 < 0xA0) || (b == 0xED && c1 > 0x9F) || (b == 0xF0 && c1 < 0x90) ||
        (b == 0xF4 && c1 > 0x8F))
      return false;
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bukvoplet::input::ReadResult first, second;
  const auto texts = bukvoplet::input::TextsOfBytes(bytes, {}, &first);
  for (const auto& t : texts)
    if (!ValidUtf8(t.utf8)) std::abort();
  const auto again = bukvoplet::input::TextsOfBytes(bytes, {}, &second);
  if (again.size() != texts.size() || first.outcome != second.outcome) std::abort();
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (again[i].utf8 != texts[i].utf8 || again[i].info.name != texts[i].info.name) std::abort();
  return 0;
}
