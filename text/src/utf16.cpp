#include "bukvoplet/utf16.h"

#include "utf16_encode.h"
#include "utf8.h"

namespace bukvoplet {

std::string Utf16ToWtf8(std::u16string_view text, std::u16string_view line_ends) {
  std::string out(3 * text.size() + 16, '\0');
  const int count = static_cast<int>(line_ends.size() < 4 ? line_ends.size() : 4);
  char* const end = detail::EncodeWtf8InUse()(text.data(), text.size(), line_ends.data(), count,
                                             out.data());
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

std::u16string Wtf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      out.push_back(*p++);
      continue;
    }
    char32_t cp = 0;
    const int n = utf8::Decode<true>(p, end, cp);
    if (n <= 0) {
      out.push_back(u'\uFFFD');
      ++p;
      continue;
    }
    p += n;
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  return out;
}

}  // namespace bukvoplet
