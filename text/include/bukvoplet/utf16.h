// UTF-16 <-> WTF-8, for text that comes from a UTF-16 toolkit. WTF-8 is
// UTF-8 that also writes a lone surrogate (one without its partner), so that
// such text survives the trip through the operations (Encoding::Wtf8) and
// back unchanged.
#ifndef BUKVOPLET_UTF16_H
#define BUKVOPLET_UTF16_H

#include <string>
#include <string_view>

namespace bukvoplet {

// Returns `text` as WTF-8: surrogate pairs become their code point, lone
// surrogates their own three-byte form. Every code unit that `line_ends`
// holds (at most four of them; a toolkit's paragraph separators, say) is
// written as CR LF instead. Never fails.
std::string Utf16ToWtf8(std::u16string_view text, std::u16string_view line_ends = {});

// Returns `text` (WTF-8) as UTF-16, the inverse of Utf16ToWtf8. A byte that
// begins no valid sequence becomes U+FFFD; an encoded surrogate pair becomes
// the pair.
std::u16string Wtf8ToUtf16(std::string_view text);

}  // namespace bukvoplet

#endif  // BUKVOPLET_UTF16_H
