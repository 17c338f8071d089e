// SPDX-License-Identifier: MIT
// How bukvoplet-cli writes what it finds.
#ifndef BUKVOPLET_CLI_OUTPUT_H
#define BUKVOPLET_CLI_OUTPUT_H

#include <string>
#include <string_view>

namespace bukvoplet::cli {

// A file name as one field of a tab-separated line, readable and never
// ambiguous: a backslash is written `\\`, a tab `\t`, a line feed `\n`, a
// carriage return `\r`, and every other control character, and every byte
// that is not part of valid UTF-8, `\xHH` (two lowercase hex digits).
// Everything else, UTF-8 letters of any script included, stays as it is.
std::string EscapeName(std::string_view name);

// `text` as a JSON string, quotes included: UTF-8 as it is, the quote, the
// backslash and control characters escaped, and each byte that is not part
// of valid UTF-8 as U+FFFD, so that the line is valid JSON.
std::string JsonString(std::string_view text);

// Where the letter read from a line stands in it: the first letter, or the
// last (`last`). `before` + `letter` + `after` is the line; `letter` is
// empty when the line holds none.
struct MarkedLine {
  std::string_view before, letter, after;
};
MarkedLine MarkLetter(std::string_view line, bool last);

}  // namespace bukvoplet::cli

#endif  // BUKVOPLET_CLI_OUTPUT_H
