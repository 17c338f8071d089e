// The fast path: whole words of plain text at a time.
//
// Most text is words of letters between single spaces and line breaks. For
// such text there is no need to ask where each grapheme cluster ends: when
// every code point of a stretch is of a simple boundary class (no marks,
// joiners, emoji, Hangul or regional indicators), every code point is a
// character. The fast path classifies 64 bytes at a time into bit masks
// (separators, continuation bytes, and "stop" bytes it does not handle),
// then walks the text a word at a time: a word is masked as a whole from its
// length, and the separators behind it are written once a non-blank character
// shows that they are not trailing. At anything else it stops at a character
// boundary and the general path goes on from there.
#ifndef BUKVOPLET_FAST_H
#define BUKVOPLET_FAST_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classes.h"

namespace bukvoplet::detail::fast {

// Bit i describes byte i of a 64-byte block.
struct Block {
  std::uint64_t sep;   // space, CR or LF
  std::uint64_t stop;  // a byte the fast path does not take
  std::uint64_t cont;  // the continuation byte of a two-byte character
};

// Lead bytes of two-byte sequences all of whose code points are of a simple
// boundary class: U+00C0..U+02FF and U+0380..U+047F (Latin, Greek,
// Cyrillic). A test checks this against utf8proc.
constexpr bool IsFastLead(unsigned char b) {
  return (b >= 0xC3 && b <= 0xCB) || (b >= 0xCE && b <= 0xD1);
}

// Plain form, byte by byte. `lead_carry`: on entry, whether the byte before
// the block is a fast lead byte; on return, whether its last byte is.
//
// Stop bytes: blanks other than separators (they may end up trailing), lead
// bytes that are not fast, a continuation byte without a fast lead before it,
// and the byte after a fast lead that is not a continuation.
inline Block ClassifyUtf8Plain(const unsigned char* p, bool& lead_carry) {
  Block b{0, 0, 0};
  bool prev_lead = lead_carry;
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    const bool cont = c >= 0x80 && c <= 0xBF;
    const bool lead = IsFastLead(c);
    if (c == ' ' || c == '\r' || c == '\n') b.sep |= bit;
    if (cont) b.cont |= bit;
    if ((c < 0x20 && c != '\r' && c != '\n') || (c >= 0x80 && !cont && !lead) ||
        cont != prev_lead)
      b.stop |= bit;
    prev_lead = lead;
  }
  lead_carry = prev_lead;
  return b;
}

inline Block ClassifyCp1251Plain(const unsigned char* p) {
  Block b{0, 0, 0};
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c == ' ' || c == '\r' || c == '\n')
      b.sep |= bit;
    else if (c < 0x20)
      b.stop |= bit;
  }
  return b;
}

#if defined(__SSE2__)

struct Masks16 {
  unsigned sep, ctrl, cont, high, fast_lead;
};

inline Masks16 Classify16(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto eq = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  auto gt = [](__m128i a, int c) { return _mm_cmpgt_epi8(a, _mm_set1_epi8(static_cast<char>(c))); };
  auto lt = [](__m128i a, int c) { return _mm_cmplt_epi8(a, _mm_set1_epi8(static_cast<char>(c))); };
  const __m128i cr_lf = _mm_or_si128(eq('\r'), eq('\n'));
  const __m128i sep = _mm_or_si128(eq(' '), cr_lf);
  // Signed bytes: 0x00..0x1F are 0..31, 0x80..0xBF are -128..-65.
  const __m128i ctrl = _mm_andnot_si128(cr_lf, _mm_and_si128(gt(v, -1), lt(v, 0x20)));
  const __m128i cont = lt(v, -64);
  const __m128i fast = _mm_or_si128(_mm_and_si128(gt(v, -62), lt(v, -52)),    // C3..CB
                                    _mm_and_si128(gt(v, -51), lt(v, -46)));  // CE..D1
  return {static_cast<unsigned>(_mm_movemask_epi8(sep)),
          static_cast<unsigned>(_mm_movemask_epi8(ctrl)),
          static_cast<unsigned>(_mm_movemask_epi8(cont)),
          static_cast<unsigned>(_mm_movemask_epi8(v)),
          static_cast<unsigned>(_mm_movemask_epi8(fast))};
}

inline Block ClassifyUtf8(const unsigned char* p, bool& lead_carry) {
  std::uint64_t sep = 0, ctrl = 0, cont = 0, high = 0, fast = 0;
  for (int k = 0; k < 4; ++k) {
    const Masks16 m = Classify16(p + 16 * k);
    sep |= std::uint64_t{m.sep} << (16 * k);
    ctrl |= std::uint64_t{m.ctrl} << (16 * k);
    cont |= std::uint64_t{m.cont} << (16 * k);
    high |= std::uint64_t{m.high} << (16 * k);
    fast |= std::uint64_t{m.fast_lead} << (16 * k);
  }
  const std::uint64_t expect = (fast << 1) | (lead_carry ? 1 : 0);
  lead_carry = (fast >> 63) != 0;
  return {sep, ctrl | (high & ~cont & ~fast) | (cont ^ expect), cont};
}

inline Block ClassifyCp1251(const unsigned char* p) {
  std::uint64_t sep = 0, ctrl = 0;
  for (int k = 0; k < 4; ++k) {
    const Masks16 m = Classify16(p + 16 * k);
    sep |= std::uint64_t{m.sep} << (16 * k);
    ctrl |= std::uint64_t{m.ctrl} << (16 * k);
  }
  return {sep, ctrl, 0};
}

#else

inline Block ClassifyUtf8(const unsigned char* p, bool& lead_carry) {
  return ClassifyUtf8Plain(p, lead_carry);
}
inline Block ClassifyCp1251(const unsigned char* p) { return ClassifyCp1251Plain(p); }

#endif

inline unsigned Popcount(std::uint64_t x) {
#if defined(__POPCNT__)
  return static_cast<unsigned>(__builtin_popcountll(x));
#else
  // Without the instruction the builtin is a library call; this is inline.
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
#endif
}

// Walks plain text a word at a time, handing whole words and separators to
// the masker's sink, which writes them straight into the output buffer.
// `kUtf8` chooses the encoding.
template <bool kUtf8>
class Runner {
 public:
  static constexpr std::size_t kWindow = 4096;  // bytes classified at a time
  static constexpr std::size_t kBlocks = kWindow / 64;
  // Room a sink may write beyond what it keeps (whole-block stores).
  static constexpr std::size_t kSlack = 64;

  // Where a run ended, and from where the fast path may be tried again.
  struct Result {
    const unsigned char* stopped;
    const unsigned char* retry_from;
  };

  // Runs from p, a character boundary behind which no character is open and
  // no blank is held, the last character placed being no blank. Returns a
  // character boundary at which the same holds, except that the masker may
  // be in a word. `unify` reads every CR LF, lone CR and lone LF as one
  // CR LF.
  template <class Masker>
  Result Run(Masker& masker, const Tables& tables, bool unify, std::string& out,
             const unsigned char* p, const unsigned char* end) {
    auto& sink = masker.sink();
    bool after_separator = masker.prev_separator();
    const unsigned char* q = p;  // the window starts here; all before is done
    for (;;) {
      const std::size_t n = static_cast<std::size_t>(end - q) < kWindow
                                ? static_cast<std::size_t>(end - q) : kWindow;
      if (n < 2) return {q, end};
      Classify(q, n);
      // A window never writes more than it reads.
      const std::size_t used = out.size();
      out.resize(used + n + kSlack);
      char* w = out.data() + used;
      const std::size_t nbits = (n + 63) / 64 * 64;
      std::size_t i = 0;  // done up to q + i
      Result stopped{nullptr, nullptr};
      for (;;) {
        // The word (or the rest of it) from i.
        const std::size_t e = NextEvent(i, nbits);
        if (e >= n) break;  // it does not end in this window
        if (Test(stop_, e)) {
          stopped = {q + i, q + e + 1};
          break;
        }
        if (e > i) {
          std::size_t chars = (e - i) - CountCont(i, e);
          if (after_separator) {
            const unsigned char* init = q + i;
            std::size_t len = 1;
            Kind k;
            if constexpr (kUtf8) {
              char32_t cp = *init;
              if (cp >= 0x80) {
                cp = ((cp & 0x1F) << 6) | (init[1] & 0x3F);
                len = 2;
              }
              k = KindOfCodePoint(cp, tables.flags[cp]);
            } else {
              k = tables.cp1251[*init];
            }
            sink.FastInitial(init, len, k, w);
            --chars;
          }
          sink.FastMasked(chars, w);
          after_separator = false;
          i = e;
        }
        // The separators from e: written only when a character that is no
        // blank follows, which shows they are not trailing.
        const std::size_t f = Test(sep_, e + 1) ? NextNonSeparator(e + 1, nbits) : e + 1;
        if (f >= n) break;
        if (Test(stop_, f)) {
          stopped = {q + e, q + f + 1};
          break;
        }
        sink.FastSeparators(q + e, f - e, unify, w);
        after_separator = true;
        i = f;
      }
      out.resize(static_cast<std::size_t>(w - out.data()));
      masker.set_prev_separator(after_separator);
      if (stopped.stopped) return stopped;
      // Go on with a window that starts where the unfinished part begins.
      if (i == 0) return {q, q + n};  // a word or a run of separators longer than a window
      q += i;
    }
  }

 private:
  void Classify(const unsigned char* q, std::size_t n) {
    bool carry = false;  // q is a character boundary
    for (std::size_t b = 0; b * 64 < n; ++b) {
      const unsigned char* src = q + b * 64;
      unsigned char padded[64];
      if (n - b * 64 < 64) {
        // The end of the input: pad with NUL, which stops the run.
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, src, n - b * 64);
        src = padded;
      }
      Block blk;
      if constexpr (kUtf8)
        blk = ClassifyUtf8(src, carry);
      else
        blk = ClassifyCp1251(src);
      sep_[b] = blk.sep;
      stop_[b] = blk.stop;
      cont_[b] = blk.cont;
    }
  }

  bool Test(const std::uint64_t* m, std::size_t i) const { return (m[i / 64] >> (i % 64)) & 1; }

  static std::uint64_t From(std::size_t i) { return ~std::uint64_t{0} << (i % 64); }

  // The first separator or stop byte at or after i, or nbits.
  std::size_t NextEvent(std::size_t i, std::size_t nbits) const {
    std::size_t b = i / 64;
    std::uint64_t m = (sep_[b] | stop_[b]) & From(i);
    while (!m) {
      if (++b * 64 >= nbits) return nbits;
      m = sep_[b] | stop_[b];
    }
    return b * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
  }

  // The first byte at or after i that is no separator, or nbits.
  std::size_t NextNonSeparator(std::size_t i, std::size_t nbits) const {
    std::size_t b = i / 64;
    if (b * 64 >= nbits) return nbits;
    std::uint64_t m = ~sep_[b] & From(i);
    while (!m) {
      if (++b * 64 >= nbits) return nbits;
      m = ~sep_[b];
    }
    return b * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
  }

  // Continuation bytes in [i, e), i < e.
  std::size_t CountCont(std::size_t i, std::size_t e) const {
    if constexpr (!kUtf8) return 0;
    const std::size_t first = i / 64, last = (e - 1) / 64;
    const std::uint64_t to_e = ~std::uint64_t{0} >> (63 - (e - 1) % 64);
    if (first == last) return Popcount(cont_[first] & From(i) & to_e);
    std::size_t count = Popcount(cont_[first] & From(i));
    for (std::size_t b = first + 1; b < last; ++b) count += Popcount(cont_[b]);
    return count + Popcount(cont_[last] & to_e);
  }

  std::uint64_t sep_[kBlocks];
  std::uint64_t stop_[kBlocks];
  std::uint64_t cont_[kBlocks];
};

}  // namespace bukvoplet::detail::fast

#endif  // BUKVOPLET_FAST_H
