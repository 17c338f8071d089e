// SPDX-License-Identifier: MIT
// The bit masks of a window of text, and the kernels that fill them and
// write a window's result from them, which each level builds (kernels.h).
#ifndef BUKVOPLET_WINDOW_H
#define BUKVOPLET_WINDOW_H

#include <cstddef>
#include <cstdint>

namespace bukvoplet::detail::fast {

// Bit i describes byte i of the window. One block more at the end holds
// separators and stops only, so that searches always end.
struct Window {
  static constexpr std::size_t kBytes = 4096;
  static constexpr std::size_t kBlocks = kBytes / 64;
  std::uint64_t sep[kBlocks + 1];   // space, CR, LF
  std::uint64_t stop[kBlocks + 1];  // bytes the fast path does not take
  std::uint64_t tail[kBlocks + 1];  // bytes that go on the character before them:
                                    // continuation bytes and combining marks
  std::uint64_t cr[kBlocks + 1];
  std::uint64_t lf[kBlocks + 1];
  std::uint64_t starts[kBlocks + 1];  // word starts: no separator, right behind one
  std::uint64_t ctrl[kBlocks + 1];    // blanks that are no separators
  std::uint64_t star[kBlocks + 1];    // the mask character
  std::uint64_t upper[kBlocks + 1];   // first bytes of characters that may be
                                      // capitals; only when asked for
};

// Lead bytes of two-byte sequences all of whose code points are of a simple
// boundary class: U+00C0..U+02FF and U+0380..U+047F (Latin, Greek,
// Cyrillic). A test checks this against utf8proc.
constexpr unsigned char kFastLeads[2][2] = {{0xC3, 0xCB}, {0xCE, 0xD1}};
constexpr bool IsFastLead(unsigned char b) {
  return (b >= kFastLeads[0][0] && b <= kFastLeads[0][1]) ||
         (b >= kFastLeads[1][0] && b <= kFastLeads[1][1]);
}
// The lead byte of the combining marks U+0300..U+033F (accents, breve,
// diaeresis...: how decomposed й and ё, and stress marks, are written). All
// are of class Extend, so they go on the character before them; the fast
// path takes them behind a letter or another mark.
constexpr unsigned char kMarkLead = 0xCC;

// Fills `m` for the n bytes from q (q a character boundary; n at most
// Window::kBytes), or for fewer: it stops after the first 64-byte block that
// holds a stop byte, and returns how many bytes it classified.
// `after_separator`: whether the character before q is a separator. Stop
// bytes are blanks other than separators (they may turn out trailing), lead
// bytes that are not fast, a continuation byte without a fast lead before
// it, the byte after a fast lead that is no continuation, a combining mark
// right behind a blank or at q, and everything after the bytes classified.
// Blanks that are no separators (tab and the other controls) are word
// characters like any other: the caller must not end its work right behind
// one, as it may turn out trailing.
// With `upper` (for the capitals, which need no `cr`, `lf` or `star`),
// `upper` is filled and those three are left empty.
using ClassifyFn = std::size_t (*)(const unsigned char* q, std::size_t n, bool after_separator,
                                   Window& m);

// What a window's result makes of the bytes of one 64-byte block, bit i
// for byte i: whether it is written, and if so, whether as '*' or as LF
// instead of itself.
struct Kept {
  std::uint64_t keep = 0;
  std::uint64_t star = 0;
  std::uint64_t newline = 0;
};

// Writes the bytes of the window's text [q, q + done) that `kept` keeps
// (one Kept per 64-byte block; no bit at or beyond `done`), in order and
// with what it puts in their place, at w and returns the new end; may
// store up to 64 bytes beyond it. The window holds n bytes from q.
using WriteFn = char* (*)(const unsigned char* q, std::size_t n, std::size_t done, const Kept* kept,
                          char* w);

}  // namespace bukvoplet::detail::fast

#endif
