// SPDX-License-Identifier: MIT
// Where a word starts, the rule that all three views rest on, stated once:
// for one character, as the masker reads them (masker.h), and for the 64
// characters of a block at once, as the fast path classifies them
// (classify.inc).
#ifndef BUKVOPLET_WORD_START_H
#define BUKVOPLET_WORD_START_H

#include <cstdint>

namespace bukvoplet::detail {

// A character starts a word - it is the word's initial - when it is no
// separator and the character before it is one. The start of the text
// counts as a separator: the blanks before the first character that is no
// blank are trimmed, and that character starts a word.
constexpr bool StartsWord(bool separator, bool after_separator) {
  return after_separator && !separator;
}

// The same rule for 64 characters at once: bit i of each mask is about the
// character at byte i.
constexpr std::uint64_t StartsWords(std::uint64_t separators, std::uint64_t after_separators) {
  return after_separators & ~separators;
}

}  // namespace bukvoplet::detail

#endif  // BUKVOPLET_WORD_START_H
