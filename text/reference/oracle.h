// SPDX-License-Identifier: MIT
// The text operations written literally, kept as a reference for the
// engine: positions counted from 1, the deletion loop searching again from
// the start after every deletion, the capital test comparing a character (its
// first kCharacterPrefix code points) with its lowercase form. Slow on
// purpose; feed it short texts only.
#ifndef BUKVOPLET_REFERENCE_ORACLE_H
#define BUKVOPLET_REFERENCE_ORACLE_H

#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/text.h"

namespace oracle {

// A text as its characters, each the bytes it is made of.
using Chars = std::vector<std::string>;

// Splits UTF-8 the literal way: utf8proc's decoder and its stateful grapheme
// break test between every two code points, CR and LF apart, every byte that
// does not decode a character of its own; with `surrogates`, an encoded
// surrogate (WTF-8) decodes as a code point.
Chars SegmentUtf8(std::string_view text, bool surrogates);
// Every byte a character.
Chars SegmentCp1251(std::string_view text);
Chars Segment(std::string_view text, bukvoplet::Encoding encoding);
std::string Join(const Chars& chars);

Chars TrimBlanks(const Chars& text);
Chars MaskWordTails(const Chars& text);
void DeleteAllOccurrences(Chars& s, const Chars& pattern);
Chars ExtractInitials(const Chars& text);
Chars ExtractCapitalInitials(const Chars& text, bukvoplet::Encoding encoding);

// The operation on a byte string, through the functions above.
std::string Apply(bukvoplet::Operation op, std::string_view text, bukvoplet::Encoding encoding);

// What a reader of lines sees: every CR LF, lone CR and lone LF made CR LF.
std::string UnifyLineBreaks(std::string_view text);
// Every CR LF written as LF.
std::string CrLfToLf(std::string_view text);

}  // namespace oracle

#endif
