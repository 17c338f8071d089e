// SPDX-License-Identifier: MIT
// bukvoplet-cli find as a user runs it: files and folders, the output's
// columns, bad files, exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bukvoplet/cp1251.h"
#include "poems.h"
#include "subprocess.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Options;
using testing_support::Replaced;
using testing_support::Result;

Result Find(std::vector<std::string> args, const Options& options = {}) {
  args.insert(args.begin(), {BUKVOPLET_CLI, "find"});
  return testing_support::Run(args, options);
}

// A fresh folder of the test's own.
std::string Folder(const std::string& name) {
  const std::string path = ::testing::TempDir() + "bukvoplet_find_" + name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

void Write(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::vector<std::string>> Rows(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// Brusov's sonnet to Nikolai Berner: НИКОЛАЮ БЕРНЕРУ down the first letters.
const std::string kBerner = testing_support::ReadPoem("bryusov-berneru.txt");

// Poe, "An Acrostic": ELIZABETH.
const char kElizabeth[] =
    "Elizabeth it is in vain you say\n"
    "\"Love not\" — thou sayest it in so sweet a way:\n"
    "In vain those words from thee or L.E.L.\n"
    "Zantippe's talents had enforced so well:\n"
    "Ah! if that language from thy heart arise,\n"
    "Breath it less gently forth — and veil thine eyes.\n"
    "Endymion, recollect, when Luna tried\n"
    "To cure his love — was cured of all beside —\n"
    "His follie — pride — and passion — for he died.\n";

TEST(FindCli, ListsThePlacesOfAFolderBestFirstInEightColumns) {
  const std::string dir = Folder("tree");
  fs::create_directories(dir + "/a/b");
  Write(dir + "/a/b/sonnet.txt", std::string("Брюсов\n\n") + kBerner);
  Write(dir + "/poe.txt", kElizabeth);
  Write(dir + "/empty.txt", "");
  const Result r = Find({dir});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto rows = Rows(r.out);
  ASSERT_GE(rows.size(), 2u);
  for (const auto& row : rows) ASSERT_EQ(row.size(), 8u) << r.out;
  bool berner = false, elizabeth = false;
  double previous = 0;
  for (const auto& row : rows) {
    // Only places that chance would give less than once in 20 such runs,
    // the least likely by chance first.
    const double expect = std::stod(row[7]);
    EXPECT_LE(expect, 0.05) << r.out;
    EXPECT_GE(expect, previous) << "not best first:\n" << r.out;
    previous = expect;
    if (row[4] == "НИКОЛАЮБЕРНЕРУ") {
      berner = true;
      EXPECT_EQ(row[0], dir + "/a/b/sonnet.txt");
      EXPECT_EQ(row[1], "3");
      EXPECT_EQ(row[2], "16");
      EXPECT_EQ(row[3], "first");
      EXPECT_EQ(row[5], "николаю бернеру");
    }
    if (row[4] == "ELIZABETH") {
      elizabeth = true;
      EXPECT_EQ(row[0], dir + "/poe.txt");
      EXPECT_EQ(row[1] + "-" + row[2], "1-9");
      EXPECT_EQ(row[5], "elizabeth");
    }
  }
  EXPECT_TRUE(berner) << r.out;
  EXPECT_TRUE(elizabeth) << r.out;
  // One result for each place: the shorter runs inside it are merged.
  for (const auto& row : rows) {
    if (row[0] == dir + "/poe.txt" && row[3] == "first") {
      EXPECT_EQ(row[4], "ELIZABETH");
    }
  }
}

TEST(FindCli, TopLanguageAndStandardInput) {
  const std::string both = std::string(kBerner) + "\n" + kElizabeth;
  Options in;
  in.input = both;
  const Result all = Find({"--top=0"}, in);
  ASSERT_EQ(all.exit_code, 0) << all.err;
  const auto rows = Rows(all.out);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "-");
  const Result one = Find({"--top=1", "-"}, in);
  EXPECT_EQ(Rows(one.out).size(), 1u);
  // More places than there are is all of them, as 0 is, however many
  // digits say it.
  for (const char* top : {"--top=99999999999", "--top=99999999999999999999999"}) {
    const Result many = Find({top}, in);
    EXPECT_EQ(many.exit_code, 0) << top << many.err;
    EXPECT_EQ(many.out, all.out) << top;
  }
  const Result en = Find({"--lang=en"}, in);
  for (const auto& row : Rows(en.out)) EXPECT_EQ(row[4].find("Н"), std::string::npos) << row[4];
  EXPECT_NE(en.out.find("ELIZABETH"), std::string::npos);
  // --max-expect says how unlikely by chance a place must be: the sonnet's
  // fourteen letters are far less likely than ELIZABETH's nine.
  const auto strict = Rows(Find({"--max-expect=1e-7"}, in).out);
  ASSERT_EQ(strict.size(), 1u);
  EXPECT_EQ(strict[0][4], "НИКОЛАЮБЕРНЕРУ");
  EXPECT_GE(Rows(Find({"--max-expect=inf"}, in).out).size(), rows.size());
  EXPECT_EQ(Find({"--max-expect=0"}, in).out, "");
}

TEST(FindCli, ABadFileIsNamedAndTheRestIsRead) {
  const std::string dir = Folder("bad");
  Write(dir + "/good.txt", kElizabeth);
  Write(dir + "/cut.gz", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10));
  const Result r = Find({dir + "/missing.txt", dir + "/cut.gz", dir + "/good.txt"});
  EXPECT_EQ(r.exit_code, 2);
  // In the order given.
  const std::string missing = "bukvoplet-cli: " + dir + "/missing.txt: No such file or directory\n";
  ASSERT_EQ(r.err.substr(0, missing.size()), missing) << r.err;
  EXPECT_EQ(r.err.find("bukvoplet-cli: " + dir + "/cut.gz: gzip: "), missing.size()) << r.err;
  // The good file's result is there.
  EXPECT_NE(r.out.find(dir + "/good.txt\t1\t9\tfirst\tELIZABETH"), std::string::npos) << r.out;
}

// An empty text compressed (Debian ships such manual pages) is an empty
// text, not a damaged file: the folder it is in is read without trouble.
TEST(FindCli, AnEmptyFileCompressedIsEmptyNotDamaged) {
  const std::string dir = Folder("empty_compressed");
  Write(dir + "/good.txt", kElizabeth);
  Write(dir + "/empty.gz", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20));
  Write(dir + "/empty.bz2", std::string("BZh9\x17\x72\x45\x38\x50\x90\0\0\0\0", 14));
  Write(dir + "/empty.xz", std::string("\xfd"
                                       "7zXZ\0\0\x04\xe6\xd6\xb4\x46\0\0\0\0\x1c\xdf\x44\x21"
                                       "\x1f\xb6\xf3\x7d\x01\0\0\0\0\x04YZ",
                                       32));
  const Result r = Find({dir});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Rows(r.out).size(), 1u) << r.out;
  EXPECT_NE(r.out.find(dir + "/good.txt\t1\t9\tfirst\tELIZABETH"), std::string::npos) << r.out;
}

// A zip of `files` stored as they are, without compression.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& files) {
  const auto crc32 = [](const std::string& data) {
    std::uint32_t c = 0xFFFFFFFF;
    for (const char byte : data) {
      c ^= static_cast<unsigned char>(byte);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
    }
    return ~c;
  };
  const auto le = [](std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string zip, directory;
  for (const auto& [name, data] : files) {
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto offset = static_cast<std::uint32_t>(zip.size());
    std::string common;  // version needed, flags, method, time, date, crc, sizes, name length
    le(common, 10, 2), le(common, 0, 2), le(common, 0, 2), le(common, 0, 2), le(common, 0x21, 2);
    le(common, crc32(data), 4), le(common, size, 4), le(common, size, 4);
    le(common, static_cast<std::uint32_t>(name.size()), 2);
    zip += std::string("PK\x03\x04", 4) + common;
    le(zip, 0, 2);  // extra length
    zip += name + data;
    directory += std::string("PK\x01\x02", 4);
    le(directory, 10, 2);  // made by
    directory += common;
    le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 2);  // extra, comment, disk
    le(directory, 0, 2), le(directory, 0, 4), le(directory, offset, 4);
    directory += name;
  }
  const auto at = static_cast<std::uint32_t>(zip.size());
  zip += directory + std::string("PK\x05\x06", 4);
  le(zip, 0, 2), le(zip, 0, 2);
  le(zip, static_cast<std::uint32_t>(files.size()), 2);
  le(zip, static_cast<std::uint32_t>(files.size()), 2);
  le(zip, static_cast<std::uint32_t>(directory.size()), 4), le(zip, at, 4), le(zip, 0, 2);
  return zip;
}

// A damaged file inside a zip is named with the zip, and the rest of the
// zip is read.
TEST(FindCli, ADamagedMemberOfAZipIsNamed) {
  const std::string dir = Folder("zip_member");
  const std::string cut("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  Write(dir + "/poems.zip", StoredZip({{"old/cut.gz", cut},
                                       {"inner.zip", StoredZip({{"deep/cut\n.gz", cut}})},
                                       {"en/poe.txt", kElizabeth}}));
  const Result r = Find({dir + "/poems.zip"});
  EXPECT_EQ(r.exit_code, 2);
  // (The reason after "gzip: " is libarchive's, and varies with how far it read.)
  EXPECT_EQ(r.err.rfind("bukvoplet-cli: " + dir + "/poems.zip: old/cut.gz: gzip: ", 0), 0u)
      << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_NE(r.out.find(dir + "/poems.zip:en/poe.txt\t1\t9\tfirst\tELIZABETH"), std::string::npos)
      << r.out;
  // Deeper, and with a line feed in the member's name: one line still.
  Write(dir + "/nested.zip", StoredZip({{"inner.zip", StoredZip({{"deep/cut\n.gz", cut}})}}));
  const std::string err = Find({dir + "/nested.zip"}).err;
  EXPECT_EQ(err.rfind("bukvoplet-cli: " + dir + "/nested.zip: inner.zip:deep/cut\\n.gz: gzip: ", 0),
            0u)
      << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST(FindCli, InAFolderLinksAndPipesArePassedOver) {
  // A link to a file elsewhere, a link back to the folder itself, and a
  // pipe nobody writes to: the search reads the folder's one file, and ends.
  const std::string outside = Folder("outside");
  Write(outside + "/berner.txt", kBerner);
  const std::string dir = Folder("links");
  Write(dir + "/poe.txt", kElizabeth);
  fs::create_symlink(outside + "/berner.txt", dir + "/berner-link.txt");
  fs::create_directory_symlink(dir, dir + "/loop");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  const Result r = Find({dir});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(dir + "/poe.txt\t1\t9\tfirst\tELIZABETH"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("НИКОЛАЮ"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("/loop/"), std::string::npos) << r.out;
  // A link named on the command line is read.
  const Result named = Find({dir + "/berner-link.txt"});
  EXPECT_NE(named.out.find("НИКОЛАЮБЕРНЕРУ"), std::string::npos) << named.out;
}

TEST(FindCli, WhatCannotBeLookedAtIsNamedAndTheStatusIsTwo) {
  // Run as a user whom the permissions stop: a folder that can be listed
  // but not entered, and one that can be entered but not listed.
  const std::string dir = Folder("unreadable");
  fs::create_directories(dir + "/no-entry");
  fs::create_directories(dir + "/no-listing");
  Write(dir + "/poe.txt", kElizabeth);
  Write(dir + "/no-entry/berner.txt", kBerner);
  Write(dir + "/no-listing/berner.txt", kBerner);
  fs::permissions(dir + "/no-entry",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir + "/no-listing",
                  fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  Options nobody;
  nobody.as_nobody = true;
  const Result r = Find({dir}, nobody);
  fs::permissions(dir + "/no-entry", fs::perms::owner_all);
  fs::permissions(dir + "/no-listing", fs::perms::owner_all);
  if (geteuid() != 0 && access((dir + "/no-entry/berner.txt").c_str(), R_OK) == 0)
    GTEST_SKIP() << "permissions do not apply to this user";
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "bukvoplet-cli: " + dir +
                       "/no-entry/berner.txt: Permission denied\n"
                       "bukvoplet-cli: " +
                       dir + "/no-listing: Permission denied\n");
  // What could be read is listed.
  EXPECT_NE(r.out.find(dir + "/poe.txt\t1\t9\tfirst\tELIZABETH"), std::string::npos) << r.out;
}

// Where the system gives a user few threads (a limit on processes, as a
// container's), find searches with those it gets, or on its own thread
// when it gets none, and lists what it lists with all it asks for. It
// ended on an uncaught error from the first thread it could not start.
TEST(FindCli, SearchesWithTheThreadsTheSystemGives) {
  const char* const prlimit = "/usr/bin/prlimit";
  if (geteuid() != 0 || access(prlimit, X_OK) != 0)
    GTEST_SKIP() << "needs root, to set the limit for user nobody, and prlimit";
  const std::string dir = Folder("few_threads");
  for (int i = 0; i < 7; ++i) Write(dir + "/poe" + std::to_string(i) + ".txt", kElizabeth);
  Write(dir + "/berner.txt", kBerner);
  const Result alone = Find({"-j", "1", dir});
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  for (const char* nproc : {"--nproc=1", "--nproc=3"}) {
    Options nobody;
    nobody.as_nobody = true;
    // LeakSanitizer, in the sanitizers' build, looks for leaks at the end
    // from a thread of its own, which the limit does not give.
    const Result r =
        testing_support::Run({prlimit, nproc, "/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0",
                              BUKVOPLET_CLI, "find", "-j", "200", dir},
                             nobody);
    EXPECT_EQ(r.exit_code, 0) << nproc << ": " << r.err;
    EXPECT_EQ(r.out, alone.out) << nproc;
  }
}

TEST(FindCli, AFileDeeperThanTheLongestPathIsRead) {
  // 25 folders of 200 letters: 5,000 bytes of path, more than PATH_MAX.
  const std::string dir = Folder("deep");
  std::string path = dir;
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const std::string level(200, 'd');
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(mkdirat(fd, level.c_str(), 0755), 0);
    const int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    path += "/" + level;
  }
  ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));
  const int file = openat(fd, "poe.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, kElizabeth, sizeof kElizabeth - 1),
            static_cast<ssize_t>(sizeof kElizabeth - 1));
  close(file);
  close(fd);
  const Result r = Find({dir});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(path + "/poe.txt\t1\t9\tfirst\tELIZABETH"), std::string::npos) << r.out;
  // Cleaned up the same way, as remove_all cannot reach so deep.
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

TEST(FindCli, ATreeDeeperThanTheDescriptorsAllowedIsRead) {
  // 400 folders one inside the other, the poem at the bottom and another
  // beside the first folder, under a limit of 48 open files: both read, as
  // grep -r reads them.
  const std::string dir = Folder("descriptors");
  std::string path = dir;
  for (int i = 0; i < 400; ++i) path += "/d";
  fs::create_directories(path);
  Write(path + "/poe.txt", kElizabeth);
  Write(dir + "/poe.txt", kElizabeth);
  const Result r = testing_support::Run(
      {"/bin/sh", "-c", "ulimit -n 48 && exec \"$0\" find -j 2 \"$1\"", BUKVOPLET_CLI, dir});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(path + "/poe.txt\t1\t9\tfirst\tELIZABETH"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(dir + "/poe.txt\t1\t9\tfirst\tELIZABETH"), std::string::npos) << r.out;
  fs::remove_all(dir);
}

TEST(FindCli, MoreJobsThanTheOpenFilesAllowAreSearchedByFewerThreads) {
  // 200 files of 45 kB, -j 100 under a limit of 24 open files: each thread
  // holds its file open, and with a hundred of them most files failed as
  // "Too many open files" (in 7 of 8 runs). The output is the same with
  // any number of threads, so fewer search them, and every file is read.
  const std::string dir = Folder("jobs-descriptors");
  std::string text;
  for (int i = 0; i < 120; ++i)
    text += testing_support::ReadPoem("derzhavin-reka-vremen.txt") + "\n";
  for (int i = 0; i < 200; ++i) Write(dir + "/f" + std::to_string(i) + ".txt", text);
  const Result r = testing_support::Run(
      {"/bin/sh", "-c", "ulimit -n 24 && exec \"$0\" find -l --max-expect=inf -j 100 \"$1\"",
       BUKVOPLET_CLI, dir});
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 300);
  EXPECT_EQ(r.err.substr(0, 300), "");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 200);
  fs::remove_all(dir);
}

TEST(FindCli, AFolderThatHoldsItselfIsALoop) {
  // A folder mounted inside itself (in a namespace of the test's own, so
  // that no privilege is needed), as grep -r finds it.
  const std::string dir = Folder("loop");
  fs::create_directories(dir + "/again");
  Write(dir + "/poe.txt", kElizabeth);
  const std::string script = "mount --bind '" + dir + "' '" + dir + "/again' || exit 77; exec '" +
                             BUKVOPLET_CLI + "' find '" + dir + "'";
  const Result r = testing_support::Run({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script});
  if (r.exit_code == 77 || r.err.rfind("unshare:", 0) == 0)
    GTEST_SKIP() << "no mount namespace here: " << r.err;
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "bukvoplet-cli: " + dir + "/again: recursive directory loop\n");
  EXPECT_NE(r.out.find(dir + "/poe.txt\t1\t9\tfirst\tELIZABETH"), std::string::npos) << r.out;
}

TEST(FindCli, FileNamesAreEscaped) {
  // A tab and a line feed would forge a row; a byte that is not UTF-8 is
  // shown for what it is; a backslash is doubled, so that nothing is
  // ambiguous. Letters of any script stay.
  const std::string dir = Folder("names");
  Write(dir + "/a\tb\nc\xff\\d Ёж.txt", kElizabeth);
  const Result r = Find({dir});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string row = dir + "/a\\tb\\nc\\xff\\\\d Ёж.txt\t1\t9\tfirst\tELIZABETH\t";
  EXPECT_EQ(r.out.substr(0, row.size()), row) << r.out;
  EXPECT_EQ(Rows(r.out).size(), 1u) << r.out;
}

TEST(FindCli, NamesInMessagesAreEscapedToo) {
  // A name that cannot be read forges no second message.
  const std::string dir = Folder("message_names");
  const Result r = Find({dir + "/gone\nbukvoplet-cli: forged\xff.txt"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "bukvoplet-cli: " + dir +
                       "/gone\\nbukvoplet-cli: forged\\xff.txt: No such file or directory\n");
}

TEST(FindCli, ExitStatusAsGrep) {
  // 0 when something was listed, 1 when nothing was, 2 on trouble even
  // when something was listed.
  const std::string dir = Folder("status");
  Write(dir + "/poe.txt", kElizabeth);
  Write(dir + "/prose.txt", "Nothing to see.\n");
  EXPECT_EQ(Find({dir + "/poe.txt"}).exit_code, 0);
  EXPECT_EQ(Find({dir + "/prose.txt"}).exit_code, 1);
  const Result both = Find({dir + "/poe.txt", dir + "/none.txt"});
  EXPECT_EQ(both.exit_code, 2);
  EXPECT_NE(both.out.find("ELIZABETH"), std::string::npos);
  // Places that could not be written are trouble too, and said.
  Options full;
  full.stdout_path = "/dev/full";
  const Result unwritten = Find({dir + "/poe.txt"}, full);
  EXPECT_EQ(unwritten.exit_code, 2);
  EXPECT_EQ(unwritten.err, "bukvoplet-cli: standard output: No space left on device\n");
}

// -l names each file with a place once, the best place's first, as the
// rows give it (a zip by its own name, for xargs and the like); -q prints
// nothing and exits 0 when a place is listed, even beside a file it could
// not read, as grep -q does; short switches go together.
TEST(FindCli, FilesWithMatchesAndQuietAsGrep) {
  const std::string dir = Folder("files");
  Write(dir + "/poe.txt", kElizabeth);
  Write(dir + "/two.txt", kBerner + "\n\n\n" + kBerner);  // two places, one file
  Write(dir + "/prose.txt", "Nothing to see.\n");
  fs::copy_file(std::string(BUKVOPLET_BOOKS) + "/poems.zip", dir + "/poems.zip");
  const Result places = Find({"--top=0", dir});
  ASSERT_EQ(places.exit_code, 0) << places.err;
  std::vector<std::string> best_first;  // the files of the rows, each once
  for (const auto& row : Rows(places.out)) {
    const std::string file =
        row[0].substr(0, row[0].find(".zip:") == std::string::npos ? std::string::npos
                                                                   : row[0].find(".zip:") + 4);
    if (std::find(best_first.begin(), best_first.end(), file) == best_first.end())
      best_first.push_back(file);
  }
  ASSERT_EQ(best_first.size(), 3u) << places.out;
  const Result l = Find({"--top=0", "-l", dir});
  EXPECT_EQ(l.exit_code, 0) << l.err;
  EXPECT_EQ(l.out, best_first[0] + "\n" + best_first[1] + "\n" + best_first[2] + "\n");
  EXPECT_NE(l.out.find(dir + "/two.txt\n"), std::string::npos);
  EXPECT_NE(l.out.find(dir + "/poems.zip\n"), std::string::npos);
  // Every file, as grep -l, not only those of the 50 best places that rows
  // list unless --top says.
  const std::string many = Folder("files-many");
  std::set<std::string> copies;
  for (int i = 0; i < 60; ++i) {
    copies.insert(many + "/poe" + std::to_string(i) + ".txt");
    Write(many + "/poe" + std::to_string(i) + ".txt", kElizabeth);
  }
  std::set<std::string> listed;
  std::istringstream names(Find({"-l", many}).out);
  for (std::string name; std::getline(names, name);) listed.insert(name);
  EXPECT_EQ(listed, copies);
  EXPECT_EQ(Rows(Find({"-l", "--top=7", many}).out).size(), 7u);
  // --include and --exclude choose the files of a folder, as grep's.
  EXPECT_EQ(Find({"-l", "--include=*.zip", dir}).out, dir + "/poems.zip\n");
  EXPECT_EQ(Find({"-l", "--exclude=t*", "--exclude", "*.zip", dir}).out, dir + "/poe.txt\n");
  EXPECT_EQ(Find({"--top=0", "-l", "--format=json", dir + "/poe.txt"}).out,
            "{\"file\":\"" + dir + "/poe.txt\"}\n");
  // A name with a backslash and a line feed: escaped as in the rows, or,
  // with -Z, as it is, ended by a NUL.
  const std::string odd_dir = Folder("files-odd"), odd = odd_dir + "/a\\b\nc.txt";
  Write(odd, kElizabeth);
  EXPECT_EQ(Find({"-l", odd}).out, odd_dir + "/a\\\\b\\nc.txt\n");
  EXPECT_EQ(Find({"-lZ", odd}).out, odd + '\0');

  struct Case {
    std::vector<std::string> args;
    int exit_code;
  };
  const Case cases[] = {
      {{"-q", dir + "/poe.txt"}, 0},
      {{"-q", dir + "/prose.txt"}, 1},
      {{"-q", dir + "/poe.txt", dir + "/none.txt"}, 0},
      {{"-q", dir + "/prose.txt", dir + "/none.txt"}, 2},
      {{"-lq", dir + "/poe.txt"}, 0},
      {{"-q", "-l", dir + "/prose.txt"}, 1},
      {{"-q", "-l", dir + "/poe.txt"}, 0},
      {{"-l", "-q", dir + "/poe.txt"}, 0},
      {{"-l", dir + "/poe.txt", dir + "/none.txt"}, 2},
      {{"-qs", dir + "/prose.txt", dir + "/none.txt"}, 2},
      {{"-s", dir + "/poe.txt", dir + "/none.txt"}, 2},
  };
  for (const Case& c : cases) {
    const Result r = Find(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << " " << c.args[1];
    if (c.args[0] != "-l" && c.args[0] != "-s") {
      EXPECT_EQ(r.out, "") << c.args[1];
    }
    // -s: the exit status alone tells of a file that cannot be read.
    const bool said =
        c.args.back() == dir + "/none.txt" && c.args[0].find('s') == std::string::npos;
    EXPECT_EQ(r.err.empty(), !said) << c.args[0] << ": " << r.err;
  }
}

// The folder a user keeps: texts in three encodings, compressed, books,
// and binary files beside them.
TEST(FindCli, ReadsEachFileAsItIs) {
  const std::string dir = Folder("mixed");
  fs::create_directories(dir + "/books");
  for (const char* book :
       {"bryusov-cp1251.txt.bz2", "carroll-utf-16.txt", "carroll.txt.gz", "derzhavin-koi8-r.txt",
        "derzhavin.fb2", "derzhavin.txt.xz", "poems.zip", "verses.epub"})
    fs::copy_file(std::string(BUKVOPLET_BOOKS) + "/" + book, dir + "/books/" + book);
  Write(dir + "/sonnet-cp1251.txt", "Брюсов\n\n" + *bukvoplet::Utf8ToCp1251(kBerner));
  Write(dir + "/sonnet-bom.txt", "\xEF\xBB\xBF" + kBerner);
  Write(dir + "/poe.txt", kElizabeth);
  std::string binary =
      "\x7f"
      "ELF";
  binary += std::string(200, '\0') + kElizabeth;
  Write(dir + "/poe.dat", binary);
  const Result r = Find({"--top=0", "--max-expect=inf", dir});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");  // a binary file is no trouble
  std::set<std::string> places;
  for (const auto& row : Rows(r.out))
    places.insert(row[0].substr(dir.size() + 1) + " " + row[1] + "-" + row[2] + " " + row[3] + " " +
                  row[4]);
  const std::set<std::string> expected = {
      "books/bryusov-cp1251.txt.bz2 1-14 first НИКОЛАЮБЕРНЕРУ",
      "books/carroll-utf-16.txt 1-27 first ALICEPLEASANCELIDDELL",
      "books/carroll.txt.gz 1-27 first ALICEPLEASANCELIDDELL",
      "books/derzhavin-koi8-r.txt 1-8 first РУИНАЧТИ",
      "books/derzhavin.fb2 11-19 first РУИНАЧТИ",
      "books/derzhavin.txt.xz 1-8 first РУИНАЧТИ",
      "books/poems.zip:carroll.txt 1-27 first ALICEPLEASANCELIDDELL",
      "books/poems.zip:ru/derzhavin.fb2 11-19 first РУИНАЧТИ",
      "books/verses.epub:OEBPS/Text/sonnet one.xhtml 4-20 first НИКОЛАЮБЕРНЕРУ",
      "sonnet-cp1251.txt 3-16 first НИКОЛАЮБЕРНЕРУ",
      "sonnet-bom.txt 1-14 first НИКОЛАЮБЕРНЕРУ",
      "poe.txt 1-9 first ELIZABETH",
  };
  for (const std::string& e : expected) EXPECT_EQ(places.count(e), 1u) << e << "\n" << r.out;
  EXPECT_EQ(r.out.find("poe.dat"), std::string::npos) << r.out;
  // --encoding forces one encoding on every file: the KOI8-R one reads
  // as Windows-1251 and spells nothing.
  const Result forced = Find({"--top=0", "--max-expect=inf", "--encoding=cp1251", dir});
  EXPECT_EQ(forced.out.find("derzhavin-koi8-r"), std::string::npos) << forced.out;
  EXPECT_NE(forced.out.find("sonnet-cp1251.txt\t3\t16"), std::string::npos) << forced.out;
}

// A poem set a paragraph to a line, as many books and pages set verse, is
// double-spaced once read; its heading stands further apart, so the
// heading is no line of it. Set one blank line apart too, the heading read
// as the poem's first line, and the run from the poem's own first line was
// no poem's start: only РУИНА, expect 0.07, and nothing listed.
TEST(FindCli, APoemAParagraphALineUnderAHeadingIsFoundWhole) {
  const std::string dir = Folder("page");
  std::string page = "<!DOCTYPE html><html><body><h2>Река времён</h2>\n";
  std::istringstream poem(testing_support::ReadPoem("derzhavin-reka-vremen.txt"));
  for (std::string line; std::getline(poem, line);)
    if (!line.empty()) page += "<p>" + line + "</p>\n";
  page += "<h2>Примечания</h2><p>Последнее стихотворение поэта.</p></body></html>\n";
  Write(dir + "/derzhavin.html", page);
  const Result r = Find({dir + "/derzhavin.html"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto rows = Rows(r.out);
  ASSERT_FALSE(rows.empty()) << r.out;
  // The heading, two blank lines, then the poem's eight lines a blank line apart.
  EXPECT_EQ(rows[0][1] + "-" + rows[0][2] + " " + rows[0][4], "4-18 РУИНАЧТИ") << r.out;
}

// The sonnet is found however its letters are spelled: with OCR's Latin
// look-alikes in Cyrillic words (read as Cyrillic, shown as written), and
// in pre-reform letters (which the language model reads as today's).
TEST(FindCli, LooksPastLookAlikesAndPreReformLetters) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> changes;
    std::string letters;  // as written
  };
  const std::vector<Case> cases = {
      {"look-alikes",
       {{"Немеют", "Hемеют"}, {"Как стражи", "Kак стражи"}, {"Роднящей", "Pоднящей"}},
       "HИKОЛАЮБЕPНЕРУ"},
      {"pre-reform",
       {{"И замер", "І замер"}, {"Есть таинство", "Ѣсть таинство"}, {"Есть миг", "Ѣсть миг"}},
       "НІКОЛАЮБѢРНѢРУ"},
  };
  for (const Case& c : cases) {
    Options in;
    in.input = Replaced(kBerner, c.changes);
    const Result r = Find({"--lang=ru", "--top=1"}, in);
    ASSERT_EQ(r.exit_code, 0) << c.name << "\n" << r.err;
    const auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 1u) << c.name << "\n" << r.out;
    EXPECT_EQ(rows[0][1] + "-" + rows[0][2] + " " + rows[0][3] + " " + rows[0][4],
              "1-14 first " + c.letters)
        << c.name;
    if (c.name == "look-alikes") {
      EXPECT_EQ(rows[0][5], "николаю бернеру");  // the words as read
    }
  }
}

// For a person, on a terminal: columns aligned, in colour unless NO_COLOR
// says not; the summary on standard error.
TEST(FindCli, OnATerminalColumnsAlignedAndColoured) {
  const std::string dir = Folder("terminal");
  Write(dir + "/a.txt", kElizabeth);
  Write(dir + "/longer-name.txt", kElizabeth);
  Options tty;
  tty.stdout_tty = true;
  tty.stderr_tty = true;
  const Result r = Find({"--lang=en", "--max-expect=inf", "--top=2", dir}, tty);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Of equal scores, the first file first; its name padded to the longer.
  const std::string a = "\x1b[35m" + dir + "/a.txt\x1b[m\x1b[36m:\x1b[m\x1b[32m1-9\x1b[m" +
                        std::string(10, ' ') + "  first  \x1b[1;31mELIZABETH\x1b[m  elizabeth  ";
  const std::string longer = "\x1b[35m" + dir +
                             "/longer-name.txt\x1b[m\x1b[36m:\x1b[m\x1b[32m1-9\x1b[m  first  "
                             "\x1b[1;31mELIZABETH\x1b[m  elizabeth  ";
  const std::size_t second = r.out.find('\n') + 1;
  EXPECT_EQ(r.out.substr(0, a.size()), a) << r.out;
  EXPECT_EQ(r.out.substr(second, longer.size()), longer) << r.out;
  EXPECT_NE(r.err.find("bukvoplet-cli: find: 2 files searched (18 lines), 0 binary passed over, "
                       "0 failed; 2 places listed, in "),
            std::string::npos)
      << r.err;
  // NO_COLOR: the same columns without colour.
  const Result plain = testing_support::Run({"/usr/bin/env", "NO_COLOR=1", BUKVOPLET_CLI, "find",
                                             "--lang=en", "--max-expect=inf", "--top=2", dir},
                                            tty);
  const std::string uncoloured =
      dir + "/a.txt:1-9" + std::string(10, ' ') + "  first  ELIZABETH  elizabeth  ";
  EXPECT_EQ(plain.out.substr(0, uncoloured.size()), uncoloured) << plain.out;
  // Piped: tab-separated, no colour, no summary.
  const Result piped = Find({"--lang=en", "--max-expect=inf", "--top=1", dir});
  EXPECT_EQ(piped.out.rfind(dir + "/a.txt\t1\t9\tfirst\tELIZABETH\telizabeth\t", 0), 0u)
      << piped.out;
  EXPECT_EQ(piped.err, "");
}

// Aligned by the columns a terminal gives the names, not their code
// points: a wide character takes two, a combining accent none.
TEST(FindCli, ColumnsAlignAsATerminalShowsThem) {
  const std::string dir = Folder("columns");
  const std::vector<std::string> names = {"ab.txt", "\u8a69.txt",
                                          "e\u0301e.txt"};  // 6 columns each
  for (const std::string& name : names) Write(dir + "/" + name, kElizabeth);
  Options tty;
  tty.stdout_tty = true;
  const Result r = testing_support::Run({"/usr/bin/env", "NO_COLOR=1", BUKVOPLET_CLI, "find",
                                         "--lang=en", "--max-expect=inf", "--top=3", dir},
                                        tty);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const std::string& name : names)
    EXPECT_NE(r.out.find(dir + "/" + name + ":1-9  first  ELIZABETH  elizabeth  "),
              std::string::npos)
        << name << "\n"
        << r.out;
}

TEST(FindCli, ShowMarksTheLetterReadFromEachLine) {
  Options in;
  in.input = std::string("A title\n\n") + kElizabeth;
  const Result first = Find({"--lang=en", "--max-expect=inf", "--top=1", "--show"}, in);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::string shown = first.out.substr(first.out.find('\n') + 1);
  EXPECT_EQ(shown,
            "   3: [E]lizabeth it is in vain you say\n"
            "   4: \"[L]ove not\" — thou sayest it in so sweet a way:\n"
            "   5: [I]n vain those words from thee or L.E.L.\n"
            "   6: [Z]antippe's talents had enforced so well:\n"
            "   7: [A]h! if that language from thy heart arise,\n"
            "   8: [B]reath it less gently forth — and veil thine eyes.\n"
            "   9: [E]ndymion, recollect, when Luna tried\n"
            "  10: [T]o cure his love — was cured of all beside —\n"
            "  11: [H]is follie — pride — and passion — for he died.\n"
            "\n");
  // In colour, the letter is coloured instead.
  const Result color =
      Find({"--lang=en", "--max-expect=inf", "--top=1", "--show", "--color=always"}, in);
  EXPECT_NE(color.out.find("\x1b[32m 4\x1b[m\x1b[36m:\x1b[m \"\x1b[1;31mL\x1b[move not\""),
            std::string::npos)
      << color.out;
}

TEST(FindCli, JsonLines) {
  // A name with a tab, a quote and a byte that is not UTF-8: still one
  // valid JSON string.
  const std::string dir = Folder("json");
  Write(dir + "/a\tb\"c\xff.txt", kElizabeth);
  const Result r = Find({"--format=json", "--lang=en", "--max-expect=inf", "--top=1", dir});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string head = "{\"file\":\"" + dir +
                           "/a\\tb\\\"c\uFFFD.txt\",\"from\":1,\"to\":9,\"side\":\"first\","
                           "\"letters\":\"ELIZABETH\",\"words\":\"elizabeth\",\"score\":";
  EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
  EXPECT_NE(r.out.find(",\"expect\":"), std::string::npos);
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);  // one line
  EXPECT_EQ(r.out.find("\"part\""), std::string::npos);

  // A place in a zip's member names the zip and the member apart; a file
  // named as the two joined does not.
  const std::string zip = Folder("json_zip");
  fs::copy_file(std::string(BUKVOPLET_BOOKS) + "/poems.zip", zip + "/poems.zip");
  Write(zip + "/poems.zip:carroll.txt",
        testing_support::ReadPoem("carroll-a-boat-beneath-a-sunny-sky.txt"));
  const Result z = Find({"--format=json", "--lang=en", zip});
  ASSERT_EQ(z.exit_code, 0) << z.err;
  // The folder's name holds nothing JSON escapes.
  const auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  const std::string joined = quoted(zip + "/poems.zip:carroll.txt");
  EXPECT_NE(z.out.find("{\"file\":" + joined + ",\"path\":" + quoted(zip + "/poems.zip") +
                       ",\"part\":\"carroll.txt\",\"from\":1,"),
            std::string::npos)
      << z.out;
  EXPECT_NE(z.out.find("{\"file\":" + joined + ",\"from\":1,"), std::string::npos) << z.out;
}

// However many jobs, the same output: the same places, in the same order,
// and the same messages on standard error.
TEST(FindCli, AnyNumberOfJobsGivesTheSameOutput) {
  const std::string dir = Folder("jobs");
  for (int i = 0; i < 24; ++i) {
    const std::string name = dir + "/" + std::to_string(i) + ".txt";
    if (i % 7 == 3)
      Write(name + ".gz", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10));  // cut short
    else
      Write(name, i % 2 ? std::string(kElizabeth) : kBerner);
  }
  std::string out, err;
  for (const char* jobs : {"1", "2", "5"}) {
    const Result r = Find({"--top=0", "--max-expect=inf", "-j", jobs, dir});
    EXPECT_EQ(r.exit_code, 2);
    if (out.empty()) {
      out = r.out;
      err = r.err;
      EXPECT_EQ(Rows(out).size(), 21u) << out;
    }
    EXPECT_EQ(r.out, out) << jobs << " jobs";
    EXPECT_EQ(r.err, err) << jobs << " jobs";
  }
}

TEST(FindCli, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--top="}, "'--top' needs a whole number, not ''"},
      {{"--lang=fr"}, "unknown language 'fr'"},
      {{"--max-expect=-1"}, "'--max-expect' needs a number"},
      {{"--max-expect=0.1x"}, "'--max-expect' needs a number"},
      {{"--max-expect="}, "'--max-expect' needs a number"},
      {{""}, "a FILE is empty"},
  };
  for (const Case& c : cases) {
    const Result r = Find(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(FindCli, SaysWhenItHasNoLanguageData) {
  const std::string dir = Folder("nodata");
  Write(dir + "/ru.bin", "not a model");
  const std::string env = "BUKVOPLET_DATA_DIR=" + dir;
  const Result r =
      testing_support::Run({"/usr/bin/env", env, BUKVOPLET_CLI, "find", "--lang=ru", "-"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find(dir + "/ru.bin: too short for a language model"), std::string::npos)
      << r.err;
}

}  // namespace
