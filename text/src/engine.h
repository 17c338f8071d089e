// SPDX-License-Identifier: MIT
// The streaming engine behind the operations.
//
// Three stages, each a template over the next so that the compiler can
// inline the whole chain:
//
//   segmenter  bytes -> characters (grapheme clusters, or single bytes)
//   Masker     trims blanks and masks word tails
//   sink       writes the masked text, or reduces it to the initials, or
//              keeps only the capital initials
//
// The reductions need no second pass. Deleting the leftmost CR LF again and
// again ends in the one text that has no CR LF left, whatever the order; a
// stack reaches it in one pass, and only the CRs on top of that stack (the
// ones no other character has covered yet) are still open. The later
// deletion of '*' and space cannot meet a pair, and capitals are never
// separators, masks or line breaks, so the capitals of the result are the
// capital initials of the masked text.
//
// Plain stretches of text skip the segmenter and the masker's character
// calls: the segmenters hand them to the fast path (fast.h), which writes
// their result from bit masks, as the sink's rules say for a block of them,
// and hands back at a character boundary.
#ifndef BUKVOPLET_ENGINE_H
#define BUKVOPLET_ENGINE_H

#include <utf8proc.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "classes.h"
#include "fast.h"
#include "held_blanks.h"
#include "utf8.h"

namespace bukvoplet::detail {

// Where output goes on while a single call settles much of it.
struct OutputLimit {
  std::size_t bytes = 0;
  std::function<void(std::string&)> take;
  void Check(std::string& out) const {
    if (take && out.size() >= bytes) take(out);
  }
};

// Trims blanks and masks word tails. Hands every character of the result to
// the sink as Separator(kind), Initial(bytes, kind) (a character kept as it
// is) or Masked(bytes) (a word character behind the initial).
template <class Sink>
class Masker {
 public:
  using SinkType = Sink;
  static constexpr bool kFast = Sink::kFast;

  explicit Masker(Sink& sink, const OutputLimit* limit = nullptr) : sink_(sink), limit_(limit) {}

  void Char(const char* p, std::size_t n, Kind k) {
    if (IsBlank(k)) {
      // Blanks before the first non-blank are trimmed; later ones wait
      // until we know whether anything but blanks follows.
      if (started_) held_.Push(static_cast<unsigned char>(*p));
      return;
    }
    if (!started_) {
      started_ = true;
      sink_.Initial(p, n, k);
      return;
    }
    if (!held_.empty()) PlaceHeld();
    Place(p, n, k);
  }

  // n blanks, each a character of its own.
  void Blanks(const unsigned char* p, std::size_t n) {
    if (started_) held_.Append(p, n);
  }

  // The input has ended: blanks still held are trailing.
  void Finish() { held_.Clear(); }

  // For the fast path, which writes whole words and only separators that
  // are known not to be trailing, and only while nothing is held.
  bool ReadyForRun() const { return started_ && held_.empty(); }
  bool prev_separator() const { return prev_separator_; }
  void set_prev_separator(bool b) { prev_separator_ = b; }
  Sink& sink() { return sink_; }
  const HeldBlanks& held() const { return held_; }

 private:
  static constexpr std::ptrdiff_t kSlice = 4096;

  // The blanks held are no trailing blanks after all.
  void PlaceHeld() {
    const Kind* const kinds = GetTables().cp1251;  // blanks are single bytes in every encoding
    held_.ForEachSpan([this, kinds](const unsigned char* p, std::size_t n) {
      for (const unsigned char* const end = p + n; p < end;) {
        // A slice at a time, so that the output is taken on as it grows.
        const unsigned char* const slice_end = end - p > kSlice ? p + kSlice : end;
        for (; p < slice_end; ++p) Place(reinterpret_cast<const char*>(p), 1, kinds[*p]);
        if (limit_) limit_->Check(*sink_.out);
      }
    });
    held_.Clear();
  }

  void Place(const char* p, std::size_t n, Kind k) {
    if (IsSeparator(k)) {
      sink_.Separator(k);
      prev_separator_ = true;
    } else if (prev_separator_) {
      sink_.Initial(p, n, k);
      prev_separator_ = false;
    } else {
      sink_.Masked(p, n);
    }
  }

  Sink& sink_;
  const OutputLimit* limit_;
  bool started_ = false;
  bool prev_separator_ = false;
  HeldBlanks held_;
};

// Sinks: what each operation makes of the masker's characters. Each writes
// to *out, which the caller points at its buffer before every call into the
// engine. Every rule of an operation is stated here, in its sink: in its
// general form, a call per character, and for the sinks with a fast form
// again on the bit masks of a block of plain text (fast.h), side by side.

inline char SeparatorByte(Kind k) { return k == kSpace ? ' ' : k == kCR ? '\r' : '\n'; }

struct TrimSink {
  static constexpr bool kFast = false;  // keeps every character as it is
  std::string* out = nullptr;
  void Separator(Kind k) { out->push_back(SeparatorByte(k)); }
  void Initial(const char* p, std::size_t n, Kind) { out->append(p, n); }
  void Masked(const char* p, std::size_t n) { out->append(p, n); }
  void Finish() {}
};

struct MaskSink {
  std::string* out = nullptr;
  bool unify_line_breaks = false;

  // Separators stay; with unified line breaks every line break is one LF.
  // The input then has CR only right before LF (the segmenter reads every
  // line break as CR LF, and trimming drops whole runs of blanks), so
  // writing CR LF as LF means dropping the CR.
  void Separator(Kind k) {
    if (k == kCR && unify_line_breaks) return;
    out->push_back(SeparatorByte(k));
  }
  // An initial stays as it is; every other character of a word is one '*'.
  void Initial(const char* p, std::size_t n, Kind) { out->append(p, n); }
  void Masked(const char*, std::size_t) { out->push_back('*'); }
  void Finish() {}

  static constexpr bool kFast = true;
  static constexpr bool kFastCapitals = false;
  static constexpr bool kFastKeepsMost = true;
  void FastBlock(const fast::Block& f, fast::Kept& k) const {
    k.keep = f.starts | f.sep;
    k.star = f.chars & ~f.sep & ~f.starts;
    if (unify_line_breaks) {
      // The raw line breaks of the text: CR LF is written as LF, and so is
      // a lone CR.
      k.keep &= ~f.cr;
      k.newline = f.cr & ~f.cr_lf;
    }
  }
  void FastWindow(const fast::Window&, std::size_t, fast::Kept*) const {}
};

// The initials are the masked text with every CR LF deleted again and again
// (a CR LF pair may be made by a deletion), every '*' and every space
// deleted.
struct InitialsSink {
  std::string* out = nullptr;
  bool unify_line_breaks = false;

  void Separator(Kind k) {
    if (k == kCR) {
      ++open_crs_;
    } else if (k == kLF && open_crs_ > 0) {
      --open_crs_;  // a CR LF pair: deleted
    } else {
      Close();
      if (k == kLF) out->push_back('\n');  // spaces are deleted
    }
  }
  void Initial(const char* p, std::size_t n, Kind k) {
    Close();
    if (k != kStar) out->append(p, n);  // '*' with a mark on it is no mask
  }
  void Masked(const char*, std::size_t) { Close(); }
  void Finish() { Close(); }

  static constexpr bool kFast = true;
  static constexpr bool kFastCapitals = false;
  static constexpr bool kFastKeepsMost = false;
  void FastBlock(const fast::Block& f, fast::Kept& k) {
    k.keep = f.starts & ~f.lone_star;
    if (unify_line_breaks) return;  // every line break is a CR LF pair: deleted
    // Raw line breaks. A CR stays unless an LF follows it, and an LF unless
    // a CR precedes it; but deleting a CR LF with another CR right before
    // it makes a new pair (CR CR LF LF): that takes the stack.
    k.keep |= (f.cr & ~f.cr_lf) | (f.lf & ~f.lf_after_cr);
    if (f.cr_lf & f.cr_after_cr) nested_ = true;
  }
  void FastWindow(const fast::Window& m, std::size_t done, fast::Kept* kept) {
    if (!nested_) return;
    nested_ = false;
    PairLineBreaks(m, done, kept);
  }

 private:
  // The stack of Separator() over each run of line breaks in a window: no
  // CR is open before a window, and the word that follows its last run
  // closes them.
  void PairLineBreaks(const fast::Window& m, std::size_t done, fast::Kept* kept) {
    std::size_t open = 0, prev = 0;
    for (std::size_t b = 0; b * 64 < done; ++b) {
      std::uint64_t line = m.cr[b] | m.lf[b];
      if ((b + 1) * 64 > done) line &= (std::uint64_t{1} << (done % 64)) - 1;
      kept[b].keep &= ~line;
      for (std::uint64_t x = line; x; x &= x - 1) {
        const unsigned j = static_cast<unsigned>(__builtin_ctzll(x));
        const std::size_t at = 64 * b + j;
        if (at != prev + 1) open = 0;  // a character between closes the CRs
        prev = at;
        if ((m.cr[b] >> j) & 1) {
          kept[b].keep |= std::uint64_t{1} << j;
          crs_[open++] = static_cast<std::uint16_t>(at);
        } else if (open > 0) {
          const std::size_t cr = crs_[--open];  // a CR LF pair: deleted
          kept[cr / 64].keep &= ~(std::uint64_t{1} << (cr % 64));
        } else {
          kept[b].keep |= std::uint64_t{1} << j;
        }
      }
    }
  }

  // Another character covers the open CRs: no LF can reach them any more.
  void Close() {
    if (open_crs_ > 0) {
      out->append(open_crs_, '\r');
      open_crs_ = 0;
    }
  }

  std::uint64_t open_crs_ = 0;               // CRs on top of the stack, not yet written
  bool nested_ = false;                      // the window has CR CR LF
  std::uint16_t crs_[fast::Window::kBytes];  // where the CRs open in a window are
};

// The capital initials: the initials that lowercasing changes.
struct CapitalsSink {
  std::string* out = nullptr;
  void Separator(Kind) {}
  void Initial(const char* p, std::size_t n, Kind k) {
    if (k == kCapital) out->append(p, n);
  }
  void Masked(const char*, std::size_t) {}
  void Finish() {}

  static constexpr bool kFast = true;
  static constexpr bool kFastCapitals = true;
  static constexpr bool kFastKeepsMost = false;
  void FastBlock(const fast::Block& f, fast::Kept& k) const { k.keep = f.Capitals(); }
  void FastWindow(const fast::Window&, std::size_t, fast::Kept*) const {}
};

// Reads CR LF, lone CR and lone LF each as one CR LF when asked to;
// otherwise passes CR and LF on as they come.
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
      after_cr_ = false;
      return;
    }
    after_cr_ = (c == '\r');
    next_.Char("\r", 1, kCR);
    next_.Char("\n", 1, kLF);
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
      : next_(next), breaks_(next, unify), fast_(kernels != nullptr), runner_(kernels) {}

  void Feed(const unsigned char* p, const unsigned char* end) {
    const Tables& tables = GetTables();
    const Kind* kinds = tables.cp1251;
    const unsigned char* retry_from = p;
    for (; p < end; ++p) {
      if constexpr (Next::kFast) {
        if (fast_ && p >= retry_from && next_.ReadyForRun() && !IsBlank(kinds[*p])) {
          const auto r = runner_.Run(next_, tables, *next_.sink().out, p, end);
          retry_from = r.retry_from;
          p = r.stopped;
          if (p == end) break;
        }
      }
      const Kind k = kinds[*p];
      if (IsBlank(k)) {  // the high half holds no blank
        const unsigned char* q = p + 1;
        while (q < end && *q <= 0x20) ++q;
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
      : next_(next), breaks_(next, unify), fast_(kernels != nullptr), runner_(kernels) {}

  void Feed(const unsigned char* begin, const unsigned char* end) {
    tables_ = &GetTables();
    const unsigned char* p = begin;
    if (partial_len_ > 0) p = CompletePartial(p, end);
    const unsigned char* retry_from = p;
    while (p < end) {
      if constexpr (Next::kFast) {
        if (fast_ && p >= retry_from && FastPathFits(*p)) {
          EndCluster();  // certain: both it and what follows are simple
          const auto r = runner_.Run(next_, *tables_, *next_.sink().out, p, end);
          retry_from = r.retry_from;
          p = r.stopped;
          if (p == end) break;
        }
      }
      if (*p <= 0x20 && end - p > 1 && p[1] <= 0x20 && (!cluster_ || last_simple_)) {
        // A run of blanks: each a character of its own, but the last, on
        // which a mark behind it may go.
        const unsigned char* q = p + 2;
        while (q < end && *q <= 0x20) ++q;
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
    // The open cluster outlives the chunk: keep its bytes.
    if (cluster_ && !cluster_in_carry_) {
      carry_.assign(cluster_ptr_, cluster_len_);
      cluster_in_carry_ = true;
    }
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
    if (!cluster_ || !cluster_single_ || !last_simple_ || cluster_first_cp_ <= 0x20) return false;
    return (b > 0x20 && b < 0x80) || fast::IsFastLead(b);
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
    const char* q = reinterpret_cast<const char*>(bytes);
    if (boundary) {
      EndCluster();
      cluster_ = true;
      cluster_first_cp_ = cp;
      cluster_single_ = true;
      cluster_flags_ = f;
      if (in_chunk) {
        cluster_in_carry_ = false;
        cluster_ptr_ = q;
        cluster_len_ = static_cast<std::size_t>(n);
      } else {
        cluster_in_carry_ = true;
        carry_.assign(q, static_cast<std::size_t>(n));
      }
    } else {
      cluster_single_ = false;
      cluster_flags_ |= f;
      if (cluster_in_carry_)
        carry_.append(q, static_cast<std::size_t>(n));
      else
        cluster_len_ += static_cast<std::size_t>(n);  // contiguous in the chunk
    }
    last_cp_ = cp;
    last_simple_ = simple;
  }

  void Invalid(const unsigned char* byte, std::int64_t offset) {
    if (first_invalid_ < 0) first_invalid_ = offset;
    EndCluster();
    breaks_.Other();
    next_.Char(reinterpret_cast<const char*>(byte), 1, kOther);
  }

  void EndCluster() {
    if (!cluster_) return;
    cluster_ = false;
    const Kind k = cluster_single_ ? KindOfCodePoint(cluster_first_cp_, cluster_flags_)
                                   : ((cluster_flags_ & kCapitalFlag) ? kCapital : kOther);
    if (cluster_in_carry_)
      next_.Char(carry_.data(), carry_.size(), k);
    else
      next_.Char(cluster_ptr_, cluster_len_, k);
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

  // The cluster being read: its bytes lie in the current chunk or in carry_.
  bool cluster_ = false;
  bool cluster_in_carry_ = false;
  const char* cluster_ptr_ = nullptr;
  std::size_t cluster_len_ = 0;
  std::string carry_;
  char32_t cluster_first_cp_ = 0;
  bool cluster_single_ = true;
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

#endif  // BUKVOPLET_ENGINE_H
