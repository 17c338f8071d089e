// SPDX-License-Identifier: MIT
#include "bukvoplet/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bukvoplet::input {

namespace {

enum class Type { Folder, File, Other, Unknown };

struct Listed {
  std::string name;
  Type type;
  int error = 0;  // when the type could not be looked up
};

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

Type FromMode(mode_t mode) {
  if (S_ISDIR(mode)) return Type::Folder;
  if (S_ISREG(mode)) return Type::File;
  return Type::Other;
}

}  // namespace

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) close(fd_);
}

int WalkEntry::Open() const {
  if (folder) return openat(folder->fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

// Folders held open at once, the deepest of the walk; the ones above them
// are closed and opened again on the way back up, from the folder below by
// "..", or else by their path, and known by their device and inode (as
// grep's fts does). So a tree of any depth takes a bounded number of
// descriptors.
constexpr std::size_t kOpenFolders = 16;

struct Walk::Frame {
  std::shared_ptr<const OpenFolder> folder;  // null while closed
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<Listed> entries;
  std::size_t next = 0;
  std::string trouble;  // a failure while listing, told before the entries
};

namespace {

bool Matches(std::string glob, const std::string& name) {
  while (glob.size() > 1 && glob.back() == '/') glob.pop_back();  // "notes/", as a shell completes
  return fnmatch(glob.c_str(), name.c_str(), 0) == 0;
}

// The last part of a path given, as the filter judges it; empty for one
// it does not judge ("-", ".", "..", "dir/..").
std::string LastPart(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  return last == "-" || last == "." || last == ".." ? std::string() : last;
}

}  // namespace

bool WalkFilter::TakesFile(const std::string& name) const {
  for (auto p = files.rbegin(); p != files.rend(); ++p)
    if (Matches(p->glob, name)) return p->include;
  return files.empty() || !files.front().include;
}

bool WalkFilter::EntersFolder(const std::string& name) const {
  for (const std::string& glob : folders)
    if (Matches(glob, name)) return false;
  return true;
}

Walk::Walk(std::vector<std::string> paths, WalkFilter filter)
    : paths_(std::move(paths)), filter_(std::move(filter)) {}
Walk::~Walk() = default;
Walk::Walk(Walk&&) noexcept = default;
Walk& Walk::operator=(Walk&&) noexcept = default;

std::optional<WalkEntry> Walk::Next() {
  auto trouble = [](std::string path, int error) {
    WalkEntry e;
    e.kind = WalkEntry::Kind::Trouble;
    e.path = std::move(path);
    e.error = std::strerror(error);
    return e;
  };
  // Lists the folder open as `fd` (which the new frame takes), or says why
  // it cannot.
  auto enter = [&](int fd, std::string path) -> std::optional<WalkEntry> {
    struct stat st;
    if (fstat(fd, &st) != 0) {
      const int error = errno;
      close(fd);
      return trouble(std::move(path), error);
    }
    for (const Frame& f : stack_)
      if (f.device == st.st_dev && f.inode == st.st_ino) {
        close(fd);
        WalkEntry e = trouble(std::move(path), 0);
        e.error = "recursive directory loop";
        return e;
      }
    Frame frame;
    frame.folder = std::make_shared<OpenFolder>(fd);
    frame.path = std::move(path);
    frame.device = st.st_dev;
    frame.inode = st.st_ino;
    const int listing = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir) {
      const int error = errno;
      if (listing >= 0) close(listing);
      return trouble(frame.path, error);
    }
    for (;;) {
      errno = 0;
      const dirent* d = readdir(dir);
      if (!d) {
        if (errno != 0) frame.trouble = std::strerror(errno);
        break;
      }
      if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
      Listed l{d->d_name, Type::Unknown};
      switch (d->d_type) {
        case DT_DIR:
          l.type = Type::Folder;
          break;
        case DT_REG:
          l.type = Type::File;
          break;
        case DT_UNKNOWN: {
          struct stat entry;
          if (fstatat(fd, d->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0)
            l.type = FromMode(entry.st_mode);
          else
            l.error = errno;
          break;
        }
        default:
          l.type = Type::Other;
      }
      frame.entries.push_back(std::move(l));
    }
    closedir(dir);
    std::sort(frame.entries.begin(), frame.entries.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    stack_.push_back(std::move(frame));
    // Files given out keep their folder open as long as they need it.
    if (stack_.size() > kOpenFolders) stack_[stack_.size() - 1 - kOpenFolders].folder.reset();
    return std::nullopt;
  };
  // Opens again the closed folder `f`, from the open folder `below` in it
  // when there is one; false, with `error` set (0: it is not where it was),
  // when it cannot be found as it was.
  auto reopen = [](Frame& f, const Frame* below, int& error) {
    for (const bool by_path : {false, true}) {
      if (!by_path && !below) continue;
      const int fd = by_path
                         ? open(f.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                         : openat(below->folder->fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) {
        error = errno;
        continue;
      }
      struct stat st;
      if (fstat(fd, &st) == 0 && st.st_dev == f.device && st.st_ino == f.inode) {
        f.folder = std::make_shared<OpenFolder>(fd);
        return true;
      }
      error = 0;  // moved away
      close(fd);
    }
    return false;
  };

  for (;;) {
    if (stack_.empty()) {
      if (next_path_ == paths_.size()) return std::nullopt;
      std::string path = paths_[next_path_++];
      WalkEntry e;
      e.path = path;
      if (path == "-") {
        e.kind = WalkEntry::Kind::StandardInput;
        return e;
      }
      struct stat st;
      if (stat(path.c_str(), &st) != 0) return trouble(std::move(path), errno);
      const std::string last = LastPart(path);
      if (!S_ISDIR(st.st_mode)) {
        if (!last.empty() && !filter_.TakesFile(last)) continue;
        return e;  // a path given is read whatever it is
      }
      if (!last.empty() && !filter_.EntersFolder(last)) continue;
      const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return trouble(std::move(path), errno);
      if (auto t = enter(fd, std::move(path))) return t;
      continue;
    }
    Frame& top = stack_.back();
    int error = 0;
    const auto lost = [&](Frame& f) {
      // What is left of it cannot be reached: named, and passed over.
      WalkEntry e = trouble(f.path, error);
      if (error == 0) e.error = "moved during the search";
      return e;
    };
    if (!top.trouble.empty()) {
      WalkEntry e = trouble(top.path, 0);
      e.error = std::move(top.trouble);
      top.trouble.clear();
      return e;
    }
    if (top.next == top.entries.size()) {
      // Back up to a closed folder: opened again from this one, while it is
      // open. Only when it has entries left is a failure a loss.
      if (stack_.size() > 1) {
        Frame& parent = stack_[stack_.size() - 2];
        if (!parent.folder && !reopen(parent, top.folder ? &top : nullptr, error) &&
            parent.next < parent.entries.size()) {
          WalkEntry e = lost(parent);
          stack_.pop_back();
          stack_.pop_back();
          return e;
        }
      }
      stack_.pop_back();
      continue;
    }
    // Closed still, below a folder that could not lead back to it.
    if (!top.folder && !reopen(top, nullptr, error)) {
      WalkEntry e = lost(top);
      stack_.pop_back();
      return e;
    }
    Listed& l = top.entries[top.next++];
    std::string path = Join(top.path, l.name);
    if (l.error != 0) return trouble(std::move(path), l.error);
    if (l.type == Type::File) {
      if (!filter_.TakesFile(l.name)) continue;
      WalkEntry e;
      e.path = std::move(path);
      e.folder = top.folder;
      e.name = std::move(l.name);
      return e;
    }
    if (l.type != Type::Folder) continue;  // links, pipes, devices, sockets
    if (!filter_.EntersFolder(l.name)) continue;
    const int fd =
        openat(top.folder->fd(), l.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return trouble(std::move(path), errno);
    if (auto t = enter(fd, std::move(path))) return t;
  }
}

}  // namespace bukvoplet::input
