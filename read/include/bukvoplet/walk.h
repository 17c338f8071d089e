// SPDX-License-Identifier: MIT
// The files named on a command line, and every file under each folder
// among them, in order, as `grep -r` finds them.
//
// Inside a folder, links and what is not a regular file (pipes, devices,
// sockets) are passed over: a link may lead out of the folder, or back into
// it, and a pipe may never end. A path given is read whatever it is. Each
// folder's entries come in the byte order of their names, a subfolder's
// files where its name sorts.
//
// Nothing is passed over in silence: an entry that cannot be looked at (a
// folder that cannot be listed or entered, a loop of folders, a name too
// long) is given as a trouble, with its reason. Files are opened relative to
// their folder, held open while the walk is inside it, so a file deeper
// than the longest path the system takes is still read. Only the deepest
// few folders of the walk are held open, the others opened again on the
// way back up (and known by their device and inode, so that a folder moved
// away meanwhile is named, not taken for another): a tree of any depth
// takes a bounded number of file descriptors.
#ifndef BUKVOPLET_WALK_H
#define BUKVOPLET_WALK_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bukvoplet::input {

// A folder held open; closed when the last entry that needs it is gone.
class OpenFolder {
 public:
  explicit OpenFolder(int fd) : fd_(fd) {}
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct WalkEntry {
  enum class Kind {
    File,           // a file to read
    StandardInput,  // "-"
    Trouble,        // something that cannot be looked at; `error` says why
  };
  Kind kind = Kind::File;
  std::string path;   // as given, or its folder's path, '/', and its name
  std::string error;  // for Trouble: the reason, as strerror gives it
  // A file found inside a folder: the folder and the name in it. Empty for
  // a path given, which is opened by its path.
  std::shared_ptr<const OpenFolder> folder;
  std::string name;

  // Opens a File for reading: a file descriptor, or -1 with errno set.
  int Open() const;
};

// Which names a walk takes, as grep's --include, --exclude and
// --exclude-dir take them: shell patterns (fnmatch: *, ?, [...]) held
// against a name, the last part of a path. Of the file patterns, in the
// order given, the last that matches a name says whether the file is read;
// when none does, it is, unless the first of them is an include. A folder
// is entered unless it matches a folder pattern (a slash at its end aside).
// A path given is judged by its last part too, but for standard input and
// a path that ends in "." or "..". Names inside a zip or a book are not
// judged.
struct WalkFilter {
  struct Pattern {
    std::string glob;
    bool include;  // --include, else --exclude
  };
  std::vector<Pattern> files;
  std::vector<std::string> folders;  // --exclude-dir
  bool TakesFile(const std::string& name) const;
  bool EntersFolder(const std::string& name) const;
};

class Walk {
 public:
  // `paths` in the order given; "-" is standard input.
  explicit Walk(std::vector<std::string> paths, WalkFilter filter = {});
  ~Walk();
  Walk(Walk&&) noexcept;
  Walk& operator=(Walk&&) noexcept;

  // The next file or trouble, or nothing at the end.
  std::optional<WalkEntry> Next();

 private:
  struct Frame;
  std::vector<std::string> paths_;
  WalkFilter filter_;
  std::size_t next_path_ = 0;
  std::vector<Frame> stack_;
};

}  // namespace bukvoplet::input

#endif  // BUKVOPLET_WALK_H
