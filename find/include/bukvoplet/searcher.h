// SPDX-License-Identifier: MIT
// The search for hidden acrostics over files and folders: paths in, places
// out. It walks the paths (bukvoplet/walk.h), reads each file's texts
// (bukvoplet/read.h: encodings, compressed files, books), runs a Scanner
// per language and direction over each text's lines, and ranks what they
// find over all files.
//
// Files are searched by `jobs` threads at once, and a large file in pieces
// at once; what comes out (the places, their order, and the reports on the
// files) is the same with any number.
#ifndef BUKVOPLET_SEARCHER_H
#define BUKVOPLET_SEARCHER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/find.h"
#include "bukvoplet/read.h"
#include "bukvoplet/walk.h"

namespace bukvoplet::find {

struct SearchOptions {
  // Each text is searched in both directions for each language, on the
  // letters of its alphabet.
  std::vector<const Language*> languages;
  input::ReadOptions read;  // a forced encoding; how encodings are told apart
  std::size_t top = 50;     // the best places kept; 0 keeps all
  // Places whose expect is larger are left out; infinity keeps all.
  double max_expect = 0.05;
  unsigned jobs = 1;  // threads searching files at once
  // With more than one job, a plain text file of twice this size or more is
  // searched in pieces of about this size, at once; 0 never cuts one.
  std::uint64_t piece_bytes = 8 << 20;
  // Keep each place's lines (Place::lines), to show them. The lines of the
  // last few thousand lines read are at hand; a line is kept to its first
  // 4 KiB.
  bool keep_lines = false;
  input::WalkFilter walk;  // which files of the folders are read
};

// One place where the letters down the lines spell words.
struct Place {
  std::string file;  // the path as given or walked; "-" is standard input
  std::string part;  // the text inside the file (a book's document), or empty
  Found found;
  // The places at least this good that chance alone would give in all the
  // lines searched (an E-value): Found::expect_per_line times the lines
  // searched, in each direction and language.
  double expect = 0;
  // With SearchOptions::keep_lines: the text of its lines, from the first
  // to the last, without their line breaks (empty when they were too far
  // back to be at hand). A line cut at 4 KiB ends with "…".
  std::vector<std::string> lines;
};

// What became of one file, or of an entry the walk could not look at.
struct FileReport {
  enum class Kind { Searched, Binary, Failed } kind = Kind::Searched;
  std::string path;
  std::string error;  // for Failed: why
  std::uint64_t lines = 0;
};

class SearchObserver {
 public:
  virtual ~SearchObserver() = default;
  // Each file, in the order of the walk, when it is done with.
  virtual void File(const FileReport& /*report*/) {}
  // Now and then, on the thread that called Search: the files done, and
  // the bytes of text read, so far.
  virtual void Progress(std::uint64_t /*files*/, std::uint64_t /*bytes*/) {}
};

struct SearchResult {
  std::vector<Place> places;  // the best first: least expect, then highest score
  std::uint64_t searched = 0, binary = 0, failed = 0;  // files
  std::uint64_t lines = 0;                             // lines of all texts searched
  std::uint64_t bytes = 0;                             // bytes of text read
  // Pieces of large files searched apart (files searched again whole, as
  // their pieces did not agree where they meet, not counted).
  std::uint64_t pieces = 0;
  // SearchText was told to stop before the end: no places.
  bool stopped = false;
};

// Searches every file of `paths` (files, and folders walked as grep -r
// does; "-" is standard input).
SearchResult Search(const std::vector<std::string>& paths, const SearchOptions& options,
                    SearchObserver* observer = nullptr);

// Told how many bytes of a text held in memory have been searched, after
// each mebibyte, the last time all of them; returns whether to go on.
using TextProgress = std::function<bool(std::uint64_t bytes)>;

// Searches a text held in memory, in UTF-8 (a window's), as one file named
// `name`. With `progress`, a search that is told to stop ends before the
// next mebibyte with no places, `stopped` set.
SearchResult SearchText(std::string_view utf8, const std::string& name,
                        const SearchOptions& options, const TextProgress& progress = {});

// A language model mapped from its file, NAME.bin, looked for in
// $BUKVOPLET_DATA_DIR, in share/bukvoplet beside the program's folder (as
// installed), and in find/ beside it (the build tree).
class MappedLanguage {
 public:
  // Null when there is none or it is damaged, and `error` says why.
  static std::unique_ptr<MappedLanguage> Load(const std::string& name, std::string& error);
  ~MappedLanguage();
  MappedLanguage(const MappedLanguage&) = delete;
  MappedLanguage& operator=(const MappedLanguage&) = delete;
  const Language& language() const { return *language_; }

 private:
  MappedLanguage() = default;
  std::unique_ptr<Language> language_;
  void* map_ = nullptr;
  std::size_t size_ = 0;
};

// How well `utf8` reads as text of `language`: the mean log-probability of
// its letters under the language's letter model. For telling apart the
// encodings a text may be in (input::ReadOptions::likelihood).
double TextLikelihood(const Language& language, std::string_view utf8);

// How files are read to be searched for `languages`: a file that is not
// UTF-8 is Windows-1251 or KOI8-R, whichever reads as the likelier Russian
// by the Russian model, when that is among them (else as read.h's default
// tells them). The models must outlive what is returned.
input::ReadOptions ReadingFor(const std::vector<const Language*>& languages);

}  // namespace bukvoplet::find

#endif  // BUKVOPLET_SEARCHER_H
