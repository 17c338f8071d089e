// SPDX-License-Identifier: MIT
#include "bukvoplet/acrostic_check.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>

#include "bukvoplet/acrostic.h"

namespace bukvoplet {

namespace {

// Letters found beyond the word's length that are still kept for the
// alignment; past them a text is plainly not the word, and the rest are
// only counted.
constexpr std::size_t kSlack = 1024;
// A run of more extra letters than this is told as one range of lines.
constexpr std::size_t kListedExtras = 5;

// ---------------------------------------------------------------------------
// The alignment.
//
// Cell (i, j) of the edit table is the cost of turning a[0, i) into b[0, j).
// A path of cost c never strays more than c from the main diagonal (each
// step off it is an extra or a missing symbol), so the table is filled only
// in the band |i - j| <= k: when the cost found there is at most k, it is the
// best cost of all. k starts at the difference of the lengths and doubles
// until it holds. Within the band, Hirschberg's method finds the path in
// linear space: the best cost from the top to each cell of the middle row,
// and from each cell of it to the bottom, tell which cell of that row the
// best path crosses, and each half is solved the same way.

using Cost = std::uint32_t;
constexpr Cost kFar = std::numeric_limits<Cost>::max() / 4;  // outside the band

// Asks whoever waits for an alignment whether to go on, once in about every
// kAskCells cells of the table filled: every few hundredths of a second,
// however long the sequences are.
class Asker {
 public:
  explicit Asker(const std::function<bool()>& going_on)
      : going_on_(going_on ? &going_on : nullptr) {}

  // `cells` more cells are to be filled; whether to stop instead.
  bool Stop(std::size_t cells) {
    if (stopped_ || !going_on_) return stopped_;
    done_ += cells;
    if (done_ < kAskCells) return false;
    done_ = 0;
    stopped_ = !(*going_on_)();
    return stopped_;
  }
  bool Stopped() const { return stopped_; }

 private:
  static constexpr std::size_t kAskCells = std::size_t{1} << 22;
  const std::function<bool()>* going_on_;
  std::size_t done_ = 0;
  bool stopped_ = false;
};

// Once stopped, the aligner fills no more cells, and what it gives means
// nothing.
class Aligner {
 public:
  Aligner(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::int64_t k,
          Asker& asker)
      : a_(a), b_(b), k_(k), asker_(asker) {}

  // The best cost of the whole table within the band.
  Cost WholeCost() {
    Forward(0, a_.size(), 0, b_.size(), row_);
    return row_.back();
  }

  std::vector<EditStep> Path() {
    std::vector<EditStep> steps;
    steps.reserve(std::max(a_.size(), b_.size()));
    Solve(0, a_.size(), 0, b_.size(), steps);
    return steps;
  }

 private:
  // The columns of row i inside the band and inside [j0, j1].
  std::size_t RowStart(std::size_t i, std::size_t j0) const {
    const std::int64_t s = static_cast<std::int64_t>(i) - k_;
    return s > static_cast<std::int64_t>(j0) ? static_cast<std::size_t>(s) : j0;
  }
  std::size_t RowEnd(std::size_t i, std::size_t j1) const {
    const std::size_t e = i + static_cast<std::size_t>(k_);
    return e < j1 ? e : j1;
  }
  Cost Change(std::size_t i, std::size_t j) const { return a_[i] == b_[j] ? 0 : 1; }

  // out[j - j0] = cost of a[i0, i1) into b[j0, j), for j in [j0, j1].
  void Forward(std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1,
               std::vector<Cost>& out) {
    out.assign(j1 - j0 + 1, kFar);
    std::size_t lo = RowStart(i0, j0), hi = RowEnd(i0, j1);
    for (std::size_t j = lo; j <= hi; ++j) out[j - j0] = static_cast<Cost>(j - j0);
    for (std::size_t i = i0 + 1; i <= i1; ++i) {
      const std::size_t nlo = RowStart(i, j0), nhi = RowEnd(i, j1);
      if (asker_.Stop(nhi >= nlo ? nhi + 1 - nlo : 0)) return;
      // Updated in place from the right, the cell to the left of j and the
      // one above-left still hold the row before.
      if (nhi > hi) out[nhi - j0] = kFar;  // nothing above it
      for (std::size_t j = nhi + 1; j-- > nlo;) {
        Cost best = out[j - j0] + 1;  // a[i-1] extra (kFar stays far)
        if (j > j0 && j - 1 >= lo) best = std::min(best, out[j - 1 - j0] + Change(i - 1, j - 1));
        out[j - j0] = std::min(best, kFar);
      }
      for (std::size_t j = lo; j < nlo; ++j) out[j - j0] = kFar;
      // b[j-1] missing, from left to right.
      for (std::size_t j = std::max(nlo, j0 + 1); j <= nhi; ++j)
        out[j - j0] = std::min(out[j - j0], out[j - 1 - j0] + 1);
      lo = nlo;
      hi = nhi;
    }
  }

  // out[j - j0] = cost of a[i0, i1) into b[j, j1), for j in [j0, j1].
  void Backward(std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1,
                std::vector<Cost>& out) {
    out.assign(j1 - j0 + 1, kFar);
    std::size_t lo = RowStart(i1, j0), hi = RowEnd(i1, j1);
    for (std::size_t j = lo; j <= hi; ++j) out[j - j0] = static_cast<Cost>(j1 - j);
    for (std::size_t i = i1; i-- > i0;) {
      const std::size_t nlo = RowStart(i, j0), nhi = RowEnd(i, j1);
      if (asker_.Stop(nhi >= nlo ? nhi + 1 - nlo : 0)) return;
      if (nlo < lo) out[nlo - j0] = kFar;  // nothing below it
      for (std::size_t j = nlo; j <= nhi; ++j) {
        Cost best = out[j - j0] + 1;  // a[i] extra
        if (j < j1 && j + 1 <= hi) best = std::min(best, out[j + 1 - j0] + Change(i, j));
        out[j - j0] = std::min(best, kFar);
      }
      for (std::size_t j = nhi + 1; j <= hi; ++j) out[j - j0] = kFar;
      for (std::size_t j = std::min(nhi, j1 - 1) + 1; j-- > nlo;)  // b[j] missing
        if (j < j1) out[j - j0] = std::min(out[j - j0], out[j + 1 - j0] + 1);
      lo = nlo;
      hi = nhi;
    }
  }

  void Solve(std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1,
             std::vector<EditStep>& steps) {
    if (asker_.Stopped()) return;
    if (i1 - i0 <= 1 || (i1 - i0 + 1) * (j1 - j0 + 1) <= (std::size_t{1} << 16)) {
      if (!asker_.Stop((i1 - i0 + 1) * (j1 - j0 + 1))) Table(i0, i1, j0, j1, steps);
      return;
    }
    const std::size_t mid = i0 + (i1 - i0) / 2;
    Forward(i0, mid, j0, j1, row_);
    Backward(mid, i1, j0, j1, back_);
    if (asker_.Stopped()) return;
    std::size_t cross = j0;
    Cost best = kFar * 2;
    // On a tie the upper half takes as much of b as it can, which leaves
    // the extra symbols to the lower half: as late as they can be.
    for (std::size_t j = j0; j <= j1; ++j) {
      const Cost c = row_[j - j0] + back_[j - j0];
      if (c <= best) {
        best = c;
        cross = j;
      }
    }
    Solve(i0, mid, j0, cross, steps);
    Solve(mid, i1, cross, j1, steps);
  }

  // A small part of the table, kept whole and traced back from its end.
  void Table(std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1,
             std::vector<EditStep>& steps) {
    const std::size_t rows = i1 - i0 + 1, cols = j1 - j0 + 1;
    std::vector<Cost> cost(rows * cols, kFar);
    auto at = [&](std::size_t i, std::size_t j) -> Cost& { return cost[(i - i0) * cols + j - j0]; };
    auto inside = [&](std::size_t i, std::size_t j) {
      return j >= RowStart(i, j0) && j <= RowEnd(i, j1);
    };
    for (std::size_t i = i0; i <= i1; ++i)
      for (std::size_t j = RowStart(i, j0); j <= RowEnd(i, j1); ++j) {
        if (i == i0 && j == j0) {
          at(i, j) = 0;
          continue;
        }
        Cost best = kFar;
        if (i > i0 && j > j0 && inside(i - 1, j - 1))
          best = std::min(best, at(i - 1, j - 1) + Change(i - 1, j - 1));
        if (i > i0 && inside(i - 1, j)) best = std::min(best, at(i - 1, j) + 1);
        if (j > j0 && inside(i, j - 1)) best = std::min(best, at(i, j - 1) + 1);
        at(i, j) = best;
      }
    const std::size_t first = steps.size();
    for (std::size_t i = i1, j = j1; i > i0 || j > j0;) {
      // From the end back: a change or a match unless an extra symbol does
      // as well (so extra symbols come last), and a missing one only when
      // it does better than both.
      Cost diagonal = kFar, up = kFar, left = kFar;
      if (i > i0 && j > j0 && inside(i - 1, j - 1))
        diagonal = at(i - 1, j - 1) + Change(i - 1, j - 1);
      if (i > i0 && inside(i - 1, j)) up = at(i - 1, j) + 1;
      if (j > j0 && inside(i, j - 1)) left = at(i, j - 1) + 1;
      if (up <= diagonal && up <= left) {
        --i;
        steps.push_back({EditStep::Extra, i, 0});
      } else if (diagonal <= left) {
        --i, --j;
        steps.push_back({Change(i, j) ? EditStep::Change : EditStep::Same, i, j});
      } else {
        --j;
        steps.push_back({EditStep::Missing, 0, j});
      }
    }
    std::reverse(steps.begin() + static_cast<std::ptrdiff_t>(first), steps.end());
  }

  std::span<const std::uint32_t> a_, b_;
  std::int64_t k_;
  Asker& asker_;
  std::vector<Cost> row_, back_;
};

// AlignEdits, or nothing if `going_on` said to stop.
std::optional<std::vector<EditStep>> AlignEditsUnlessStopped(
    std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
    const std::function<bool()>& going_on) {
  Asker asker(going_on);
  const std::size_t n = a.size(), m = b.size();
  const std::size_t longest = std::max(n, m);
  std::size_t k = std::max<std::size_t>(n > m ? n - m : m - n, 32);
  std::vector<EditStep> steps;
  for (;;) {
    if (k >= longest) {
      steps = Aligner(a, b, static_cast<std::int64_t>(longest), asker).Path();
      break;
    }
    Aligner aligner(a, b, static_cast<std::int64_t>(k), asker);
    if (aligner.WholeCost() <= k && !asker.Stopped()) {
      steps = aligner.Path();
      break;
    }
    if (asker.Stopped()) break;
    k *= 2;
  }
  if (asker.Stopped()) return std::nullopt;
  return steps;
}

std::string Letters(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " letter" : " letters");
}

}  // namespace

std::vector<EditStep> AlignEdits(std::span<const std::uint32_t> a,
                                 std::span<const std::uint32_t> b) {
  return *AlignEditsUnlessStopped(a, b, {});
}

AcrosticCheck::AcrosticCheck(std::string_view word, Encoding encoding, bool fold)
    : encoding_(encoding), fold_(fold), wanted_(LettersOf(word, encoding)) {
  limit_ = wanted_.size() + kSlack;
  for (const std::string& w : wanted_) wanted_keys_.push_back(LetterKey(w, encoding_, fold_));
}

void AcrosticCheck::Add(std::uint64_t line, std::string_view letter) {
  if (found_.size() < limit_) {
    found_.push_back({line, std::string(letter), LetterKey(letter, encoding_, fold_)});
    return;
  }
  if (more_++ == 0) more_first_line_ = line;
  more_last_line_ = line;
}

CheckResult AcrosticCheck::Finish() const { return *Finish({}); }

std::optional<CheckResult> AcrosticCheck::Finish(const std::function<bool()>& going_on) const {
  // Each letter's key as a number: the same number, the same letter.
  std::unordered_map<std::string_view, std::uint32_t> ids;
  auto id = [&](const std::string& key) {
    return ids.emplace(key, static_cast<std::uint32_t>(ids.size())).first->second;
  };
  std::vector<std::uint32_t> a, b;
  a.reserve(found_.size());
  b.reserve(wanted_keys_.size());
  for (const Found& f : found_) a.push_back(id(f.key));
  for (const std::string& w : wanted_keys_) b.push_back(id(w));
  const std::optional<std::vector<EditStep>> aligned = AlignEditsUnlessStopped(a, b, going_on);
  if (!aligned) return std::nullopt;
  const std::vector<EditStep>& steps = *aligned;

  CheckResult r;
  r.found = found_.size() + more_;
  r.wanted = wanted_.size();
  using Kind = LetterDifference::Kind;
  bool more_told = false;
  for (std::size_t k = 0; k < steps.size();) {
    const EditStep& s = steps[k];
    std::size_t run = 1;
    while (k + run < steps.size() && steps[k + run].kind == s.kind) ++run;
    switch (s.kind) {
      case EditStep::Same:
        break;
      case EditStep::Change: {
        run = 1;
        LetterDifference d;
        d.kind = Kind::Different;
        d.line = found_[s.a].line;
        d.found = found_[s.a].letter;
        d.wanted = wanted_[s.b];
        r.differences.push_back(std::move(d));
        ++r.different;
        break;
      }
      case EditStep::Extra: {
        // The letters past those kept are extra too, right after the last.
        const bool to_end = k + run == steps.size() && more_ > 0;
        if (run <= kListedExtras && !to_end) {
          for (std::size_t e = 0; e < run; ++e) {
            LetterDifference d;
            d.kind = Kind::Extra;
            d.line = found_[steps[k + e].a].line;
            d.found = found_[steps[k + e].a].letter;
            r.differences.push_back(std::move(d));
          }
        } else {
          LetterDifference d;
          d.kind = Kind::ExtraRun;
          d.line = found_[s.a].line;
          d.last_line = to_end ? more_last_line_ : found_[steps[k + run - 1].a].line;
          d.count = run + (to_end ? more_ : 0);
          r.differences.push_back(std::move(d));
          more_told = more_told || to_end;
        }
        r.extra += run;
        break;
      }
      case EditStep::Missing: {
        LetterDifference d;
        d.kind = Kind::Missing;
        d.count = run;
        for (std::size_t e = 0; e < run; ++e) d.wanted += wanted_[steps[k + e].b];
        // After the letter found before them, or before the one found after.
        for (std::size_t back = k; back-- > 0;)
          if (steps[back].kind != EditStep::Missing) {
            d.after = found_[steps[back].a].line;
            break;
          }
        if (d.after == 0 && k + run < steps.size()) d.before = found_[steps[k + run].a].line;
        if (d.after == 0 && d.before == 0 && more_ > 0) d.before = more_first_line_;
        r.differences.push_back(std::move(d));
        r.missing += run;
        break;
      }
    }
    k += run;
  }
  if (more_ > 0 && !more_told) {
    LetterDifference d;
    d.kind = Kind::ExtraRun;
    d.line = more_first_line_;
    d.last_line = more_last_line_;
    d.count = more_;
    r.differences.push_back(std::move(d));
  }
  r.extra += more_;
  r.match = r.different == 0 && r.extra == 0 && r.missing == 0;
  return r;
}

std::string DescribeCheck(const CheckResult& r) {
  if (r.match) return {};
  using Kind = LetterDifference::Kind;
  std::string out;
  for (const LetterDifference& d : r.differences) {
    const std::string line = std::to_string(d.line);
    switch (d.kind) {
      case Kind::Different:
        out += "line " + line + ": found " + d.found + ", wanted " + d.wanted + "\n";
        break;
      case Kind::Extra:
        out += "line " + line + ": extra letter " + d.found + "\n";
        break;
      case Kind::ExtraRun:
        out += "lines " + line + " to " + std::to_string(d.last_line) + ": " + Letters(d.count) +
               " extra\n";
        break;
      case Kind::Missing:
        if (d.after != 0)
          out += "after line " + std::to_string(d.after);
        else if (d.before != 0)
          out += "before line " + std::to_string(d.before);
        else
          out += "no letters found";
        out += ": missing " + d.wanted + "\n";
        break;
    }
  }
  std::string parts;
  auto part = [&](std::uint64_t count, const char* what) {
    if (count == 0) return;
    parts += (parts.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  };
  part(r.different, "different");
  part(r.extra, "extra");
  part(r.missing, "missing");
  out += "found " + Letters(r.found) + ", wanted " + std::to_string(r.wanted) + ": " + parts + "\n";
  return out;
}

}  // namespace bukvoplet
