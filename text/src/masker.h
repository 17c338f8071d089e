// SPDX-License-Identifier: MIT
// The middle stage of the engine (engine.h): the trimming of blanks, and
// which characters are initials.
#ifndef BUKVOPLET_MASKER_H
#define BUKVOPLET_MASKER_H

#include <cstddef>
#include <functional>
#include <string>

#include "classes.h"
#include "held_blanks.h"
#include "word_start.h"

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
// the view as Separator(kind), Initial(bytes, kind) (a character kept as it
// is) or Masked(bytes) (a word character behind the initial); a run of
// separators held as blanks may come as one Separators(bytes), each byte a
// space, or, while line breaks come as they are, a space, CR or LF. A
// character too long to be held whole comes as its prefix, handed on like
// any other, and then More(bytes, initial, kind) for the rest of its bytes,
// as they come.
template <class View>
class Masker {
 public:
  using ViewType = View;
  static constexpr bool kFast = View::kFast;
  static constexpr bool kSimpleRuns = false;

  // `unified_breaks`: the segmenter reads each line break as one (kBreak,
  // held as its CR LF; segmenters.h).
  explicit Masker(View& view, const OutputLimit* limit = nullptr, bool unified_breaks = false)
      : view_(view), limit_(limit), unified_breaks_(unified_breaks) {}

  void Char(const char* p, std::size_t n, Kind k) {
    if (IsBlank(k)) {
      // Blanks before the first non-blank are trimmed; later ones wait
      // until we know whether anything but blanks follows.
      if (started_) held_.Append(reinterpret_cast<const unsigned char*>(p), n);
      return;
    }
    started_ = true;
    if (!held_.empty()) PlaceHeld();
    Place(p, n, k);
  }

  // More bytes of the character last given to Char, which was too long to
  // be held whole (and so is no blank).
  void More(const char* p, std::size_t n) { view_.More(p, n, last_initial_, last_kind_); }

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
  View& view() { return view_; }
  const HeldBlanks& held() const { return held_; }
  void SetBlankStore(std::size_t memory, BlankStore* store) { held_.SetStore(memory, store); }

 private:
  static constexpr std::ptrdiff_t kSlice = 4096;

  // The blanks held are no trailing blanks after all.
  void PlaceHeld() {
    if (unified_breaks_)
      PlaceHeld<true>();
    else
      PlaceHeld<false>();
    held_.Clear();
  }

  template <bool kUnified>
  void PlaceHeld() {
    const Kind* const kinds = GetTables().cp1251;  // blanks are single bytes in every encoding
    held_.ForEachSpan([this, kinds](const unsigned char* p, std::size_t n) {
      for (const unsigned char* const end = p + n; p < end;) {
        // A slice at a time, so that the output is taken on as it grows.
        const unsigned char* const slice_end = end - p > kSlice ? p + kSlice : end;
        while (p < slice_end) {
          Kind k = kinds[*p];
          if (IsSeparator(k)) {
            if (!kUnified || k == kSpace) {
              // A run of separators as they come: of spaces alone while
              // line breaks are read as one, else of spaces, CRs and LFs.
              const unsigned char* q = p + 1;
              while (q < slice_end && (kUnified ? kinds[*q] == kSpace : IsSeparator(kinds[*q])))
                ++q;
              view_.Separators(p, static_cast<std::size_t>(q - p));
              prev_separator_ = true;
              p = q;
              continue;
            }
            // A line break read as one is held as its CR LF: the CR stands
            // for it and the LF is passed over, each byte on its own, so a
            // span may end between the two.
            if (k == kLF) {
              ++p;
              continue;
            }
            k = kBreak;
          }
          Place(reinterpret_cast<const char*>(p), 1, k);
          ++p;
        }
        if (limit_) limit_->Check(*view_.out);
      }
    });
  }

  void Place(const char* p, std::size_t n, Kind k) {
    const bool separator = IsSeparator(k);
    const bool initial = StartsWord(separator, prev_separator_);
    prev_separator_ = separator;
    if (separator) {
      view_.Separator(k);
      return;
    }
    last_initial_ = initial;
    last_kind_ = k;
    if (initial)
      view_.Initial(p, n, k);
    else
      view_.Masked(p, n);
  }

  View& view_;
  const OutputLimit* limit_;
  const bool unified_breaks_;
  bool started_ = false;
  bool prev_separator_ = true;  // the start of the text counts as a separator
  // The last character that was no separator: an initial or not, and its kind.
  bool last_initial_ = false;
  Kind last_kind_ = kOther;
  HeldBlanks held_;
};

}  // namespace bukvoplet::detail

#endif  // BUKVOPLET_MASKER_H
