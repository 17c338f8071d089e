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

#include "classes.h"
#include "window.h"

namespace bukvoplet::detail::fast {

// What a sink does with plain text on the fast path.
enum class FastKind { kNone, kMask, kInitials, kCapitals };

constexpr bool IsFastLead(unsigned char b) {
  return (b >= kFastLeads[0][0] && b <= kFastLeads[0][1]) ||
         (b >= kFastLeads[1][0] && b <= kFastLeads[1][1]);
}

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
      const std::size_t left = static_cast<std::size_t>(end - q);
      if (left < 2) return {q, end};
      // Classified only up to the first stop, so that text full of them
      // costs little more here than it gains.
      const std::size_t n =
          classify_(q, left < Window::kBytes ? left : Window::kBytes, masker.prev_separator(), m_);
      // Have the next window on its way from memory while this one is done.
      for (std::size_t at = n; at < 2 * n && at < left; at += 64) __builtin_prefetch(q + at);
      const std::size_t stop = NextSet(m_.stop, 0);
      const std::size_t limit = stop < n ? stop : n;
      const std::size_t done = LastNonBlankStartBefore(limit);
      if (done == 0) {  // a long word, or a stop in the first one
        return {q, limit < left ? q + limit + 1 : end};
      }
      const std::size_t used = out.size();
      out.resize(used + done + kSlack);  // a window never writes more than it reads
      char* w = out.data() + used;
      using SinkT = typename Masker::SinkType;
      if constexpr (SinkT::kFastKind == FastKind::kMask) {
        w = mask_window_(q, n, done, unify, m_, w);
      } else {
        Initials(sink, tables, unify, q, done, w);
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
                std::size_t done, char*& w) {
    // With raw line breaks the CRs and LFs among the separators count, and
    // so does a space right behind one, which closes the CRs still open;
    // unified line breaks always pair up and vanish, and spaces leave
    // nothing.
    const bool lines = Sink::kFastKind == FastKind::kInitials && !unify;
    std::uint64_t line_carry = 0;
    for (std::size_t b = 0; b * 64 < done; ++b) {
      const std::uint64_t starts = m_.starts[b];
      std::uint64_t events = starts;
      if (lines) {
        const std::uint64_t line = m_.cr[b] | m_.lf[b];
        const std::uint64_t space = m_.sep[b] & ~line;
        events |= line | (space & ((line << 1) | line_carry));
        line_carry = line >> 63;
      }
      if ((b + 1) * 64 > done) events &= (std::uint64_t{1} << (done % 64)) - 1;
      for (; events; events &= events - 1) {
        const unsigned j = static_cast<unsigned>(__builtin_ctzll(events));
        const unsigned char* at = q + b * 64 + j;
        if constexpr (Sink::kFastKind == FastKind::kInitials) {
          if (!((starts >> j) & 1)) {
            sink.FastSeparator(*at, w);
            continue;
          }
        }
        if constexpr (Sink::kFastKind == FastKind::kCapitals) {
          bool capital;
          if constexpr (kUtf8) {
            const unsigned pair = at[0] | (unsigned{at[1]} << 8);  // a separator follows
            capital = (tables.capital_pair[pair / 8] >> (pair % 8)) & 1;
          } else {
            capital = tables.cp1251[*at] == kCapital;
          }
          if (!capital) continue;
        }
        // An initial here is a code point of one or two bytes and the
        // marks on it, if any.
        std::size_t len = 1;
        if constexpr (kUtf8) {
          len += *at >> 7;
          if (at[len] == kMarkLead) len = 1 + TailAfter(b * 64 + j);
        }
        sink.FastInitial(at, len, w);
      }
    }
  }

  // How many bytes right after byte i go on its character.
  std::size_t TailAfter(std::size_t i) const {
    const std::size_t b = (i + 1) / 64, at = (i + 1) % 64;
    std::uint64_t t = m_.tail[b] >> at;
    if (at) t |= m_.tail[b + 1] << (64 - at);
    return static_cast<std::size_t>(__builtin_ctzll(~t));  // a separator ends every run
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
    std::uint64_t x = limit % 64 ? (m_.starts[b] & ~m_.ctrl[b]) & ((std::uint64_t{1} << (limit % 64)) - 1) : 0;
    while (!x) {
      if (b == 0) return 0;
      --b;
      x = m_.starts[b] & ~m_.ctrl[b];
    }
    return b * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(x));
  }

  Window m_;
  MaskWindowFn mask_window_ = MaskWindowInUse();
  ClassifyFn classify_ = kUtf8 ? ClassifyInUse().utf8 : ClassifyInUse().cp1251;
};

}  // namespace bukvoplet::detail::fast

#endif  // BUKVOPLET_FAST_H
