// The fast path: plain text, 64 bytes at a time.
//
// Most text is words of letters between single spaces and line breaks. For
// such text there is no need to ask where each grapheme cluster ends: when
// every code point of a stretch is of a simple boundary class (no marks,
// joiners, emoji, Hangul or regional indicators), every code point is a
// character. The fast path classifies a window of text into bit masks
// (separators, continuation bytes, word starts, and "stop" bytes it does not
// handle), then writes the window's result from the masks: masking is a
// blend and a compaction of whole 8-byte groups, the initials are found one
// word start at a time. It takes whole words and the separators behind them
// up to the last word start before anything it does not handle: those
// separators are followed by a character that is no blank, so they are not
// trailing. From there the general path goes on.
#ifndef BUKVOPLET_FAST_H
#define BUKVOPLET_FAST_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#include <tmmintrin.h>
#define BUKVOPLET_X86 1
#endif

#include "classes.h"
#include "window.h"

namespace bukvoplet::detail::fast {

// What a sink does with plain text on the fast path.
enum class FastKind { kNone, kMask, kInitials, kCapitals };

// Bit i describes byte i of a 64-byte block.
struct Block {
  std::uint64_t sep;   // space, CR or LF
  std::uint64_t stop;  // a byte the fast path does not take
  std::uint64_t cont;  // the continuation byte of a two-byte character
  std::uint64_t cr;
  std::uint64_t lf;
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
  Block b{0, 0, 0, 0, 0};
  bool prev_lead = lead_carry;
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    const bool cont = c >= 0x80 && c <= 0xBF;
    const bool lead = IsFastLead(c);
    if (c == ' ' || c == '\r' || c == '\n') b.sep |= bit;
    if (c == '\r') b.cr |= bit;
    if (c == '\n') b.lf |= bit;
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
  Block b{0, 0, 0, 0, 0};
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c == ' ' || c == '\r' || c == '\n')
      b.sep |= bit;
    else if (c < 0x20)
      b.stop |= bit;
    if (c == '\r') b.cr |= bit;
    if (c == '\n') b.lf |= bit;
  }
  return b;
}

#if defined(BUKVOPLET_X86)

// Masks of 16 bytes: what both encodings need, and what UTF-8 needs.
struct Masks16 {
  unsigned sep, cr, lf, stop, cont, fast_lead;
};

template <bool kUtf8>
inline Masks16 Classify16(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto all = [](int c) { return _mm_set1_epi8(static_cast<char>(c)); };
  const __m128i cr = _mm_cmpeq_epi8(v, all('\r'));
  const __m128i lf = _mm_cmpeq_epi8(v, all('\n'));
  const __m128i sep = _mm_or_si128(_mm_cmpeq_epi8(v, all(' ')), _mm_or_si128(cr, lf));
  // Signed bytes: 0x00..0x20 are 0..32, 0x80..0xBF are -128..-65 and the
  // fast leads C3..CB, CE..D1 are -61..-53, -50..-47.
  const __m128i low = _mm_cmplt_epi8(v, all(0x21));  // blanks, and every byte from 0x80
  Masks16 m{static_cast<unsigned>(_mm_movemask_epi8(sep)),
            static_cast<unsigned>(_mm_movemask_epi8(cr)),
            static_cast<unsigned>(_mm_movemask_epi8(lf)), 0, 0, 0};
  if constexpr (kUtf8) {
    const __m128i cont = _mm_cmplt_epi8(v, all(-64));
    const __m128i fast =
        _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(v, all(-62)), _mm_cmplt_epi8(v, all(-52))),
                     _mm_and_si128(_mm_cmpgt_epi8(v, all(-51)), _mm_cmplt_epi8(v, all(-46))));
    // Blanks but separators, and lead bytes that are not fast.
    const __m128i stop = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(sep, cont), fast), low);
    m.stop = static_cast<unsigned>(_mm_movemask_epi8(stop));
    m.cont = static_cast<unsigned>(_mm_movemask_epi8(cont));
    m.fast_lead = static_cast<unsigned>(_mm_movemask_epi8(fast));
  } else {
    // Blanks but separators; the high half holds none.
    const __m128i stop = _mm_andnot_si128(sep, _mm_and_si128(low, _mm_cmpgt_epi8(v, all(-1))));
    m.stop = static_cast<unsigned>(_mm_movemask_epi8(stop));
  }
  return m;
}

template <bool kUtf8>
inline Block ClassifyVector(const unsigned char* p, bool& lead_carry) {
  Block b{0, 0, 0, 0, 0};
  std::uint64_t fast = 0;
  for (int k = 0; k < 4; ++k) {
    const Masks16 m = Classify16<kUtf8>(p + 16 * k);
    const int shift = 16 * k;
    b.sep |= std::uint64_t{m.sep} << shift;
    b.cr |= std::uint64_t{m.cr} << shift;
    b.lf |= std::uint64_t{m.lf} << shift;
    b.stop |= std::uint64_t{m.stop} << shift;
    b.cont |= std::uint64_t{m.cont} << shift;
    fast |= std::uint64_t{m.fast_lead} << shift;
  }
  if constexpr (kUtf8) {
    // A continuation byte must follow a fast lead, and a fast lead must be
    // followed by one.
    const std::uint64_t expect = (fast << 1) | (lead_carry ? 1 : 0);
    lead_carry = (fast >> 63) != 0;
    b.stop |= b.cont ^ expect;
  }
  return b;
}

inline Block ClassifyUtf8(const unsigned char* p, bool& lead_carry) {
  return ClassifyVector<true>(p, lead_carry);
}
inline Block ClassifyCp1251(const unsigned char* p) {
  bool unused = false;
  return ClassifyVector<false>(p, unused);
}

#else

inline Block ClassifyUtf8(const unsigned char* p, bool& lead_carry) {
  return ClassifyUtf8Plain(p, lead_carry);
}
inline Block ClassifyCp1251(const unsigned char* p) { return ClassifyCp1251Plain(p); }

#endif

// Walks plain text window by window, handing the result to the masker's
// sink. `kUtf8` chooses the encoding.
template <bool kUtf8>
class Runner {
 public:
  // Room a sink may write beyond what it keeps.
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
    const unsigned char* q = p;  // the window starts here; all before is done
    for (;;) {
      const std::size_t n = static_cast<std::size_t>(end - q) < Window::kBytes
                                ? static_cast<std::size_t>(end - q) : Window::kBytes;
      if (n < 2) return {q, end};
      Classify(q, n, masker.prev_separator());
      const std::size_t stop = NextSet(m_.stop, 0);
      const std::size_t limit = stop < n ? stop : n;
      const std::size_t done = LastSetBefore(m_.starts, limit);
      if (done == 0) return {q, q + limit + 1};  // a long word, or a stop in the first one
      const std::size_t used = out.size();
      out.resize(used + done + kSlack);  // a window never writes more than it reads
      char* w = out.data() + used;
      using SinkT = typename Masker::SinkType;
      if constexpr (SinkT::kFastKind == FastKind::kMask) {
        w = mask_window_(q, n, done, unify, m_, w);
      } else {
        Initials(sink, tables, unify, q, done, masker.prev_separator(), w);
      }
      out.resize(static_cast<std::size_t>(w - out.data()));
      masker.set_prev_separator(true);
      q += done;
      if (stop < n) return {q, q - done + stop + 1};
    }
  }

 private:
  // The initials of the words that start in [q, q + done).
  template <class Sink>
  void Initials(Sink& sink, const Tables& tables, bool unify, const unsigned char* q,
                std::size_t done, bool after_separator, char*& w) {
    // With raw line breaks the CRs and LFs among the separators count;
    // unified ones always pair up and vanish, and spaces leave nothing.
    constexpr bool kLines = Sink::kFastKind == FastKind::kInitials;
    const bool lines = kLines && !unify;
    std::size_t pos = 0;  // the separators from here come next
    if (lines && !after_separator) pos = NextSet(m_.sep, 0);
    for (std::size_t b = 0; b * 64 < done; ++b) {
      std::uint64_t starts = m_.starts[b];
      if ((b + 1) * 64 > done) starts &= (std::uint64_t{1} << (done % 64)) - 1;
      for (; starts; starts &= starts - 1) {
        const std::size_t s = b * 64 + static_cast<std::size_t>(__builtin_ctzll(starts));
        if constexpr (kLines) {
          if (lines) {
            sink.FastSeparators(q + pos, s - pos, w);
            pos = NextSet(m_.sep, s + 1);
          }
        }
        const unsigned char* init = q + s;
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
      }
    }
    if constexpr (kLines) {
      if (lines) sink.FastSeparators(q + pos, done - pos, w);
    }
  }

  void Classify(const unsigned char* q, std::size_t n, bool after_separator) {
    bool carry = false;  // q is a character boundary
    std::uint64_t sep_carry = after_separator ? 1 : 0;
    std::size_t b = 0;
    for (; b * 64 < n; ++b) {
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
      m_.sep[b] = blk.sep;
      m_.stop[b] = blk.stop;
      m_.cont[b] = blk.cont;
      m_.cr[b] = blk.cr;
      m_.lf[b] = blk.lf;
      m_.starts[b] = ~blk.sep & ((blk.sep << 1) | sep_carry);
      sep_carry = blk.sep >> 63;
    }
    m_.sep[b] = m_.stop[b] = ~std::uint64_t{0};
    m_.cont[b] = m_.cr[b] = m_.lf[b] = m_.starts[b] = 0;
  }

  // The first set bit at or after i; the block after the window has all set.
  static std::size_t NextSet(const std::uint64_t* m, std::size_t i) {
    std::size_t b = i / 64;
    std::uint64_t x = m[b] & (~std::uint64_t{0} << (i % 64));
    while (!x) x = m[++b];
    return b * 64 + static_cast<std::size_t>(__builtin_ctzll(x));
  }

  // The last set bit before `limit`, or 0.
  static std::size_t LastSetBefore(const std::uint64_t* m, std::size_t limit) {
    std::size_t b = limit / 64;
    std::uint64_t x = limit % 64 ? m[b] & ((std::uint64_t{1} << (limit % 64)) - 1) : 0;
    while (!x) {
      if (b == 0) return 0;
      x = m[--b];
    }
    return b * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(x));
  }

  Window m_;
  MaskWindowFn mask_window_ = MaskWindowInUse();
};

}  // namespace bukvoplet::detail::fast

#endif  // BUKVOPLET_FAST_H
