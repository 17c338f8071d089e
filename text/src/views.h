// SPDX-License-Identifier: MIT
// The last stage of the engine (engine.h): what each operation makes of
// the masker's characters. Every rule of an operation is stated here, in its
// view: for the general path, a call per character, and for the views the
// fast path takes, again on the bit masks of a block of simple text
// (fast_path.h), side by side.
//
// Line breaks reach a view in the same form on both paths (LineBreaks,
// segmenters.h): CR and LF as they came (kCR and kLF; Block::cr and
// Block::lf), or each line break read as one (kBreak; Block::breaks), which
// the view turns into what its result makes of one.
//
// Each view writes to *out, which the caller points at its buffer before
// every call into the engine.
#ifndef BUKVOPLET_VIEWS_H
#define BUKVOPLET_VIEWS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "classes.h"
#include "fast_path.h"

namespace bukvoplet::detail {

// A separator as written: a space, CR or LF as it is, and a line break read
// as one as LF.
inline char SeparatorByte(Kind k) { return k == kSpace ? ' ' : k == kCR ? '\r' : '\n'; }
inline Kind SeparatorKind(unsigned char c) { return c == ' ' ? kSpace : c == '\r' ? kCR : kLF; }

struct TrimView {
  static constexpr bool kFast = false;  // keeps every character as it is
  std::string* out = nullptr;
  void Separator(Kind k) { out->push_back(SeparatorByte(k)); }
  void Separators(const unsigned char* p, std::size_t n) {
    out->append(reinterpret_cast<const char*>(p), n);
  }
  void Initial(const char* p, std::size_t n, Kind) { out->append(p, n); }
  void Masked(const char* p, std::size_t n) { out->append(p, n); }
  void More(const char* p, std::size_t n, bool, Kind) { out->append(p, n); }
  void Finish() {}
};

struct MaskView {
  std::string* out = nullptr;

  // Separators as SeparatorByte writes them: a line break read as one is LF.
  void Separator(Kind k) { out->push_back(SeparatorByte(k)); }
  void Separators(const unsigned char* p, std::size_t n) {
    out->append(reinterpret_cast<const char*>(p), n);
  }
  // An initial stays as it is; every other character of a word is one '*'.
  void Initial(const char* p, std::size_t n, Kind) { out->append(p, n); }
  void Masked(const char*, std::size_t) { out->push_back('*'); }
  // The rest of a long character goes where its prefix went.
  void More(const char* p, std::size_t n, bool initial, Kind k) {
    if (initial) Initial(p, n, k);
  }
  void Finish() {}

  static constexpr bool kFast = true;
  static constexpr bool kFastCapitals = false;
  static constexpr bool kFastKeepsMost = true;
  void FastBlock(const fast::Block& f, fast::Kept& k) const {
    k.keep = f.starts | f.sep;
    k.star = f.chars & ~f.sep & ~f.breaks & ~f.starts;
    k.newline = f.breaks;
  }
  void FastWindow(const fast::Window&, std::size_t, fast::Kept*) const {}
};

// The initials are the masked text with every CR LF deleted again and again
// (a CR LF pair may be made by a deletion), every '*' and every space
// deleted.
//
// That needs no second pass. Deleting the leftmost CR LF again and again
// ends in the one text that has no CR LF left, whatever the order; a stack
// reaches it in one pass, and only the CRs on top of that stack (the ones no
// other character has covered yet) are still open. The later deletion of
// '*' and space cannot meet a pair.
struct InitialsView {
  std::string* out = nullptr;

  void Separator(Kind k) {
    if (k == kCR) {
      ++open_crs_;
    } else if (k == kLF && open_crs_ > 0) {
      --open_crs_;  // a CR LF pair: deleted
    } else if (k == kBreak) {
      // a line break read as one is a CR LF: deleted, covering nothing
    } else {
      Close();
      if (k == kLF) out->push_back('\n');  // spaces are deleted
    }
  }
  void Separators(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Separator(SeparatorKind(p[i]));
  }
  void Initial(const char* p, std::size_t n, Kind k) {
    Close();
    if (k != kStar) out->append(p, n);  // the mask is deleted; '*' with a mark on it is no mask
  }
  void Masked(const char*, std::size_t) { Close(); }
  void More(const char* p, std::size_t n, bool initial, Kind k) {
    if (initial) Initial(p, n, k);
  }
  void Finish() { Close(); }

  static constexpr bool kFast = true;
  static constexpr bool kFastCapitals = false;
  static constexpr bool kFastKeepsMost = false;
  void FastBlock(const fast::Block& f, fast::Kept& k) {
    // The initials, but a '*' with nothing going on it, the mask itself.
    // Line breaks read as one (f.breaks) are deleted.
    k.keep = f.starts & ~f.lone_star;
    // CR and LF as they come. A CR stays unless an LF follows it, and an LF
    // unless a CR precedes it; but deleting a CR LF with another CR right
    // before it makes a new pair (CR CR LF LF): that takes the stack.
    k.keep |= (f.cr & ~f.cr_lf) | (f.lf & ~f.lf_after_cr);
    if (f.cr_lf & f.cr_after_cr) nested_ = true;
  }
  void FastWindow(const fast::Window& m, std::size_t done, fast::Kept* kept) {
    if (!nested_) return;
    nested_ = false;
    PairLineBreaks(m, done, kept);
  }

 private:
  // The stack of Separator() over each run of CRs and LFs as they come in a
  // window: no CR is open before a window, and the word that follows its last run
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

// The capital initials: the initials that lowercasing changes. Capitals are
// never separators, masks or line breaks, so the capitals of the initials
// are the capital initials of the masked text.
struct CapitalsView {
  std::string* out = nullptr;
  void Separator(Kind) {}
  void Separators(const unsigned char*, std::size_t) {}
  void Initial(const char* p, std::size_t n, Kind k) {
    if (k == kCapital) out->append(p, n);
  }
  void Masked(const char*, std::size_t) {}
  void More(const char* p, std::size_t n, bool initial, Kind k) {
    if (initial) Initial(p, n, k);
  }
  void Finish() {}

  static constexpr bool kFast = true;
  static constexpr bool kFastCapitals = true;
  static constexpr bool kFastKeepsMost = false;
  void FastBlock(const fast::Block& f, fast::Kept& k) const { k.keep = f.Capitals(); }
  void FastWindow(const fast::Window&, std::size_t, fast::Kept*) const {}
};

}  // namespace bukvoplet::detail

#endif  // BUKVOPLET_VIEWS_H
