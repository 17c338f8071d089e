// SPDX-License-Identifier: MIT
// The walk through folders, as a hostile file system meets it: trees
// deeper than the file descriptors a process may hold, folders moved away
// while the walk is inside them.
#include "bukvoplet/walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bukvoplet::input::Walk;
using bukvoplet::input::WalkEntry;

std::string Folder(const std::string& name) {
  const std::string path = ::testing::TempDir() + "bukvoplet_walk_" + name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

void Write(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// What an entry's file holds, read through the walk's own descriptor.
std::string Content(const WalkEntry& e) {
  const int fd = e.Open();
  if (fd < 0) return "(cannot open: " + std::string(std::strerror(errno)) + ")";
  std::string s(256, '\0');
  const ssize_t n = read(fd, s.data(), s.size());
  close(fd);
  s.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return s;
}

// An entry as the test compares it: its path, and its file's content or
// its trouble.
std::string Describe(const WalkEntry& e) {
  if (e.kind == WalkEntry::Kind::Trouble) return e.path + ": " + e.error;
  return e.path + " = " + Content(e);
}

// Lowers this process's limit of open files while alive.
class FewDescriptors {
 public:
  explicit FewDescriptors(rlim_t n) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = n;
    setrlimit(RLIMIT_NOFILE, &low);
  }
  ~FewDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(Walk, ATreeDeeperThanTheDescriptorsAProcessMayHold) {
  // 300 folders one inside the other, a file at each end, and the process
  // allowed 64 descriptors: the deepest file is read, and so is the one
  // beside the first folder, which the walk reaches on its way back up.
  const std::string dir = Folder("deep");
  std::string path = dir + "/d";
  fs::create_directories(dir + "/d");
  for (int i = 1; i < 300; ++i) path += "/d";
  fs::create_directories(path);
  Write(path + "/deep.txt", "deepest");
  Write(dir + "/e.txt", "beside");
  std::vector<std::string> seen;
  {
    FewDescriptors few(64);
    Walk walk({dir});
    while (auto e = walk.Next()) seen.push_back(Describe(*e));
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{path + "/deep.txt = deepest", dir + "/e.txt = beside"}));
  fs::remove_all(dir);
}

TEST(Walk, AFolderMovedAwayMidWalkIsNamedNotTakenForAnother) {
  // root/a/d/d/.../deep.txt, with root/a/e.txt and root/z.txt after it.
  // While the walk is at deep.txt, far below the folders it holds open,
  // a's subfolder d moves to other/, a itself to other/a2, and a new
  // folder takes a's name. On the way back up, ".." of d leads to other/,
  // and root/a is another folder now: a is named, and e.txt is not read
  // from the wrong folder. root/z.txt is read from root, not from other/,
  // which has a z.txt of its own.
  const std::string root = Folder("moved");
  const std::string other = Folder("moved_other");
  std::string deep = root + "/a";
  for (int i = 0; i < 40; ++i) deep += "/d";
  fs::create_directories(deep);
  Write(deep + "/deep.txt", "deepest");
  Write(root + "/a/e.txt", "a's");
  Write(root + "/z.txt", "root's");
  Write(other + "/z.txt", "other's");
  Write(other + "/e.txt", "other's");

  Walk walk({root});
  std::optional<WalkEntry> e = walk.Next();
  ASSERT_TRUE(e);
  EXPECT_EQ(Describe(*e), deep + "/deep.txt = deepest");
  fs::rename(root + "/a/d", other + "/d");
  fs::rename(root + "/a", other + "/a2");
  fs::create_directory(root + "/a");
  std::vector<std::string> seen;
  while ((e = walk.Next())) seen.push_back(Describe(*e));
  EXPECT_EQ(seen, (std::vector<std::string>{root + "/a: moved during the search",
                                            root + "/z.txt = root's"}));
  fs::remove_all(root);
  fs::remove_all(other);
}

TEST(Walk, NamesAreTakenAsGrepsIncludeAndExcludeTakeThem) {
  // root: a.txt, b.md, c.txt.gz, notes/d.txt, notes/old/e.txt, .git/f.txt.
  // The expected lists are grep 3.8's (grep -rl with the same options).
  const std::string root = Folder("filter");
  fs::create_directories(root + "/notes/old");
  fs::create_directories(root + "/.git");
  for (const char* f :
       {"a.txt", "b.md", "c.txt.gz", "notes/d.txt", "notes/old/e.txt", ".git/f.txt"})
    Write(root + "/" + f, "x");
  using bukvoplet::input::WalkFilter;
  const auto include = [](const char* g) { return WalkFilter::Pattern{g, true}; };
  const auto exclude = [](const char* g) { return WalkFilter::Pattern{g, false}; };
  struct Case {
    const char* name;
    WalkFilter filter;
    std::vector<std::string> paths;  // given
    std::vector<std::string> seen;   // under root
  };
  const std::vector<std::string> all = {".git/f.txt", "a.txt",       "b.md",
                                        "c.txt.gz",   "notes/d.txt", "notes/old/e.txt"};
  const Case cases[] = {
      {"everything", {}, {root}, all},
      {"include",
       {{include("*.txt")}, {}},
       {root},
       {".git/f.txt", "a.txt", "notes/d.txt", "notes/old/e.txt"}},
      {"two includes",
       {{include("*.txt"), include("*.md")}, {}},
       {root},
       {".git/f.txt", "a.txt", "b.md", "notes/d.txt", "notes/old/e.txt"}},
      {"an exclude after an include",
       {{include("*.txt"), exclude("[de].txt")}, {}},
       {root},
       {".git/f.txt", "a.txt"}},
      {"an include after an exclude: the last that matches decides",
       {{exclude("*.txt"), include("a*")}, {}},
       {root},
       {"a.txt", "b.md", "c.txt.gz"}},
      {"folders passed over, at any depth",
       {{}, {".git", "old"}},
       {root},
       {"a.txt", "b.md", "c.txt.gz", "notes/d.txt"}},
      {"a folder pattern with a slash, as a shell completes it",
       {{}, {"notes/"}},
       {root},
       {".git/f.txt", "a.txt", "b.md", "c.txt.gz"}},
      {"a folder given that matches", {{}, {"notes"}}, {root + "/notes"}, {}},
      {"a folder given as its own '.' is entered", {{}, {"filter"}}, {root + "/."}, all},
      {"files given",
       {{include("*.txt")}, {}},
       {root + "/b.md", root + "/a.txt", "-"},
       {"a.txt", "-"}},
  };
  for (const Case& c : cases) {
    Walk walk(c.paths, c.filter);
    std::vector<std::string> seen;
    while (auto e = walk.Next()) {
      ASSERT_NE(e->kind, WalkEntry::Kind::Trouble) << c.name << ": " << e->error;
      std::string path = e->path;
      for (const std::string& prefix : {root + "/./", root + "/"})
        if (path.rfind(prefix, 0) == 0) {
          path = path.substr(prefix.size());
          break;
        }
      seen.push_back(path);
    }
    EXPECT_EQ(seen,
              c.name == std::string("a folder given as its own '.' is entered") ? all : c.seen)
        << c.name;
  }
  fs::remove_all(root);
}

}  // namespace
