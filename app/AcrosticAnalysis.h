// SPDX-License-Identifier: MIT
// What the acrostic window shows of a text, worked out away from the
// window: its lines, the letter that counts on each, the letters read down,
// and how they stand against an intended word. Every rule is the core's
// (bukvoplet/acrostic.h, acrostic_check.h); this only places its letters
// in the lines.
#ifndef BUKVOPLET_APP_ACROSTIC_ANALYSIS_H
#define BUKVOPLET_APP_ACROSTIC_ANALYSIS_H

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "bukvoplet/acrostic.h"
#include "bukvoplet/acrostic_check.h"
#include "bukvoplet/searcher.h"

// Which letter of each line counts: the first (an acrostic), the last (a
// telestich) or the N-th (a mesostich).
struct LetterChoice {
  bukvoplet::LinePick pick = bukvoplet::LinePick::First;
  int nth = 1;
  bool operator==(const LetterChoice&) const = default;
};

// One line of the text.
struct LineMark {
  enum State : std::uint8_t {
    NoLetter,   // no letter counts on it
    Letter,     // its letter counts
    Different,  // its letter is not the intended word's
    Extra,      // its letter is more than the word has
  };
  qsizetype start = 0;    // where the line begins in the text
  qsizetype length = 0;   // without its line end
  qsizetype letter = -1;  // where its letter, as written, begins, from the line's start
  qsizetype letter_length = 0;
  // Where its letter as read begins in Analysis::letters, and its length
  // there. A Latin look-alike in a Cyrillic word reads as the Cyrillic
  // letter: the line holds a letter that is not the one read down.
  qsizetype read = -1;
  qsizetype read_length = 0;
  bool look_alike = false;  // its letter as read is not its letter as written
  State state = NoLetter;
};

struct Analysis {
  QString text;  // as reading the input box gives it: CR LF between lines
  LetterChoice choice;
  std::vector<LineMark> lines;  // every line, line 1 first
  // The letters that count, as read (as `bukvoplet-cli acrostic` reads
  // them), run together.
  QString letters;
  // Against the intended word, when one with letters is given.
  QString word;
  bool fold = false;
  bool checked = false;
  bukvoplet::CheckResult check;
  // Told to stop before the check was done: nothing above holds.
  bool stopped = false;
};

// Works out `text` (lines ended by CR LF, as BoxText gives) for `choice`,
// checked against `word` (none when it holds no letter; with `fold`, Ё
// counts as Е and Й as И). Reads the text as the views read it: a lone
// surrogate is a character and no letter. The check of many letters with
// many differences takes seconds: `going_on`, if given, is asked now and
// then whether to go on, and when it says no, the work stops (stopped).
Analysis Analyse(const QString& text, LetterChoice choice, const QString& word, bool fold,
                 const std::function<bool()>& going_on = {});

// The letters as read of lines `first` to `last` (from 1) of `a`, run
// together; lines past the text's end add nothing.
QString LettersOfLines(const Analysis& a, std::uint64_t first, std::uint64_t last);

// A difference of a check in Russian, as `acrostic --check` tells it:
// "строка 3: И вместо К", "строка 9: лишняя буква Д", "после строки 4 не
// хватает: АБ".
QString DescribeDifference(const bukvoplet::LetterDifference& d);
// All of them, one a line.
QStringList DescribeDifferences(const bukvoplet::CheckResult& check);
// The line a difference is shown on: its letter's, or the one the missing
// letters go after (or before); 0 for none.
std::uint64_t LineOf(const bukvoplet::LetterDifference& d);
// The counts: "совпадает", or "найдено 8 букв из 8; не те: 2".
QString DescribeCounts(const bukvoplet::CheckResult& check);

// The hidden acrostics of a text, as `bukvoplet-cli find` finds them.
struct HiddenPlaces {
  QString text;  // the text searched
  std::vector<bukvoplet::find::Place> places;
  QString error;         // why there was no search: the models did not load
  bool stopped = false;  // told to stop: no places
};

// Searches `text` (as reading the input box gives it) with the program's
// language models. `going_on` is told the share of the text searched so
// far (up to 1) now and then; when it returns false, the search stops.
HiddenPlaces FindHiddenPlaces(const QString& text, const std::function<bool(double)>& going_on);

#endif  // BUKVOPLET_APP_ACROSTIC_ANALYSIS_H
