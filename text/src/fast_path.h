// SPDX-License-Identifier: MIT
// The fast path: simple text, 64 bytes at a time.
//
// Most text is words of letters between single spaces and line breaks. For
// such text there is no need to ask where each grapheme cluster ends: when
// every code point of a stretch is of a simple boundary class (no marks,
// joiners, emoji, Hangul or regional indicators), every code point is a
// character. The fast path classifies a window of text into bit masks
// (separators, continuation bytes, word starts, and "stop" bytes it does not
// handle) and decides how far it goes: whole words and the separators behind
// them up to the last word start before anything it does not handle (those
// separators are followed by a character that is no blank, so they are not
// trailing). What the result makes of those bytes is the view's to say
// (views.h), on the masks of each 64-byte block; a level's kernel then
// writes the kept bytes, with '*' and LF put in (write_window.inc). From
// where it stops the general path goes on.
#ifndef BUKVOPLET_FAST_PATH_H
#define BUKVOPLET_FAST_PATH_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "classes.h"
#include "kernels.h"
#include "window.h"

namespace bukvoplet::detail::fast {

// What the fast path knows of the characters in one 64-byte block of a
// window, for the views to state their rules on (views.h). Bit i is about
// the character whose first byte is byte i of the block; only characters
// before the end of the window's work are set. Line breaks come in the form
// the general path gives them (LineBreaks, segmenters.h): either CR and LF
// as they are, or each line break read as one, never both.
struct Block {
  std::uint64_t chars;        // every character
  std::uint64_t sep;          // separators that come as they are: space, CR, LF
  std::uint64_t cr;           // CRs as they come,
  std::uint64_t cr_lf;        // of them those right before an LF,
  std::uint64_t cr_after_cr;  // and those right behind another CR
  std::uint64_t lf;           // LFs as they come,
  std::uint64_t lf_after_cr;  // of them those right behind a CR
  std::uint64_t breaks;       // line breaks read as one (the LF of a CR LF goes on its CR)
  std::uint64_t starts;       // word starts: the initials
  std::uint64_t lone_star;    // the mask character '*' with nothing going on it

  // The initials that are capitals (classified for the capitals only).
  std::uint64_t Capitals() const {
    std::uint64_t capitals = 0;
    for (std::uint64_t s = starts & upper; s; s &= s - 1) {
      const unsigned j = static_cast<unsigned>(__builtin_ctzll(s));
      capitals |= std::uint64_t{IsCapital(*tables, bytes + j, utf8)} << j;
    }
    return capitals;
  }

  // Whether the character at `at`, followed by at least one more byte, is a
  // capital.
  static bool IsCapital(const Tables& tables, const unsigned char* at, bool utf8) {
    if (utf8) {
      const unsigned pair = at[0] | (unsigned{at[1]} << 8);
      return (tables.capital_pair[pair / 8] >> (pair % 8)) & 1;
    }
    return tables.cp1251[*at] == kCapital;
  }

  std::uint64_t upper;  // first bytes of characters that may be capitals
  const unsigned char* bytes;
  const Tables* tables;
  bool utf8;
};

// Walks simple text window by window, handing the result to the masker's
// view. `kUtf8` chooses the encoding.
//
// A view that the fast path takes has, besides its calls for the general
// path (one per character), these:
//   kFastCapitals       whether its rule asks Block::Capitals();
//   kFastKeepsMost      whether its result is about as long as the text;
//   FastBlock(f, k)     its rule for a block of a window: which characters
//                       it keeps whole, and which it writes as one '*' or
//                       one LF (the bits of `k` at their first bytes);
//   FastWindow(m, done, kept)
//                       anything its rule needs to see the whole window
//                       for, once the blocks [0, done) are in `kept`.
template <bool kUtf8>
class Runner {
 public:
  // Room a view may write beyond what it keeps.
  static constexpr std::size_t kSlack = 64;

  // With the kernels of one level; without (null), it is never run.
  // `unify`: line breaks are read as one (Block::breaks).
  Runner(const Kernels* kernels, bool unify)
      : write_window_(kernels ? kernels->write_window : nullptr),
        classify_(!kernels ? nullptr
                  : kUtf8  ? kernels->classify_utf8
                           : kernels->classify_cp1251),
        classify_upper_(!kernels ? nullptr
                        : kUtf8  ? kernels->classify_utf8_upper
                                 : kernels->classify_cp1251_upper),
        unify_(unify) {}

  // Where a run ended, and from where the fast path may be tried again.
  struct Result {
    const unsigned char* stopped;
    const unsigned char* retry_from;
  };

  // Runs from p, a character boundary behind which no character is open and
  // no blank is held, the last character placed being no blank. Returns a
  // character boundary at which the same holds, except that the masker may
  // be in a word.
  template <class Masker>
  Result Run(Masker& masker, const Tables& tables, std::string& out, const unsigned char* p,
             const unsigned char* end) {
    using View = typename Masker::ViewType;
    View& view = masker.view();
    const unsigned char* q = p;  // the window starts here; all before is done
    for (;;) {
      const std::size_t left = static_cast<std::size_t>(end - q);
      if (left < 2) return {q, end};
      // Classified only up to the first stop, so that text full of them
      // costs little more here than it gains.
      const std::size_t n = (View::kFastCapitals ? classify_upper_ : classify_)(
          q, left < Window::kBytes ? left : Window::kBytes, masker.prev_separator(), m_);
      // Have the next window on its way from memory while this one is done.
      for (std::size_t at = n; at < 2 * n && at < left; at += 64) __builtin_prefetch(q + at);
      const std::size_t stop = NextSet(m_.stop, 0);
      const std::size_t limit = stop < n ? stop : n;
      const std::size_t done = LastNonBlankStartBefore(limit);
      if (done == 0) {  // a long word, or a stop in the first one
        return {q, limit < left ? q + limit + 1 : end};
      }
      if (unify_)
        Keep<true>(view, tables, q, done);
      else
        Keep<false>(view, tables, q, done);
      if constexpr (View::kFastKeepsMost) {
        const std::size_t used = out.size();
        out.resize(used + done + kSlack);  // a window never writes more than it reads
        char* const w = write_window_(q, n, done, kept_, out.data() + used);
        out.resize(static_cast<std::size_t>(w - out.data()));
      } else {
        // Written here first, so that the output need not grow by a whole
        // window each time for a result that is mostly shorter.
        char* const w = write_window_(q, n, done, kept_, scratch_);
        out.append(scratch_, static_cast<std::size_t>(w - scratch_));
      }
      masker.set_prev_separator(true);
      q += done;
      if (stop < n) return {q, q - done + stop + 1};
    }
  }

 private:
  // States what each block of the window's text [q, q + done) is made
  // of, asks the view's rule, and fills kept_ from its answer.
  template <bool kUnify, class View>
  void Keep(View& view, const Tables& tables, const unsigned char* q, std::size_t done) {
    std::uint64_t cr_carry = 0;     // the last block ended in a CR
    std::uint64_t whole_carry = 0;  // and in a character kept whole
    for (std::size_t b = 0; b * 64 < done; ++b) {
      const std::uint64_t valid =
          (b + 1) * 64 > done ? (std::uint64_t{1} << (done % 64)) - 1 : ~std::uint64_t{0};
      const std::uint64_t cr = m_.cr[b] & valid, lf = m_.lf[b] & valid;
      const std::uint64_t cr_before = (m_.cr[b] << 1) | cr_carry;
      const std::uint64_t lf_after_cr = lf & cr_before;
      cr_carry = m_.cr[b] >> 63;
      std::uint64_t tail = kUtf8 ? m_.tail[b] : 0;  // the code page has none
      std::uint64_t tail_next = (tail >> 1) | (m_.tail[b + 1] << 63);
      Block f;
      f.sep = m_.sep[b] & valid;
      if constexpr (kUnify) {
        // A line break read as one: CR LF, a lone CR or a lone LF, at its
        // first byte. The LF of a CR LF goes on it, as a mark goes on a
        // letter (a CR at a window's end is never one: a word follows).
        f.breaks = cr | lf;
        f.sep &= ~f.breaks;
        if (cr | cr_before) {  // most text has no CR at all
          tail |= lf_after_cr;
          tail_next |= ((m_.lf[b + 1] & cr_carry) << 63) | (lf_after_cr >> 1);
          f.breaks &= ~lf_after_cr;
        }
        f.cr = f.cr_lf = f.cr_after_cr = f.lf = f.lf_after_cr = 0;
      } else {
        const std::uint64_t lf_next = (m_.lf[b] >> 1) | (m_.lf[b + 1] << 63);
        f.breaks = 0;
        f.cr = cr;
        f.cr_lf = cr & lf_next;
        f.cr_after_cr = cr & cr_before;
        f.lf = lf;
        f.lf_after_cr = lf_after_cr;
      }
      f.chars = ~tail & valid;
      f.starts = m_.starts[b] & valid;
      f.lone_star = m_.star[b] & f.chars & ~tail_next;
      f.upper = m_.upper[b];
      f.bytes = q + 64 * b;
      f.tables = &tables;
      f.utf8 = kUtf8;
      Kept k;
      view.FastBlock(f, k);
      // A character kept whole keeps the bytes that go on it; one written
      // as '*' or LF loses them.
      const std::uint64_t first_tail = ((k.keep << 1) | whole_carry) & tail;
      const std::uint64_t whole_tails = ((tail + first_tail) ^ tail) & tail;
      whole_carry = ((k.keep | whole_tails) >> 63) & 1;
      k.keep = (k.keep | whole_tails | k.star | k.newline) & valid;
      k.newline &= ~lf;  // an LF written as LF is only kept: nothing to put in
      kept_[b] = k;
    }
    view.FastWindow(m_, done, kept_);
  }

  // The first set bit at or after i; the block after the window has all set.
  static std::size_t NextSet(const std::uint64_t* m, std::size_t i) {
    std::size_t b = i / 64;
    std::uint64_t x = m[b] & (~std::uint64_t{0} << (i % 64));
    while (!x) x = m[++b];
    return b * 64 + static_cast<std::size_t>(__builtin_ctzll(x));
  }

  // The last word start before `limit` whose character is no blank, or 0:
  // all before it can be written, as a character that is no blank follows.
  std::size_t LastNonBlankStartBefore(std::size_t limit) const {
    std::size_t b = limit / 64;
    std::uint64_t x =
        limit % 64 ? (m_.starts[b] & ~m_.ctrl[b]) & ((std::uint64_t{1} << (limit % 64)) - 1) : 0;
    while (!x) {
      if (b == 0) return 0;
      --b;
      x = m_.starts[b] & ~m_.ctrl[b];
    }
    return b * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(x));
  }

  Window m_;
  Kept kept_[Window::kBlocks];
  char scratch_[Window::kBytes + kSlack];
  WriteFn write_window_;
  ClassifyFn classify_;
  ClassifyFn classify_upper_;
  bool unify_;
};

}  // namespace bukvoplet::detail::fast

#endif  // BUKVOPLET_FAST_PATH_H
