// SPDX-License-Identifier: MIT
// The search for runs of letters that spell words: a Viterbi pass that, at
// every boundary between letters, keeps the best-scoring run of whole words
// that ends there. A run either continues the best run ending where its
// last word starts, or starts afresh; so the pass finds the maximum-scoring
// segment of the letters, read as words, in one sweep.
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "bukvoplet/find.h"
#include "bukvoplet/unicode.h"
#include "code_points.h"
#include "scoring.h"

namespace bukvoplet::find {

using namespace scoring;

namespace {

constexpr double kNone = -std::numeric_limits<double>::infinity();

std::string Lowercase(std::string_view s) {
  std::string out;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    utf8proc_int32_t c;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
    if (n <= 0) {
      out.push_back(static_cast<char>(*p));
      ++p;
      --left;
      continue;
    }
    utf8proc_uint8_t buf[4];
    const utf8proc_ssize_t m = utf8proc_encode_char(
        static_cast<utf8proc_int32_t>(unicode::ToLower(static_cast<char32_t>(c))), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
    p += n;
    left -= n;
  }
  return out;
}

// The chance terms of the letters are summed in fixed point, in units of
// 2^-32 nats: in floating point the sum's rounding error would grow with the
// text before, and a run's score, the difference of two sums, would depend
// on where the reading began (a piece of a file searched apart would rank
// places otherwise than the whole file). Integers add exactly, and wrap
// alike, so a run scores the same to the last bit wherever it stands.
std::uint64_t Units(double nats) {
  return static_cast<std::uint64_t>(std::llround(std::ldexp(nats, 32)));
}
double Nats(std::uint64_t from, std::uint64_t to) {
  return std::ldexp(static_cast<double>(static_cast<std::int64_t>(to - from)), -32);
}

}  // namespace

// The letters of the last kRing lines read, once for all the scanners of a
// text: line k (counting lines with letters from 0) in slot k mod kRing.
// A letter is held by its first kHeldBytes bytes at most, cut where a code
// point starts: a letter under hundreds of combining marks is shown with
// the first of them, and costs no more memory than any other.
class LineRing {
 public:
  static constexpr std::size_t kHeldBytes = 31;

  void Put(std::uint64_t k, const Line& line) {
    Entry& e = ring_[k & (kRing - 1)];
    e.number = line.number;
    Hold(e.first, line.first);
    Hold(e.last, line.last);
    Hold(e.first_read, line.first_read.empty() ? line.first : line.first_read);
    Hold(e.last_read, line.last_read.empty() ? line.last : line.last_read);
    // A word too long to be held is none: a part of it could be another.
    if (line.apart_word.size() <= kHeldBytes)
      Hold(e.apart_word, line.apart_word);
    else
      e.apart_word.size = 0;
  }
  std::uint64_t Number(std::uint64_t k) const { return ring_[k & (kRing - 1)].number; }
  // The letter as written, to be shown.
  std::string_view Letter(std::uint64_t k, Direction direction) const {
    const Entry& e = ring_[k & (kRing - 1)];
    const Held& h = direction == Direction::First ? e.first : e.last;
    return {h.bytes, h.size};
  }
  // The word after the first letter where that letter stands apart.
  std::string_view ApartWord(std::uint64_t k) const {
    const Held& h = ring_[k & (kRing - 1)].apart_word;
    return {h.bytes, h.size};
  }
  // The letter as read, to be scored.
  std::string_view Read(std::uint64_t k, Direction direction) const {
    const Entry& e = ring_[k & (kRing - 1)];
    const Held& h = direction == Direction::First ? e.first_read : e.last_read;
    return {h.bytes, h.size};
  }

 private:
  struct Held {
    std::uint8_t size = 0;
    char bytes[kHeldBytes];
  };
  struct Entry {
    std::uint64_t number = 0;
    Held first, last, first_read, last_read, apart_word;
  };

  static void Hold(Held& h, std::string_view letter) {
    std::size_t n = std::min(letter.size(), kHeldBytes);
    // Not inside a UTF-8 sequence: the byte after the cut starts one.
    while (n > 0 && n < letter.size() && (static_cast<unsigned char>(letter[n]) & 0xC0) == 0x80)
      --n;
    if (n > 0) std::memcpy(h.bytes, letter.data(), n);  // an empty view may hold no pointer
    h.size = static_cast<std::uint8_t>(n);
  }

  std::vector<Entry> ring_ = std::vector<Entry>(kRing);
};

class Scanner::Impl {
 public:
  Impl(const Language& language, Direction direction, const LineRing& lines, Sink sink,
       ScanOptions options)
      : lang_(language),
        direction_(direction),
        lines_(lines),
        sink_(std::move(sink)),
        options_(options),
        longest_(
            std::min<std::uint64_t>(kMaxRun, options.max_letters ? options.max_letters : kMaxRun)) {
    ReadingOf(0, kPlain).best = ReadingOf(0, kSetApart).best = kNone;
    At(0).prefix = 0;
    At(0).chance = 0;
  }

  // Reads the next line, which `lines_` holds as its line number `received_`.
  // What lies between two lines is known only when the two lines after them
  // are seen (is the text double-spaced there? does a line stand alone?),
  // so a line is scored two lines later.
  void Add(LineShape shape) {
    if (finished_) return;
    const std::uint64_t k = received_++;
    Slot& s = At(k);
    s.shape = shape;
    const std::uint64_t number = lines_.Number(k);
    if (k == 0) {
      s.gap = {0, true, true};
    } else {
      const std::uint64_t before = lines_.Number(k - 1);
      s.gap = {number > before ? number - before - 1 : 0, shape.blank_before, false};
    }
    while (count_ + 2 < received_) Score();
  }

  void Finish() {
    if (finished_) return;
    while (count_ < received_) Score();
    finished_ = true;
    while (next_start_ < count_) Process(next_start_++);
    Consider(count_, true);
    for (Place& place : held_) sink_(std::move(place.found));
    held_.clear();
  }

 private:
  struct Starts {
    std::uint64_t after = 0;  // the letter it was asked from; 0: not asked
    double any = kNone, edge = kNone;
    std::uint64_t any_at = 0, edge_at = 0;
  };

  // An acrostic is read as one of two kinds (see ApartBonus): set as the
  // text around it, or with its capitals set apart from their words (first
  // letters only). Each kind keeps its own best runs, scored as that kind
  // would score them, so that a run of lines set apart is found where its
  // letters alone would not pay for its first lines.
  enum Kind { kPlain = 0, kSetApart = 1 };
  struct Reading {
    // The best run ending at this boundary, its last word's start, its start,
    // and that word's log-probability.
    double best = kNone;
    std::uint64_t from = 0, run_start = 0;
    double word = 0;
    // The best run a word starting here continues, and where that run starts.
    double start = kNone;
    std::uint64_t start_run = 0;

    // At letter i, a word continues the best run ending here, or starts
    // one afresh (`fresh`): the best run ending here is continued where it
    // scores more, has room for a word, and no boundary stands before i.
    void Begin(std::uint64_t i, double fresh, std::uint64_t longest, bool boundary) {
      if (best > fresh && i - run_start < longest && !boundary) {
        start = best;
        start_run = run_start;
      } else {
        start = fresh;
        start_run = i;
      }
    }
    // The run scoring `score` whose last word, of log-probability `w`,
    // starts at `last`, and which starts at `run`: the best ending here if
    // it scores more.
    void Offer(double score, std::uint64_t last, std::uint64_t run, double w) {
      if (score > best) {
        best = score;
        from = last;
        run_start = run;
        word = w;
      }
    }
  };

  // Slot i holds letter i and the boundary just before it.
  struct Slot {
    // The line as read: the lines before it without letters, its shape.
    Gap gap;
    LineShape shape;
    // As scored: its letter's index, a break before it, a poem's boundary.
    std::int8_t letter = -1;
    bool gap_before = false;
    bool hard_before = false;
    std::uint64_t prefix = 0;  // the chance terms of the letters before this boundary (Units)
    std::uint64_t chance = 0;  // of those, -log P_chance of the letters alone (Units)
    // The lines set apart before this boundary, and their terms (Units).
    std::uint64_t apart = 0, apart_lines = 0;
    double boundary = 0;  // the terms of what lies between this line and the one before
    Starts starts;        // StartsAfter's answer for the plain run ending here
    Reading read;         // of the plain kind
  };
  // The same of the kind set apart, in a ring of their own: outside the
  // few texts that set capitals apart it is not read at all.
  struct ApartSlot {
    std::uint64_t at = 0;  // the boundary it holds; any other it holds as new
    Starts starts;
    Reading read;
  };

  // The kinds of acrostic this scanner reads: capitals set apart from
  // their words count where the first letters are read.
  int Kinds() const { return direction_ == Direction::First ? 2 : 1; }

  Slot& At(std::uint64_t i) { return ring_[i & (kRing - 1)]; }
  const Slot& At(std::uint64_t i) const { return ring_[i & (kRing - 1)]; }
  Reading& ReadingOf(std::uint64_t i, int kind) {
    return kind == kPlain ? At(i).read : ApartAt(i).read;
  }
  Starts& StartsOf(std::uint64_t i, int kind) {
    return kind == kPlain ? At(i).starts : ApartAt(i).starts;
  }
  ApartSlot& ApartAt(std::uint64_t i) {
    ApartSlot& a = apart_[i & (kRing - 1)];
    if (a.at != i) a = {i, {}, {}};
    return a;
  }

  // How many breaks the gap before line k is (see scoring.h).
  std::uint64_t BreaksBefore(std::uint64_t k) const {
    const Gap edge{0, true, true};
    const Gap before = k >= 1 && k - 1 < received_ ? At(k - 1).gap : edge;
    const Gap gap = k < received_ ? At(k).gap : edge;
    const Gap after = k + 1 < received_ ? At(k + 1).gap : edge;
    return Breaks(before, gap, after);
  }

  // Line k signs the lines above it (see scoring.h): something other than
  // blanks before its first letter, no break before it and one after it,
  // and set apart from the lines above. Under a line with nothing before
  // its first letter: set in further than it, or not as long, as
  // "\t\t-- Author" under a saying or a poem. Under a marked line, as under
  // a poem whose last line opens with a quotation mark: set in further
  // than every line of it (SetInBeyondThoseAbove); dialogue set in every
  // second line signs nothing. A line of dialogue ending a stanza is
  // set in as the others and as long, and numbered paragraphs ("8. For the
  // understanding") are all marked and set in alike.
  // It is none of their lines, and the lines above it end their block there.
  bool Signs(std::uint64_t k) const {
    if (k < 1 || k >= received_ || !At(k).shape.marked || BreaksBefore(k) > 0 ||
        BreaksBefore(k + 1) == 0)
      return false;
    if (At(k - 1).shape.marked) return SetInBeyondThoseAbove(k);
    if (At(k).shape.indent > At(k - 1).shape.indent) return true;
    const std::size_t letters = At(k).shape.letters, above = At(k - 1).shape.letters;
    return letters == 0 || above == 0 || !Alike(letters, above);
  }

  // Line k is set in further than each line above it, back to the
  // boundary above them (kSignedBlock lines at most): the lines of the
  // poem or the saying it would sign, all of its stanzas.
  bool SetInBeyondThoseAbove(std::uint64_t k) const {
    const std::size_t indent = At(k).shape.indent;
    for (std::uint64_t j = k; j > 0 && k - j < kSignedBlock;) {
      --j;
      if (At(j).shape.indent >= indent) return false;
      if (At(j).hard_before) break;
    }
    return true;
  }

  // Line k stands alone: a break before it and after it.
  bool Alone(std::uint64_t k) const { return BreaksBefore(k) >= 1 && BreaksBefore(k + 1) >= 1; }

  // Line k, the last before a break, is a title: far shorter than the line
  // after the break and than the line before it, if that is in its block.
  bool Title(std::uint64_t k) const {
    const std::size_t letters = At(k).shape.letters;
    auto longer = [&](std::uint64_t other) {
      return static_cast<double>(At(other).shape.letters) >
             kTitleRatio * static_cast<double>(letters);
    };
    return letters > 0 && longer(k + 1) && (k == 0 || BreaksBefore(k) >= 1 || longer(k - 1));
  }

  // Scores line count_, the next one, now that the lines after it are known.
  void Score() {
    const std::uint64_t i = count_;
    Slot& s = At(i);
    const LineShape shape = s.shape;
    const std::string_view letter = lines_.Read(i, direction_);
    s.letter = static_cast<std::int8_t>(lang_.LetterOf(letter));
    ForgetBefore(lines_.Number(i));
    const std::uint64_t breaks = BreaksBefore(i);
    s.gap_before = breaks >= 1;
    // A poem's boundary: no run crosses it.
    s.hard_before = breaks >= kBoundaryBreaks ||
                    (breaks >= 1 && (Alone(i) || Alone(i - 1) || Title(i - 1) || Signs(i - 1))) ||
                    Signs(i);
    const std::size_t letters_before = i > 0 ? At(i - 1).shape.letters : 0;
    double gain = 0, chance = 0, apart_term = 0;
    bool apart = false;
    std::uint64_t apart_lines = 0;
    s.boundary = 0;
    if (s.letter >= 0) {
      const bool capital = StartsWithCapital(letter);
      chance = -LocalChance(s.letter);
      gain = chance;
      // A capital is the poet's where the first letters are read; one set
      // apart from its word counts for the run as a whole (ApartBonus).
      if (direction_ == Direction::First) {
        gain +=
            ShapeTerm(capital, recent_capitals_, recent_size_, kCapitalInAcrostic, kCapitalPrior);
        apart = capital && Apart(s.letter, i);
        apart_lines = apart;
        if (apart) apart_until_ = i + longest_ + 1;
        apart_term = ApartTerm(apart, recent_apart_, recent_size_);
      }
      // What lies between this line and the one before - a break or none,
      // lengths alike or not - counts only where a run holds both lines.
      const bool lengths = shape.letters > 0 && letters_before > 0;
      const bool rhyme_known = shape.rhyme != LineShape::Rhyme::Unknown;
      const bool rhymes = shape.rhyme == LineShape::Rhyme::Yes;
      const bool alike = lengths && Alike(shape.letters, letters_before);
      if (i > 0 && !s.hard_before) {
        s.boundary =
            ShapeTerm(s.gap_before, recent_gaps_, recent_size_, kBreakInAcrostic, kBreakPrior);
        if (lengths)
          s.boundary +=
              ShapeTerm(alike, recent_alike_, recent_size_, kAlikeInAcrostic, kAlikePrior);
        if (rhyme_known && direction_ == Direction::First)
          s.boundary +=
              ShapeTerm(rhymes, recent_rhymes_, recent_rhyme_known_, kRhymeInAcrostic, kRhymePrior);
      }
      gain += s.boundary + ShapeTerm(shape.marked, recent_marked_, recent_size_, kMarkedInAcrostic,
                                     kMarkedPrior);
      Remember(s.letter, capital, apart, i > 0 && s.gap_before, shape.marked, alike, rhyme_known,
               rhymes);
    } else {
      before_[0] = before_[1] = -1;
    }
    ++count_;
    Slot& next = At(count_);
    next.read.best = kNone;
    next.starts = {};
    next.prefix = s.prefix + Units(gain);
    next.chance = s.chance + Units(chance);
    next.apart = s.apart + Units(apart_term);
    next.apart_lines = s.apart_lines + apart_lines;
    while (next_start_ + kMaxWord <= count_) Process(next_start_++);
  }

  // Line k's first letter, `letter`, stands apart from the rest of its
  // word ("W hat", "T HE", "I nto", "V olpone"): the word after it reads
  // as a word with the letter before it, and so much better than as a word
  // of its own after the letter as a word (kApartMargin): "L et" is "let",
  // but "И в" is no "ив", "С точки" no "сточки", "C syntax" nothing. A
  // word is read as the run's words are: a form of the dictionary, or one
  // it lacks as the letter model spells it ("volpone", a name).
  bool Apart(int letter, std::uint64_t k) const {
    const std::string_view word = lines_.ApartWord(k);
    if (word.empty()) return false;
    // The letter, then the word's letters (a held word has fewer bytes
    // than the array has room for).
    std::array<std::uint8_t, LineRing::kHeldBytes + 1> letters;
    std::size_t n = 0;
    letters[n++] = static_cast<std::uint8_t>(letter);
    bool in = true;
    char32_t first = 0;  // the word's first character
    const bool read = ForEachCodePoint(word, [&](char32_t c) {
      if (!in || unicode::IsMark(c)) return;
      if (n == 1) first = c;
      const int l = lang_.LetterOfCodePoint(c);
      in = l >= 0 && n < letters.size();
      if (in) letters[n++] = static_cast<std::uint8_t>(l);
    });
    if (!read || !in || n < 2) return false;
    constexpr float kNo = std::numeric_limits<float>::infinity();
    const float alone = FormCost(letters.data(), 1), joined = FormCost(letters.data(), n);
    // A form of the dictionary after the letter ("I am", "A Cheater"), or a
    // word that starts with a capital of its own ("A LSP", "B SX" in a
    // table), is read on as one word with it only where that is a form too.
    const float after = FormCost(letters.data() + 1, n - 1);
    if (after < kNo || unicode::IsCapital(first))
      return joined < kNo && joined + kApartMargin < alone + after;
    // Neither is a form after the letter: the word it lacks, as spelled.
    const float spelled = std::min(joined, SpelledCost(letters.data(), n));
    return spelled < kNo && spelled + kApartMargin < alone + SpelledCost(letters.data() + 1, n - 1);
  }

  // -log P(word) of a form of the dictionary, +inf for none.
  float FormCost(const std::uint8_t* word, std::size_t n) const {
    if (n > kMaxWord) return std::numeric_limits<float>::infinity();
    std::uint32_t node = Language::kRoot;
    for (std::size_t i = 0; i < n; ++i) {
      node = lang_.Child(node, word[i]);
      if (node == 0) return std::numeric_limits<float>::infinity();
    }
    return lang_.Cost(node);
  }

  // -log P(word) of a word the dictionary lacks, as the letter model
  // spells it in a run (+inf for a length no such word has).
  float SpelledCost(const std::uint8_t* word, std::size_t n) const {
    if (n < kMinUnseen || n > kMaxUnseen) return std::numeric_limits<float>::infinity();
    const unsigned B = lang_.Letters();
    unsigned a = B, b = B, d = B;
    double logp = kLogUnseen;
    for (std::size_t j = 0; j < n; ++j) {
      logp += lang_.NGram(a, b, d, word[j]);
      a = b;
      b = d;
      d = word[j];
    }
    return static_cast<float>(-(logp + lang_.NGram(a, b, d, B)));
  }

  // What the capitals set apart from their words give the run of letters
  // [start, b) (see scoring.h): nothing if none is.
  double ApartBonus(std::uint64_t start, std::uint64_t b) const {
    if (At(b).apart_lines == At(start).apart_lines) return 0;
    return ApartOfRun(Nats(At(start).apart, At(b).apart));
  }

  // log P(letter) by chance: the letters of the lines just before, drawn
  // towards the frequency of the letter starting (or ending) a word.
  // And where the lines before alternate (quotations each signed by one
  // author: every other line starts with the author's initial), a letter
  // under a letter two lines above as often as it came under it there. So
  // the alternation itself, such as "ВЕШЕВЕНЕ", is chance, not words.
  double LocalChance(int letter) const {
    const double global = std::exp(direction_ == Direction::First ? lang_.ChanceFirst(letter)
                                                                  : lang_.ChanceLast(letter));
    const double single = (recent_count_[letter] + kPriorWeight * global) /
                          (static_cast<double>(recent_size_) + kPriorWeight);
    const int above = before_[1];
    if (above < 0) return std::log(single);
    return std::log((recent_under_[above][letter] + kPairWeight * single) /
                    (recent_above_[above] + kPairWeight));
  }

  // Lets go of the oldest line remembered.
  void ForgetOldest() {
    const Recent& old = recent_[(recent_at_ + kRecent - recent_size_) % kRecent];
    --recent_count_[old.letter];
    recent_capitals_ -= old.capital;
    recent_apart_ -= old.apart;
    recent_gaps_ -= old.gap;
    recent_marked_ -= old.marked;
    recent_rhyme_known_ -= old.rhyme_known;
    recent_rhymes_ -= old.rhymes;
    recent_alike_ -= old.alike;
    if (old.above >= 0) {
      --recent_under_[old.above][old.letter];
      --recent_above_[old.above];
    }
    --recent_size_;
  }

  // Before line `number` is scored: lets go of what lies kRecentLines lines
  // or more before it.
  void ForgetBefore(std::uint64_t number) {
    while (recent_size_ > 0 &&
           recent_[(recent_at_ + kRecent - recent_size_) % kRecent].line + kRecentLines <= number)
      ForgetOldest();
    if (last_line_ + kRecentLines <= number) before_[0] = before_[1] = -1;
    last_line_ = number;
  }

  void Remember(int letter, bool capital, bool apart, bool gap, bool marked, bool alike,
                bool rhyme_known, bool rhymes) {
    if (recent_size_ == kRecent) ForgetOldest();
    const std::int8_t above = before_[1];
    recent_[recent_at_] = {static_cast<std::uint8_t>(letter),
                           capital,
                           apart,
                           gap,
                           marked,
                           alike,
                           rhyme_known,
                           rhymes,
                           above,
                           last_line_};
    recent_at_ = (recent_at_ + 1) % kRecent;
    ++recent_count_[letter];
    recent_capitals_ += capital;
    recent_apart_ += apart;
    recent_gaps_ += gap;
    recent_marked_ += marked;
    recent_rhyme_known_ += rhyme_known;
    recent_rhymes_ += rhymes;
    recent_alike_ += alike;
    if (above >= 0) {
      ++recent_under_[above][letter];
      ++recent_above_[above];
    }
    ++recent_size_;
    before_[1] = before_[0];
    before_[0] = static_cast<std::int8_t>(letter);
  }

  // Relaxes every word that starts at letter i.
  void Process(std::uint64_t i) {
    Consider(i, false);
    Slot& here = At(i);
    // Far from any line set apart, a run of that kind is none better than
    // the same run read plain: it pays for each line not set apart.
    const int kinds = i < apart_until_ ? Kinds() : 1;
    std::uint64_t most = 0;  // no word takes a run past its most letters
    for (int kind = 0; kind < kinds; ++kind) {
      Reading& r = ReadingOf(i, kind);
      r.Begin(i, Fresh(i, kind), longest_, here.hard_before);
      most = std::max<std::uint64_t>(most, r.start_run + longest_);
    }
    if (here.letter < 0) return;
    ForEachWord(i, most, [&](std::uint64_t to, double word) { RelaxWord(i, to, word, kinds); });
  }

  // Calls f(to, log P(word)) for each word [i, to) a run may read: a word
  // of the dictionary, or one it lacks as the letter model spells it, in
  // no run past letter `most` and across no boundary.
  // (Inlined: called for every letter, where a call would cost a few %.)
  template <class F>
  [[gnu::always_inline]] void ForEachWord(std::uint64_t i, std::uint64_t most, F&& f) const {
    const std::uint64_t end = std::min<std::uint64_t>({count_, i + kMaxWord, most});
    // Words of the dictionary.
    std::uint32_t node = Language::kRoot;
    for (std::uint64_t k = i; k < end; ++k) {
      const int c = At(k).letter;
      if (c < 0 || (k > i && At(k).hard_before)) break;
      node = lang_.Child(node, static_cast<unsigned>(c));
      if (node == 0) break;
      const float cost = lang_.Cost(node);
      if (cost < std::numeric_limits<float>::infinity()) f(k + 1, -static_cast<double>(cost));
    }
    // Words it lacks, spelled by the letter model.
    const unsigned B = lang_.Letters();
    unsigned a = B, b = B, d = B;
    double logp = kLogUnseen;
    const std::uint64_t unseen_end = std::min<std::uint64_t>({count_, i + kMaxUnseen, most});
    for (std::uint64_t k = i; k < unseen_end; ++k) {
      const int c = At(k).letter;
      if (c < 0 || (k > i && At(k).hard_before)) break;
      logp += lang_.NGram(a, b, d, static_cast<unsigned>(c));
      a = b;
      b = d;
      d = static_cast<unsigned>(c);
      if (k + 1 - i >= kMinUnseen) f(k + 1, logp + lang_.NGram(a, b, d, B));
    }
  }

  // The word [from, to), of log-probability `word`, continues the run of
  // each kind that reaches its start, if that run has room for it.
  void RelaxWord(std::uint64_t from, std::uint64_t to, double word, int kinds) {
    const Slot& here = At(from);
    // Summed left to right, start + letters + word, as the sweep of the
    // plain kind alone sums: where no line is set apart its scores are
    // those of that sweep to the last bit.
    const double letters = Nats(here.prefix, At(to).prefix);
    for (int kind = 0; kind < kinds; ++kind) {
      const Reading& r = ReadingOf(from, kind);
      if (to - r.start_run > longest_) continue;
      double score = r.start + letters + word;
      if (kind == kSetApart) score += Nats(here.apart, At(to).apart);
      Relax(kind, from, to, score, word);
    }
  }

  void Relax(int kind, std::uint64_t from, std::uint64_t to, double score, double word) {
    ReadingOf(to, kind).Offer(score, from, ReadingOf(from, kind).start_run, word);
  }

  // Where the run ending at boundary b might start instead, at one of its
  // words from letter `after` on (and after its start): the best of
  // Fresh(e) less the run of its kind to e, over those words' starts e,
  // and the best over those at an edge. The run to b continues the run to
  // the start of its last word, so each boundary keeps its answer for the
  // next.
  const Starts& StartsAfter(int kind, std::uint64_t b, std::uint64_t after,
                            std::uint64_t run_start) {
    Starts& cached = StartsOf(b, kind);
    if (cached.after == after) return cached;
    Starts found;
    found.after = after;
    const std::uint64_t e = ReadingOf(b, kind).from;
    if (e >= after && e > run_start) {
      found = StartsAfter(kind, e, after, run_start);
      const double here = Fresh(e, kind) - ReadingOf(e, kind).start;
      if (here > found.any) {
        found.any = here;
        found.any_at = e;
      }
      if (At(e).gap_before && here > found.edge) {
        found.edge = here;
        found.edge_at = e;
      }
    }
    cached = found;
    return cached;
  }

  // What two sums of the same terms in another order may differ by.
  static constexpr double kNoise = 1e-9;

  // The best run of the kind set apart ending at boundary b that starts
  // at `fence` or after it, read afresh from there: the part of a run after
  // a better place it reaches into, where the run, read on from that place,
  // cut its letters into other words than their own (StartsAfter can start
  // it only where one of them starts). Read for one fence at a time, on
  // from where it was as the boundaries come, so each letter is read once
  // for a fence.
  struct Fenced {
    std::uint64_t fence = 0, next = 0;  // letters [fence, next) read
    bool used = false;
    std::vector<Reading> read;  // of boundary fence + j
  };
  const Reading& FencedReading(std::uint64_t fence, std::uint64_t b) {
    constexpr int kind = kSetApart;
    Fenced& f = fenced_;
    if (!f.used || f.fence != fence) {
      f.used = true;
      f.fence = f.next = fence;
      f.read.assign(longest_ + kMaxWord + 1, Reading{});
    }
    static const Reading kNoRun{};
    if (b - fence > longest_) return kNoRun;
    for (; f.next < b; ++f.next) {
      const std::uint64_t i = f.next;
      Reading& r = f.read[i - fence];
      r.Begin(i, Fresh(i, kind), longest_, At(i).hard_before);
      if (At(i).letter < 0) continue;
      const double start = r.start;
      const std::uint64_t start_run = r.start_run;
      ForEachWord(i, start_run + longest_, [&](std::uint64_t to, double word) {
        const double score =
            start + Nats(At(i).prefix, At(to).prefix) + word + Nats(At(i).apart, At(to).apart);
        f.read[to - fence].Offer(score, i, start_run, word);
      });
    }
    return f.read[b - fence];
  }

  // What a run starting at letter i starts with: the bonus of a run that
  // starts at a poem's or stanza's edge; and it has nothing between its
  // first line and the one before to pay for. A run of the kind set apart
  // is one of kApartShare acrostics (see ApartBonus).
  double Fresh(std::uint64_t i, int kind) const {
    const Slot& here = At(i);
    return (here.gap_before ? kEdgeBonus : 0.0) - here.boundary +
           (kind == kSetApart ? kLogApartOdds : 0.0);
  }

  // The best run ending at boundary b is final: keep it if it is good.
  // Overlapping runs are one place: the best of them is reported, once no
  // run still to come can overlap it.
  void Consider(std::uint64_t b, bool at_end) {
    ReportBefore(b);
    const Slot& s = At(b);
    // A signature under the run is an edge too: it is a boundary, as
    // Score() found.
    const bool edge = at_end || s.gap_before || s.hard_before;
    auto end_bonus = [&](std::uint64_t start) {
      return edge ? (At(start).gap_before ? kEdgeBonus + kWholeBonus : kEdgeBonus) : 0.0;
    };
    // The better run of the two kinds. The kind set apart found its runs
    // with log(share / (1 - share)) + log A in place of what ApartBonus
    // gives them; `besides` takes that out again.
    auto besides = [&](int kind, std::uint64_t from) {
      return kind == kSetApart ? -kLogApartOdds - Nats(At(from).apart, At(b).apart) : 0.0;
    };
    int kind = kPlain;
    const Fenced* chain = nullptr;  // the words of the run: its kind's, or read afresh
    std::uint64_t start = s.read.run_start;
    double score = s.read.best + end_bonus(start) + ApartBonus(start, b);
    // A run of the kind set apart ends at most a word after the letters it
    // is read from (Process), and is one only with lines set apart.
    if (Kinds() > 1 && b <= apart_until_ + kMaxWord) {
      const Reading& set = ReadingOf(b, kSetApart);
      const std::uint64_t from = set.run_start;
      if (set.best != kNone && At(from).apart_lines != At(b).apart_lines) {
        const double set_apart =
            set.best + besides(kSetApart, from) + end_bonus(from) + ApartBonus(from, b);
        if (set_apart > score) {
          kind = kSetApart;
          start = from;
          score = set_apart;
        }
      }
    }
    if (score == kNone || score < options_.min_score || b - start < kMinLetters) return;
    // Runs come in the order of their ends, so those this one overlaps are
    // the last places held. A run that reaches back into a better place
    // than itself (two poems, and whatever lies between them read as words)
    // hides no place of its own: the best part of it after that place,
    // starting at one of its words, is one if it scores.
    std::uint64_t after = 0;  // the end of the last better place it reaches into
    for (auto it = held_.rbegin(); it != held_.rend() && it->end > start; ++it)
      if (!Beats(score, start, b, *it)) {
        after = it->end;
        break;
      }
    if (after > 0) {
      const Starts& starts = StartsAfter(kind, b, after, start);
      const double plain = starts.any + (edge ? kEdgeBonus : 0.0);
      const double whole = starts.edge + (edge ? kEdgeBonus + kWholeBonus : 0.0);
      start = plain >= whole ? starts.any_at : starts.edge_at;
      double tail = ReadingOf(b, kind).best + std::max(plain, whole) + besides(kind, start) +
                    ApartBonus(start, b);
      // Or, with lines set apart after that place, read afresh from it as
      // a run of that kind: its capitals pay for the lines before the
      // letters do, and the run read on from the place before cut them
      // into other words (Jonson's argument some lines of prose under
      // Bedlowe's acrostic was `VOLPO` or `LPONE`). Text without such
      // lines, nearly all, is not read twice.
      if (Kinds() > 1 && At(after).apart_lines != At(b).apart_lines) {
        const Reading& afresh = FencedReading(after, b);
        const std::uint64_t from = afresh.run_start;
        if (afresh.best != kNone && At(from).apart_lines != At(b).apart_lines) {
          const double read =
              afresh.best + end_bonus(from) + besides(kSetApart, from) + ApartBonus(from, b);
          // Better by more than the rounding of the two sums.
          if (read > tail + kNoise) {
            tail = read;
            start = from;
            kind = kSetApart;
            chain = &fenced_;
          }
        }
      }
      if (tail == kNone || tail < options_.min_score || b - start < kMinLetters) return;
      score = tail;
    }
    Place place{start, b, score, start, b, {}};
    bool best = true;
    while (!held_.empty() && held_.back().end > start) {
      Place& last = held_.back();
      place.start = std::min(place.start, last.start);
      if (!Beats(place.score, place.run_start, place.run_end, last)) {
        place.score = last.score;
        place.run_start = last.run_start;
        place.run_end = last.run_end;
        place.found = std::move(last.found);
        best = false;
      }
      held_.pop_back();
    }
    if (best) place.found = Describe(kind, chain, start, b, score);
    held_.push_back(std::move(place));
  }

  // Reports the places that no run ending at b or later can reach: a run
  // holds at most kMaxRun letters (and a word's length more is room to spare).
  void ReportBefore(std::uint64_t b) {
    while (!held_.empty() && held_.front().end + kMaxRun + kMaxWord <= b) {
      sink_(std::move(held_.front().found));
      held_.pop_front();
    }
  }

  Found Describe(int kind, const Fenced* chain, std::uint64_t start, std::uint64_t b,
                 double score) {
    Found f;
    f.first_line = lines_.Number(start);
    f.last_line = lines_.Number(b - 1);
    f.direction = direction_;
    f.score = score;
    for (std::uint64_t k = start; k < b; ++k) f.letters += lines_.Letter(k, direction_);
    std::vector<std::uint64_t> cuts;
    f.letters_score = Nats(At(start).chance, At(b).chance);
    for (std::uint64_t e = b; e > start;) {
      cuts.push_back(e);
      const Reading& r = chain ? chain->read[e - chain->fence] : ReadingOf(e, kind);
      f.letters_score += r.word;
      e = r.from;
    }
    f.expect_per_line = lang_.ChancePerLine(direction_, b - start, score, f.letters_score);
    std::uint64_t k = start;
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
      if (!f.words.empty()) f.words.push_back(' ');
      for (; k < *it; ++k) f.words += Lowercase(lines_.Read(k, direction_));
    }
    return f;
  }

  const Language& lang_;
  Direction direction_;
  const LineRing& lines_;
  Sink sink_;
  ScanOptions options_;
  const std::uint64_t longest_;  // the most letters a run holds (kMaxRun, or max_letters)
  std::vector<Slot> ring_ = std::vector<Slot>(kRing);
  std::vector<ApartSlot> apart_ = std::vector<ApartSlot>(kRing);
  Fenced fenced_;
  std::uint64_t received_ = 0;  // lines read
  std::uint64_t count_ = 0;     // lines scored
  std::uint64_t next_start_ = 0;
  struct Recent {
    std::uint8_t letter = 0;
    bool capital = false;
    bool apart = false;   // its capital set apart from its word
    bool gap = false;     // a line without letters came before it
    bool marked = false;  // something other than blanks before its first letter
    bool alike = false;   // as long as the line before it
    bool rhyme_known = false, rhymes = false;  // its last letter one of the two above's
    std::int8_t above = -1;                    // the letter two lines above, if any
    std::uint64_t line = 0;                    // its number
  };
  Recent recent_[kRecent];
  std::size_t recent_at_ = 0, recent_size_ = 0;
  int recent_count_[kMaxLetters] = {}, recent_capitals_ = 0, recent_apart_ = 0, recent_gaps_ = 0,
      recent_marked_ = 0, recent_alike_ = 0, recent_rhymes_ = 0;
  std::size_t recent_rhyme_known_ = 0;
  // recent_under_[a][c]: letter c two lines under letter a; recent_above_[a]: under a at all.
  int recent_under_[kMaxLetters][kMaxLetters] = {}, recent_above_[kMaxLetters] = {};
  // The letters of the last line and the one before it; -1 after a foreign letter,
  // or after kRecentLines lines without letters.
  std::int8_t before_[2] = {-1, -1};
  std::uint64_t last_line_ = 0;  // the number of the last line scored
  bool finished_ = false;
  // The kind set apart is read up to this letter: a run's length past the
  // last line set apart among the lines scored. The sweep lags the scoring
  // by a word (kMaxWord letters), so a run of that kind starts at most so
  // far before its first line set apart; each line before it that is not
  // costs log(0.1) of A, and no run seen started further back.
  std::uint64_t apart_until_ = 0;
  // Places found, not yet reported: apart, in the order of the lines.
  struct Place {
    std::uint64_t start, end;          // letters [start, end): every run merged into it
    double score;                      // the best run's
    std::uint64_t run_start, run_end;  // the best run's letters
    Found found;                       // the best run
  };
  std::deque<Place> held_;

  // A run of letters [start, end) scoring `score` is a better place than
  // the place it overlaps only if its letters outside that place's run each
  // add kExtendPerLetter to the score: lines whose letters add less, before
  // a poem or after it, are not the acrostic's.
  static bool Beats(double score, std::uint64_t start, std::uint64_t end, const Place& place) {
    const std::uint64_t outside = (place.run_start > start ? place.run_start - start : 0) +
                                  (end > place.run_end ? end - place.run_end : 0);
    return score > place.score + kExtendPerLetter * static_cast<double>(outside);
  }
};

// A scanner alone holds the lines it reads itself.
struct Scanner::Own {
  Own(const Language& language, Direction direction, Sink sink, ScanOptions options)
      : impl(language, direction, lines, std::move(sink), options) {}
  LineRing lines;
  Impl impl;
  std::uint64_t count = 0;
};

Scanner::Scanner(const Language& language, Direction direction, Sink sink, ScanOptions options)
    : own_(std::make_unique<Own>(language, direction, std::move(sink), options)) {}
Scanner::~Scanner() = default;
Scanner::Scanner(Scanner&&) noexcept = default;
Scanner& Scanner::operator=(Scanner&&) noexcept = default;
void Scanner::Add(std::uint64_t line, std::string_view letter, LineShape shape) {
  own_->lines.Put(own_->count++, {line, letter, letter, shape, letter, letter});
  own_->impl.Add(shape);
}
void Scanner::Finish() { own_->impl.Finish(); }

struct TextScanner::Impl {
  LineRing lines;
  std::vector<std::unique_ptr<Scanner::Impl>> scanners;
  std::uint64_t count = 0;
  // The last letters of the two lines before, folded, and their numbers; 0
  // for none (nor for one kRecentLines lines back or more).
  char32_t above[2] = {0, 0};
  std::uint64_t above_line[2] = {0, 0};
};

namespace {

// The first code point of a letter, folded (0 for none).
char32_t FoldedFirst(std::string_view letter) {
  const std::int32_t c = FirstCodePoint(letter);
  return c < 0 ? 0 : unicode::FoldLetter(static_cast<char32_t>(c));
}

}  // namespace

TextScanner::TextScanner(const std::vector<const Language*>& languages, Sink sink,
                         ScanOptions options, const std::vector<Direction>& directions)
    : impl_(std::make_unique<Impl>()) {
  // Each scanner gets its own copy of the sink: they are called one after
  // the other, never at once.
  for (const Language* language : languages)
    for (const Direction direction : directions)
      impl_->scanners.push_back(
          std::make_unique<Scanner::Impl>(*language, direction, impl_->lines, sink, options));
}
TextScanner::~TextScanner() = default;
TextScanner::TextScanner(TextScanner&&) noexcept = default;
TextScanner& TextScanner::operator=(TextScanner&&) noexcept = default;
void TextScanner::Add(const Line& line) {
  impl_->lines.Put(impl_->count++, line);
  LineShape shape = line.shape;
  const char32_t last = FoldedFirst(line.last_read.empty() ? line.last : line.last_read);
  char32_t(&above)[2] = impl_->above;
  for (int k = 0; k < 2; ++k)
    if (impl_->above_line[k] + kRecentLines <= line.number) above[k] = 0;
  if (above[0] != 0)
    shape.rhyme = last != 0 && (last == above[0] || last == above[1]) ? LineShape::Rhyme::Yes
                                                                      : LineShape::Rhyme::No;
  above[1] = above[0];
  above[0] = last;
  impl_->above_line[1] = impl_->above_line[0];
  impl_->above_line[0] = line.number;
  for (auto& s : impl_->scanners) s->Add(shape);
}
void TextScanner::Finish() {
  for (auto& s : impl_->scanners) s->Finish();
}

}  // namespace bukvoplet::find
