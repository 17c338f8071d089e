// SPDX-License-Identifier: MIT
// The first stage of the engine (engine.h): bytes to characters, in each
// encoding, and the line breaks read as they come or each as one.
// Stretches of simple text go to the fast path (fast_path.h) instead.
#ifndef BUKVOPLET_SEGMENTERS_H
#define BUKVOPLET_SEGMENTERS_H

#include <utf8proc.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "classes.h"
#include "fast_path.h"
#include "utf8.h"

namespace bukvoplet::detail {

// The line-break contract of the engine, for both its paths: when asked to,
// CR LF, a lone CR and a lone LF are each read as one line break, a
// separator of its own (kBreak), handed on as CR LF (and held so among
// blanks); otherwise CR and LF are handed on as they come (kCR, kLF). The
// fast path reads them the same way (fast::Runner), so that the views see
// line breaks in one form or the other, never work it out themselves.
template <class Next>
class LineBreaks {
 public:
  LineBreaks(Next& next, bool unify) : next_(next), unify_(unify) {}

  void CrOrLf(char c) {
    if (!unify_) {
      next_.Char(&c, 1, c == '\r' ? kCR : kLF);
      return;
    }
    if (c == '\n' && after_cr_) {
      after_cr_ = false;  // the LF of a CR LF: read with its CR
      return;
    }
    after_cr_ = (c == '\r');
    next_.Char("\r\n", 2, kBreak);
  }
  // Any character but CR and LF.
  void Other() { after_cr_ = false; }

  // n blank bytes, each a character of its own.
  void Blanks(const unsigned char* p, std::size_t n) {
    if (!unify_) return next_.Blanks(p, n);
    const unsigned char* const end = p + n;
    while (p < end) {
      const unsigned char* q = p;
      while (q < end && *q != '\r' && *q != '\n') ++q;
      if (q == p) {
        CrOrLf(static_cast<char>(*p++));
        continue;
      }
      after_cr_ = false;
      next_.Blanks(p, static_cast<std::size_t>(q - p));
      p = q;
    }
  }

 private:
  Next& next_;
  bool unify_;
  bool after_cr_ = false;
};

// Windows-1251: every byte is one character.
template <class Next>
class Cp1251Segmenter {
 public:
  Cp1251Segmenter(Next& next, bool unify, const Kernels* kernels)
      : next_(next), breaks_(next, unify), fast_(kernels != nullptr), runner_(kernels, unify) {}

  void Feed(const unsigned char* p, const unsigned char* end) {
    const Tables& tables = GetTables();
    const Kind* kinds = tables.cp1251;
    const unsigned char* retry_from = p;
    for (; p < end; ++p) {
      if constexpr (Next::kFast) {
        if (fast_ && p >= retry_from && next_.ReadyForRun() && !IsBlank(kinds[*p])) {
          const auto r = runner_.Run(next_, tables, *next_.view().out, p, end);
          retry_from = r.retry_from;
          p = r.stopped;
          if (p == end) break;
        }
      }
      if constexpr (Next::kSimpleRuns) {
        // Every byte is a character of its own: all up to the next CR or
        // LF go on at once, blanks among them.
        const unsigned char* const q = LineBreakOrEnd(p, end);
        if (q != p) {
          breaks_.Other();
          next_.SimpleRun(p, q);
          p = q;
          if (p == end) break;
        }
        breaks_.CrOrLf(static_cast<char>(*p));
        continue;
      }
      const Kind k = kinds[*p];
      if (IsBlank(k)) {  // the high half holds no blank
        const unsigned char* q = p + 1;
        while (q < end && unicode::IsAsciiBlank(*q)) ++q;
        breaks_.Blanks(p, static_cast<std::size_t>(q - p));
        p = q - 1;
      } else {
        breaks_.Other();
        next_.Char(reinterpret_cast<const char*>(p), 1, k);
      }
    }
  }
  void Finish() { next_.Finish(); }
  std::int64_t FirstInvalidOffset() const { return -1; }

 private:
  // The first CR or LF from p, or end.
  static const unsigned char* LineBreakOrEnd(const unsigned char* p, const unsigned char* end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const auto* e = lf != nullptr ? static_cast<const unsigned char*>(lf) : end;
    const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(e - p));
    return cr != nullptr ? static_cast<const unsigned char*>(cr) : e;
  }

  Next& next_;
  LineBreaks<Next> breaks_;
  bool fast_;
  fast::Runner<false> runner_;
};

// UTF-8: characters are extended grapheme clusters, CR and LF always apart,
// each byte of an invalid sequence a character of its own. With kWtf8, an
// encoded lone surrogate is a code point like any other.
template <class Next, bool kWtf8>
class UnicodeSegmenter {
 public:
  UnicodeSegmenter(Next& next, bool unify, const Kernels* kernels)
      : next_(next), breaks_(next, unify), fast_(kernels != nullptr), runner_(kernels, unify) {}

  void Feed(const unsigned char* begin, const unsigned char* end) {
    tables_ = &GetTables();
    const unsigned char* p = begin;
    if (partial_len_ > 0) p = CompletePartial(p, end);
    const unsigned char* retry_from = p;
    while (p < end) {
      if constexpr (Next::kFast) {
        if (fast_ && p >= retry_from && FastPathFits(*p)) {
          EndCluster();  // certain: both it and what follows are simple
          const auto r = runner_.Run(next_, *tables_, *next_.view().out, p, end);
          retry_from = r.retry_from;
          p = r.stopped;
          if (p == end) break;
        }
      }
      if constexpr (Next::kSimpleRuns) {
        if (!cluster_ || last_simple_) {
          const unsigned char* const q = SimpleRunEnd(p, end);
          if (q != p) {
            EndCluster();
            breaks_.Other();
            next_.SimpleRun(p, q);
            p = q;
            continue;
          }
        }
      }
      if (unicode::IsAsciiBlank(*p) && end - p > 1 && unicode::IsAsciiBlank(p[1]) &&
          (!cluster_ || last_simple_)) {
        // A run of blanks: each a character of its own, but the last, on
        // which a mark behind it may go.
        const unsigned char* q = p + 2;
        while (q < end && unicode::IsAsciiBlank(*q)) ++q;
        EndCluster();
        breaks_.Blanks(p, static_cast<std::size_t>(q - 1 - p));
        p = q - 1;
        continue;
      }
      if (*p < 0x80) {
        CodePoint(*p, p, 1, true);
        ++p;
        continue;
      }
      char32_t cp = 0;
      const int n = utf8::Decode<kWtf8>(p, end, cp);
      if (n > 0) {
        CodePoint(cp, p, n, true);
        p += n;
      } else if (n == 0) {  // the chunk ends inside a sequence
        partial_offset_ = fed_ + (p - begin);
        while (p < end) partial_[partial_len_++] = *p++;
      } else {
        Invalid(p, fed_ + (p - begin));
        ++p;
      }
    }
    fed_ += end - begin;
    KeepCluster();
  }

  void Finish() {
    for (int i = 0; i < partial_len_; ++i) Invalid(&partial_[i], partial_offset_ + i);
    partial_len_ = 0;
    EndCluster();
    next_.Finish();
  }

  std::int64_t FirstInvalidOffset() const { return first_invalid_; }

 private:
  // Whether the fast path may take over before byte `b`: the open cluster
  // is one simple code point that is no blank, and `b` begins a simple one.
  bool FastPathFits(unsigned char b) const {
    if (!cluster_ || cluster_code_points_ != 1 || !last_simple_ || cluster_first_cp_ <= 0x20)
      return false;
    return (b > 0x20 && b < 0x80) || fast::IsFastLead(b);
  }

  // For a reader that takes simple runs: where the run of code points from
  // p ends, each of them ASCII other than CR and LF or a two-byte sequence
  // of a fast lead (all of a simple boundary class), and each followed by
  // another such code point, so that each is a character of its own. The
  // last code point of such a stretch is left to the general path, as a mark
  // may go on it.
  static const unsigned char* SimpleRunEnd(const unsigned char* p, const unsigned char* end) {
    const unsigned char* r = p;
    const unsigned char* last = p;  // where the last code point seen begins
    while (r < end) {
      const unsigned char b = *r;
      if (b < 0x80) {
        if (b == '\r' || b == '\n') break;
        last = r++;
      } else if (fast::IsFastLead(b) && end - r > 1 && (r[1] & 0xC0) == 0x80) {
        last = r;
        r += 2;
      } else {
        break;
      }
    }
    return last;
  }

  // Continues the sequence that the previous chunk ended inside.
  const unsigned char* CompletePartial(const unsigned char* p, const unsigned char* end) {
    for (;;) {
      char32_t cp = 0;
      const int n = utf8::Decode<kWtf8>(partial_, partial_ + partial_len_, cp);
      if (n > 0) {
        partial_len_ = 0;
        CodePoint(cp, partial_, n, false);
        return p;
      }
      if (n < 0) {
        // The byte just taken broke the sequence: what came before it is a
        // lead byte and continuation bytes, each invalid on its own; the
        // byte itself is read again from the chunk.
        --p;
        const int bad = partial_len_ - 1;
        partial_len_ = 0;
        for (int i = 0; i < bad; ++i) Invalid(&partial_[i], partial_offset_ + i);
        return p;
      }
      if (p == end) return p;  // still incomplete
      partial_[partial_len_++] = *p++;
    }
  }

  void CodePoint(char32_t cp, const unsigned char* bytes, int n, bool in_chunk) {
    if (cp == '\r' || cp == '\n') {
      EndCluster();
      breaks_.CrOrLf(static_cast<char>(cp));
      return;
    }
    breaks_.Other();
    const std::uint8_t f = CodePointFlags(*tables_, cp);
    const bool simple = f & kSimpleFlag;
    bool boundary;
    if (!cluster_) {
      boundary = true;
      gb_state_ = 0;
    } else if (simple && last_simple_) {
      boundary = true;
      gb_state_ = 0;  // the next slow call starts from last_cp_ alone
    } else {
      boundary = utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(last_cp_),
                                                  static_cast<utf8proc_int32_t>(cp), &gb_state_);
    }
    last_cp_ = cp;
    last_simple_ = simple;
    const char* q = reinterpret_cast<const char*>(bytes);
    const auto len = static_cast<std::size_t>(n);
    if (boundary) {
      EndCluster();
      cluster_ = true;
      cluster_first_cp_ = cp;
      cluster_code_points_ = 1;
      cluster_flags_ = f;
      if (in_chunk) {
        cluster_in_carry_ = false;
        cluster_ptr_ = q;
        cluster_len_ = len;
      } else {
        cluster_in_carry_ = true;
        carry_.assign(q, len);
      }
      return;
    }
    if (cluster_code_points_ < kCharacterPrefix) {
      ++cluster_code_points_;
      cluster_flags_ |= f;
      if (cluster_in_carry_)
        carry_.append(q, len);
      else
        cluster_len_ += len;  // contiguous in the chunk
      return;
    }
    // A code point beyond the character's prefix: the prefix is handed on,
    // and the rest goes on behind it as it comes.
    if (cluster_code_points_ == kCharacterPrefix) {
      ++cluster_code_points_;
      BeginLongCluster();
    }
    if (in_chunk && cluster_len_ > 0 && cluster_ptr_ + cluster_len_ == q) {
      cluster_len_ += len;
      return;
    }
    PassRest();
    if (in_chunk) {
      cluster_ptr_ = q;
      cluster_len_ = len;
    } else {
      next_.More(q, len);
    }
  }

  void Invalid(const unsigned char* byte, std::int64_t offset) {
    if (first_invalid_ < 0) first_invalid_ = offset;
    EndCluster();
    breaks_.Other();
    next_.Char(reinterpret_cast<const char*>(byte), 1, kOther);
  }

  Kind ClusterKind() const {
    return cluster_code_points_ == 1         ? KindOfCodePoint(cluster_first_cp_, cluster_flags_)
           : (cluster_flags_ & kCapitalFlag) ? kCapital
                                             : kOther;
  }

  bool Long() const { return cluster_code_points_ > kCharacterPrefix; }

  // Hands on the prefix of a character that is longer; what follows of it
  // is then kept as cluster_ptr_ and cluster_len_ in the chunk only.
  void BeginLongCluster() {
    if (cluster_in_carry_)
      next_.Char(carry_.data(), carry_.size(), ClusterKind());
    else
      next_.Char(cluster_ptr_, cluster_len_, ClusterKind());
    cluster_in_carry_ = false;
    cluster_len_ = 0;
  }

  // Hands on the bytes of a long character not yet handed on.
  void PassRest() {
    if (cluster_len_ > 0) next_.More(cluster_ptr_, cluster_len_);
    cluster_len_ = 0;
  }

  void EndCluster() {
    if (!cluster_) return;
    cluster_ = false;
    if (Long())
      PassRest();
    else if (cluster_in_carry_)
      next_.Char(carry_.data(), carry_.size(), ClusterKind());
    else
      next_.Char(cluster_ptr_, cluster_len_, ClusterKind());
  }

  // The open character outlives the chunk: keep its prefix, or hand on what
  // the chunk held of the rest of a long one.
  void KeepCluster() {
    if (!cluster_) return;
    if (Long()) {
      PassRest();
    } else if (!cluster_in_carry_) {
      carry_.assign(cluster_ptr_, cluster_len_);
      cluster_in_carry_ = true;
    }
  }

  Next& next_;
  LineBreaks<Next> breaks_;
  bool fast_;
  fast::Runner<true> runner_;
  const Tables* tables_ = nullptr;
  std::int64_t fed_ = 0;
  std::int64_t first_invalid_ = -1;

  // A sequence that the last chunk ended inside.
  unsigned char partial_[4] = {};
  int partial_len_ = 0;
  std::int64_t partial_offset_ = 0;

  // The cluster being read: the bytes not yet handed on lie in the current
  // chunk or in carry_, which holds at most a prefix.
  bool cluster_ = false;
  bool cluster_in_carry_ = false;
  const char* cluster_ptr_ = nullptr;
  std::size_t cluster_len_ = 0;
  std::string carry_;
  char32_t cluster_first_cp_ = 0;
  // Its code points, counted up to one beyond the prefix, and their flags
  // within the prefix.
  std::size_t cluster_code_points_ = 0;
  std::uint8_t cluster_flags_ = 0;

  char32_t last_cp_ = 0;
  bool last_simple_ = false;
  utf8proc_int32_t gb_state_ = 0;
};

template <class Next>
using Utf8Segmenter = UnicodeSegmenter<Next, false>;
template <class Next>
using Wtf8Segmenter = UnicodeSegmenter<Next, true>;

}  // namespace bukvoplet::detail

#endif  // BUKVOPLET_SEGMENTERS_H
