// SPDX-License-Identifier: MIT
// The searcher: paths in, places out, the same with any number of jobs,
// a large file cut into pieces included.
#include "bukvoplet/searcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "poems.h"
#include "verse.h"

namespace {

namespace fs = std::filesystem;
using bukvoplet::find::MappedLanguage;
using bukvoplet::find::Place;
using bukvoplet::find::Search;
using bukvoplet::find::SearchOptions;
using bukvoplet::find::SearchResult;

struct Models {
  Models() {
    for (const char* name : {"ru", "en"}) {
      std::string error;
      auto m = MappedLanguage::Load(name, error);
      if (!m) throw std::runtime_error(error);
      options.languages.push_back(&m->language());
      held.push_back(std::move(m));
    }
    options.top = 0;
    options.max_expect = 1e300;
  }
  std::vector<std::unique_ptr<MappedLanguage>> held;
  SearchOptions options;
};

const Models& TheModels() {
  static const Models models;
  return models;
}

std::string Folder(const std::string& name) {
  const std::string path = ::testing::TempDir() + "bukvoplet_searcher_" + name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// A place as printed: where, the letters, and the figures as shown.
std::vector<std::string> Shown(const SearchResult& r) {
  std::vector<std::string> out;
  char figures[64];
  for (const Place& p : r.places) {
    std::snprintf(figures, sizeof figures, "%.1f %.2g", p.found.score, p.expect);
    out.push_back(p.file + ":" + p.part + " " + std::to_string(p.found.first_line) + "-" +
                  std::to_string(p.found.last_line) + " " + p.found.letters + " " + figures);
  }
  return out;
}

// A long Russian text: generated verse in stanzas, the two poems set in it
// now and then, and a chapter break (five blank lines) every few hundred
// lines.
std::string LongText(std::size_t bytes) {
  const std::string poems[] = {testing_support::ReadPoem("derzhavin-reka-vremen.txt"),
                               testing_support::ReadPoem("bryusov-berneru.txt")};
  const std::string verse = bench::MakeVerse(bytes);
  std::string text;
  std::size_t line = 0;
  for (std::size_t at = 0; at < verse.size();) {
    const std::size_t end = verse.find('\n', at) + 1;
    text.append(verse, at, end - at);
    at = end;
    ++line;
    if (line % 300 == 0)
      text += "\n\n\n\n\n";
    else if (line % 97 == 0)
      text += "\n" + poems[line % 2] + "\n";
    else if (line % 6 == 0)
      text += "\n";
  }
  return text;
}

// The file at `path` searched whole, with one job, and with three jobs in
// pieces of 200 KiB.
struct WholeAndPieces {
  SearchResult whole;
  SearchResult pieces;
};
WholeAndPieces SearchWholeAndInPieces(const std::string& path) {
  SearchOptions one = TheModels().options;
  SearchOptions three = one;
  three.jobs = 3;
  three.piece_bytes = 200 << 10;
  return {Search({path}, one), Search({path}, three)};
}

TEST(Searcher, ALargeFileInPiecesGivesWhatItGivesWhole) {
  const std::string dir = Folder("pieces");
  const std::string path = dir + "/long.txt";
  std::ofstream(path, std::ios::binary) << LongText(3 << 20);
  const auto [whole, pieces] = SearchWholeAndInPieces(path);
  EXPECT_EQ(whole.pieces, 0u);
  EXPECT_GE(pieces.pieces, 10u);  // it was cut, and the pieces were kept
  EXPECT_EQ(pieces.lines, whole.lines);
  ASSERT_GT(whole.places.size(), 100u);
  EXPECT_EQ(Shown(pieces), Shown(whole));
}

// Threads of this process now, as Linux counts them.
std::size_t ThreadsNow() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& t : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The most threads the process held while the files were searched, as
// seen each time a file was done.
struct MostThreads : bukvoplet::find::SearchObserver {
  void File(const bukvoplet::find::FileReport&) override { most = std::max(most, ThreadsNow()); }
  std::size_t most = 0;
};

// Threads are started as the work needs them: many jobs over a few small
// files start one for each file, and a large file cut into pieces (2 MiB
// in pieces of 200 KiB: some 11) one for each piece, up to the jobs asked
// for.
TEST(Searcher, StartsNoMoreThreadsThanItHasWorkFor) {
  const std::string dir = Folder("threads");
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    std::ofstream(dir + "/" + name) << testing_support::ReadPoem("derzhavin-reka-vremen.txt");
  const std::string large = Folder("threads_large") + "/long.txt";
  std::ofstream(large, std::ios::binary) << LongText(2 << 20);
  // A sanitizer's runtime may start a thread of its own with the first
  // one the program starts: that one is started here, before the count.
  std::thread([] {}).join();
  const std::size_t before = ThreadsNow();
  struct Case {
    std::string path;
    unsigned jobs;
    std::size_t most_started, least_started;
  };
  for (const Case& c : {Case{dir, 500, 3, 1}, Case{large, 500, 12, 4}, Case{large, 3, 3, 3}}) {
    SCOPED_TRACE(c.path + " with " + std::to_string(c.jobs) + " jobs");
    SearchOptions options = TheModels().options;
    options.jobs = c.jobs;
    options.piece_bytes = 200 << 10;
    MostThreads seen;
    const SearchResult r = Search({c.path}, options, &seen);
    EXPECT_GT(r.lines, 0u);
    EXPECT_LE(seen.most, before + c.most_started);
    EXPECT_GE(seen.most, before + c.least_started);
  }
}

// A Russian text with an English line now and then, and Poe's acrostic
// every few thousand lines: the English scanners' memory of the letters
// before reaches back further than the 4,096 lines a piece reads before
// its own. The pieces must stand as the whole file's scanners do there
// all the same, reading back as far as that takes.
TEST(Searcher, PiecesOfATextWithLettersFarApartGiveWhatItGivesWhole) {
  const std::string dir = Folder("far_apart");
  const std::string path = dir + "/mostly-russian.txt";
  const std::string text = LongText(3 << 20);
  const std::string poe = testing_support::ReadPoem("poe-an-acrostic.txt");
  std::vector<std::string> english;
  std::istringstream carroll(testing_support::ReadPoem("carroll-a-boat-beneath-a-sunny-sky.txt"));
  for (std::string line; std::getline(carroll, line);)
    if (!line.empty()) english.push_back(line + "\n");
  std::string mixed;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at) + 1;
    mixed.append(text, at, end - at);
    at = end;
    if (++lines % 50 == 0) mixed += english[lines / 50 % english.size()];
    if (lines % 2500 == 0) mixed += "\n" + poe + "\n";
  }
  std::ofstream(path, std::ios::binary) << mixed;
  const auto [whole, pieces] = SearchWholeAndInPieces(path);
  EXPECT_GE(pieces.pieces, 10u);  // it was cut, and the pieces were kept
  EXPECT_EQ(pieces.lines, whole.lines);
  EXPECT_EQ(Shown(pieces), Shown(whole));
}

// A place scores the same however much text came before it, to the last
// bit: else a piece of a file, which reads only the lines just before it,
// would rank places otherwise than the whole file does.
TEST(Searcher, AScoreDoesNotDependOnHowMuchCameBefore) {
  const std::string place = "\n\n\n\n\n" + bench::MakeVerse(16 << 10) + "\n" +
                            testing_support::ReadPoem("bryusov-berneru.txt");
  const std::string far_on = bench::MakeVerse(8 << 20) + place;
  auto sonnet = [](const SearchResult& r) {
    for (const Place& p : r.places)
      if (p.found.letters == "НИКОЛАЮБЕРНЕРУ") return p.found;
    ADD_FAILURE() << "the sonnet is not found";
    return bukvoplet::find::Found{};
  };
  const auto near = sonnet(bukvoplet::find::SearchText(place, "near", TheModels().options));
  const auto far = sonnet(bukvoplet::find::SearchText(far_on, "far", TheModels().options));
  EXPECT_GT(far.first_line, 100000u);
  EXPECT_EQ(far.score, near.score);
  EXPECT_EQ(far.expect_per_line, near.expect_per_line);
}

TEST(Searcher, AFileNotUtf8FarOnIsSearchedWhole) {
  // Its head is UTF-8; a Windows-1251 word deep in it makes the pieces
  // void, and the file is searched whole, as with one job.
  const std::string dir = Folder("late");
  const std::string path = dir + "/late.txt";
  std::string text = LongText(2 << 20);
  text += "\xef\xf0\xe8\xe2\xe5\xf2\n";
  std::ofstream(path, std::ios::binary) << text;
  const auto [whole, pieces] = SearchWholeAndInPieces(path);
  EXPECT_EQ(pieces.pieces, 0u);
  EXPECT_EQ(pieces.lines, whole.lines);
  EXPECT_EQ(Shown(pieces), Shown(whole));
}

// Files are read for the search as the Russian model tells Windows-1251
// from KOI8-R: Derzhavin's first lines in capitals, in KOI8-R, are all
// small letters read as Windows-1251, which the share of small letters
// alone takes them for; the model reads them right.
TEST(Searcher, TheRussianModelTellsTheEncoding) {
  const std::string koi8 =
      "\xf2\xe5\xeb\xe1 \xf7\xf2\xe5\xed\xe5\xee \xf7 \xf3\xf7\xef\xe5\xed "
      "\xf3\xf4\xf2\xe5\xed\xec\xe5\xee\xf8\xe9\n"
      "\xf5\xee\xef\xf3\xe9\xf4 \xf7\xf3\xe5 \xe4\xe5\xec\xe1 \xec\xe0\xe4\xe5\xea\n";
  const auto by_share = bukvoplet::input::TextsOfBytes(koi8, {});
  ASSERT_EQ(by_share.size(), 1u);
  EXPECT_EQ(by_share[0].info.encoding, bukvoplet::input::Encoding::Cp1251);
  const auto by_model = bukvoplet::input::TextsOfBytes(
      koi8, bukvoplet::find::ReadingFor(TheModels().options.languages));
  ASSERT_EQ(by_model.size(), 1u);
  EXPECT_EQ(by_model[0].info.encoding, bukvoplet::input::Encoding::Koi8r);
  EXPECT_EQ(by_model[0].utf8, "РЕКА ВРЕМЕН В СВОЕМ СТРЕМЛЕНЬИ\nУНОСИТ ВСЕ ДЕЛА ЛЮДЕЙ\n");
}

TEST(Searcher, TextHeldInMemory) {
  // What a window searches: its text, as one file of the name it gives.
  const SearchResult r = bukvoplet::find::SearchText(
      testing_support::ReadPoem("bryusov-berneru.txt"), "the box", TheModels().options);
  ASSERT_FALSE(r.places.empty());
  EXPECT_EQ(r.places[0].file, "the box");
  EXPECT_EQ(r.places[0].found.letters, "НИКОЛАЮБЕРНЕРУ");
  EXPECT_EQ(r.places[0].found.first_line, 1u);
  EXPECT_EQ(r.places[0].found.last_line, 14u);
}

TEST(Searcher, TextHeldInMemoryTellsItsProgressAndStopsWhenTold) {
  // Poems stand across the mebibytes where the progress is told: the same
  // places come out as from the file.
  const std::string text = LongText(3 << 20);
  const std::string path = Folder("progress") + "/long.txt";
  std::ofstream(path, std::ios::binary) << text;
  const SearchResult file = Search({path}, TheModels().options);

  std::vector<std::uint64_t> told;
  const SearchResult all =
      bukvoplet::find::SearchText(text, path, TheModels().options, [&](std::uint64_t bytes) {
        told.push_back(bytes);
        return true;
      });
  EXPECT_FALSE(all.stopped);
  EXPECT_EQ(told, (std::vector<std::uint64_t>{1 << 20, 2 << 20, 3 << 20, text.size()}));
  ASSERT_GT(file.places.size(), 100u);
  EXPECT_EQ(Shown(all), Shown(file));

  told.clear();
  const SearchResult stopped =
      bukvoplet::find::SearchText(text, path, TheModels().options, [&](std::uint64_t bytes) {
        told.push_back(bytes);
        return false;
      });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_TRUE(stopped.places.empty());
  EXPECT_EQ(told, std::vector<std::uint64_t>{1 << 20});
}

}  // namespace
