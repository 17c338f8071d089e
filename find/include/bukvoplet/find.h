// SPDX-License-Identifier: MIT
// Hidden acrostics: runs of consecutive lines whose first (or last) letters
// spell words of a language, scored against chance.
//
// A Language is a compact model built from a spelling dictionary and from
// letter statistics of real text (see find/tools/make_language.cpp). It is
// read from bytes the caller holds (usually a mapped file) and copies
// nothing, so loading costs no time.
//
// A Scanner reads one file's letters down the lines, in one direction, and
// gives each place where they spell words, scored. It holds only a bounded
// window of the most recent lines, so a corpus of any size streams through.
//
// Score of a run of letters s = c1..cn (in nats):
//   log P_lang(s) - log P_chance(s) + terms for the lines' shape
// where P_lang reads s as a sequence of words and P_chance draws each
// letter as often as it stands on the lines just before; and its expect,
// how often chance does as well.
// find/README.md says how each is made, and why.
#ifndef BUKVOPLET_FIND_H
#define BUKVOPLET_FIND_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bukvoplet::find {

// The data file format; make_language writes it, Language reads it.
inline constexpr char kMagic[8] = {'B', 'K', 'V', 'F', 'I', 'N', 'D', '4'};
inline constexpr std::size_t kMaxLetters = 32;  // letters of one alphabet, at most
// Places are compared with chance places of their own length: short runs
// (one short word) and the rest (src/scoring.h, RunClass).
inline constexpr std::size_t kRunClasses = 2;
// How often chance gives a place as good, per line searched, is held for
// each class at kChancePoints points, from kChanceFrom[class] nats in steps
// of kChanceStep[class]: of the score for the long runs, of the letters'
// score for the short (src/scoring.h, "Expect").
inline constexpr std::size_t kChancePoints = 256;
inline constexpr double kChanceFrom[kRunClasses] = {-8.0, 4.0};
inline constexpr double kChanceStep[kRunClasses] = {0.125, 0.25};
// The i-th point of a class.
inline constexpr double ChancePoint(std::size_t run_class, std::size_t i) {
  return kChanceFrom[run_class] + kChanceStep[run_class] * static_cast<double>(i);
}

struct FileHeader {
  char magic[8];
  char language[8];                     // "ru", "en", ...: NUL-padded
  std::uint32_t letters;                // alphabet size A (<= kMaxLetters); A is the word boundary
  std::uint32_t alphabet[kMaxLetters];  // lowercase, unaccented code points
  float chance_first[kMaxLetters];      // log frequency of each letter starting a word
  float chance_last[kMaxLetters];       // ... ending a word
  std::uint32_t nodes;                  // trie nodes; node 0 is the root
  std::uint32_t words;                  // words in the trie
  std::uint64_t ngram_offset;           // float[(A+1)^4]: log P(c | three before)
  std::uint64_t mask_offset;            // uint32[nodes]: bit c set if the node has child c
  std::uint64_t child_offset;           // uint32[nodes]: index of the first child
  std::uint64_t cost_offset;            // float[nodes]: -log P(word), or +inf
  std::uint64_t size;                   // bytes in the whole file
  // How often chance alone gives a place at least as good, per line of text
  // searched, for the first letters [0] and the last [1] and each class of
  // run lengths: log of the places per line at each point, and beyond the
  // last point an exponential tail of this slope. Measured when the model
  // is built (Calibrate).
  float chance_log_rate[2][kRunClasses][kChancePoints];
  float chance_slope[2][kRunClasses];
};

// Which letter of each line a run is read from.
enum class Direction { First, Last };

class Language {
 public:
  // Reads a model from `data`, which must outlive the Language. On a bad or
  // truncated file returns null and says why in `error`.
  static std::unique_ptr<Language> FromBytes(std::string_view data, std::string* error);

  std::string_view Name() const { return name_; }
  unsigned Letters() const { return letters_; }

  // The letter index of a letter written as `bytes` (UTF-8, one character),
  // or -1 when it is not a letter of this alphabet.
  int LetterOf(std::string_view bytes) const;
  int LetterOfCodePoint(char32_t c) const;
  char32_t CodePoint(int letter) const { return alphabet_[letter]; }

  // -log P(word) if `letters` form a word of the dictionary, else +inf.
  float WordCost(const std::vector<std::uint8_t>& letters) const;
  // log P(c | a, b, d): the letter 4-gram; any of a, b, d may be the
  // boundary (== Letters()), and so may c (the end of a word).
  float NGram(unsigned a, unsigned b, unsigned d, unsigned c) const {
    const unsigned s = letters_ + 1;
    return ngram_[((a * s + b) * s + d) * s + c];
  }
  float ChanceFirst(int letter) const { return header_->chance_first[letter]; }
  float ChanceLast(int letter) const { return header_->chance_last[letter]; }
  // The expected number of places as good as a place of `letters` letters
  // scoring `score`, its letters `letters_score` of it, that chance alone
  // gives per line of text searched, read in `direction`: as good, that is,
  // as rare among the places of its own class of lengths, in any class. A
  // long run is as rare as its score, a short one as its letters' score.
  double ChancePerLine(Direction direction, std::size_t letters, double score,
                       double letters_score) const;

  // Trie walk: the root, then Child(node, letter) (0 when there is none).
  static constexpr std::uint32_t kRoot = 0;
  std::uint32_t Child(std::uint32_t node, unsigned letter) const {
    const std::uint32_t m = mask_[node];
    if (!(m >> letter & 1u)) return 0;
    return child_[node] + static_cast<std::uint32_t>(__builtin_popcount(m & ((1u << letter) - 1u)));
  }
  float Cost(std::uint32_t node) const { return cost_[node]; }

 private:
  Language() = default;
  const FileHeader* header_ = nullptr;
  std::string name_;
  unsigned letters_ = 0;
  const float* ngram_ = nullptr;
  const std::uint32_t* mask_ = nullptr;
  const std::uint32_t* child_ = nullptr;
  const float* cost_ = nullptr;
  char32_t alphabet_[kMaxLetters] = {};
  std::int8_t ascii_or_cyrillic_[0x500];  // letter index of code points below U+0500
};

// What a line looks like, beyond its letter (see bukvoplet::LineLetter).
struct LineShape {
  // Something other than blanks comes before the first letter, as on a line
  // that signs a quotation ("\t\t-- Вольтер").
  bool marked = false;
  // The letters on the line; 0 if not known.
  std::size_t letters = 0;
  // The lines without letters just before this one, if any, are all blank:
  // spacing, or a stanza break, rather than a separator ("%", "* * *").
  // False when not known.
  bool blank_before = false;
  // The columns of blanks it starts with (LineLetter::indent): a signature
  // is set in from the lines it signs.
  std::size_t indent = 0;
  // The line's last letter is that of one of the two lines with letters
  // before it, as where they rhyme; not known unless said.
  enum class Rhyme : std::uint8_t { Unknown, No, Yes } rhyme = Rhyme::Unknown;
};

// One place where the letters spell words.
struct Found {
  std::uint64_t first_line = 0;  // from 1, as the lines were numbered
  std::uint64_t last_line = 0;
  Direction direction = Direction::First;
  std::string letters;  // as written: case, Ё and Й kept
  std::string words;    // the same letters as read, lowercased, a space between words
  double score = 0;     // higher is likelier an acrostic
  // Of the score, what its letters give: how much likelier they are read
  // as its words than drawn by chance, in nats (the lines' shape and the
  // edges left out).
  double letters_score = 0;
  // The expected number of places as good as this one (as rare among the
  // runs of their length, Language::ChancePerLine) that chance alone gives
  // in one line of text read in this direction; times the lines searched,
  // it is the place's expect (E-value).
  double expect_per_line = 0;
};

struct ScanOptions {
  // Places scoring below this are not reported.
  double min_score = 6.0;
  // Runs hold at most this many letters; 0: as many as a run may
  // (src/scoring.h, kMaxRun). For measuring how often chance gives short
  // places where no longer run hides them.
  std::size_t max_letters = 0;
};

class Scanner {
 public:
  using Sink = std::function<void(Found&&)>;

  // `sink` gets each place once, when no later line can change it: the best
  // run of a group of overlapping runs.
  Scanner(const Language& language, Direction direction, Sink sink, ScanOptions options = {});
  ~Scanner();
  Scanner(Scanner&&) noexcept;
  Scanner& operator=(Scanner&&) noexcept;

  // The next line that holds a letter: its number (increasing; a gap in the
  // numbers means lines without letters between) and its letter as written
  // in UTF-8, one character. A letter outside the alphabet ends any run.
  // `shape` tells how the line looks, as far as the caller knows. A line
  // is scored once the two lines after it are read, or at Finish; a place
  // goes to the sink once no run still to come can overlap it (over
  // kMaxRun + kMaxWord lines with letters on, src/scoring.h), or at Finish.
  void Add(std::uint64_t line, std::string_view letter, LineShape shape = {});
  // Ends the text: reports what is left.
  void Finish();

 private:
  friend class TextScanner;
  class Impl;
  struct Own;
  std::unique_ptr<Own> own_;
};

// A line that holds a letter, as the scanners of a text read it.
struct Line {
  std::uint64_t number = 0;      // from 1, increasing; a gap means lines without letters
  std::string_view first, last;  // its first and last letter as written, UTF-8
  LineShape shape;
  // The same letters as read (LineLetter::first_read): a Latin look-alike
  // in a Cyrillic word as the Cyrillic letter. Places are scored, and their
  // words spelled, from these; their letters are shown as written. Empty:
  // as written.
  std::string_view first_read, last_read;
  // The word after its first letter where that letter stands apart from it
  // ("W hat", LineLetter::apart_word), UTF-8; empty if it does not.
  std::string_view apart_word{};
};

// A line as the reader of lines gives it (bukvoplet::LineLetter, or an
// OwnedLineLetter), as the scanners take it.
template <class LineLetters>
Line LineOf(const LineLetters& l) {
  return {l.line,       l.first,     l.last,      {l.marked, l.letters, l.blank_before, l.indent},
          l.first_read, l.last_read, l.apart_word};
}

// Searches one text in the directions given (both unless said) for each
// language given: a Scanner for each, all reading one copy of the lines'
// letters. It tells the scanners where lines rhyme (LineShape::rhyme), from
// their last letters. Its memory is bounded by a constant, however long the
// text, its lines or its letters.
class TextScanner {
 public:
  using Sink = Scanner::Sink;

  // `sink` gets each place once, as a Scanner gives it.
  TextScanner(const std::vector<const Language*>& languages, Sink sink, ScanOptions options = {},
              const std::vector<Direction>& directions = {Direction::First, Direction::Last});
  ~TextScanner();
  TextScanner(TextScanner&&) noexcept;
  TextScanner& operator=(TextScanner&&) noexcept;

  // The next line that holds a letter; as Scanner::Add, for every scanner.
  void Add(const Line& line);
  // Ends the text: reports what is left.
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bukvoplet::find

#endif  // BUKVOPLET_FIND_H
