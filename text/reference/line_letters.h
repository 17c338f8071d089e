// SPDX-License-Identifier: MIT
// The letters down the lines, read the literal way, as the reference for
// bukvoplet/acrostic.h: the text split into lines, each line into its
// characters (oracle::Segment), and each character looked at on its own.
// Slow on purpose; feed it short texts only.
#ifndef BUKVOPLET_REFERENCE_LINE_LETTERS_H
#define BUKVOPLET_REFERENCE_LINE_LETTERS_H

#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/acrostic.h"

namespace oracle {

// The lines of `text`: what each CR LF, lone CR or lone LF ends, and the
// rest after the last one (empty if the text ends with a break).
std::vector<std::string_view> SplitLines(std::string_view text);

// The letters of one line (no CR or LF in it), in order, each as the
// reader gives it: the character's first kCharacterPrefix code points.
std::vector<std::string> LettersOfLine(std::string_view line, bukvoplet::Encoding encoding);

// The same letters as read: a Latin look-alike (A as А, p as р...) in a
// word of letters that are all Cyrillic or look-alikes, one at least
// Cyrillic, as the Cyrillic letter.
std::vector<std::string> LettersOfLineAsRead(std::string_view line, bukvoplet::Encoding encoding);

// What LineLetters gives, with the letters counted: one entry for each line
// that holds a letter.
std::vector<bukvoplet::OwnedLineLetter> ReadLineLetters(std::string_view text,
                                                        bukvoplet::Encoding encoding,
                                                        std::size_t nth);

}  // namespace oracle

#endif
