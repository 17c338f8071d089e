// SPDX-License-Identifier: MIT
// bukvoplet-cli find: hidden acrostics in files and whole folders.
#include "find.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bukvoplet/acrostic.h"
#include "bukvoplet/cp1251.h"
#include "bukvoplet/find.h"
#include "bukvoplet/walk.h"
#include "output.h"
#include "io.h"

namespace bukvoplet::cli {

namespace {

namespace fs = std::filesystem;
namespace input = bukvoplet::input;
using find::Direction;
using find::Found;
using find::Language;
using find::Scanner;

// A language model mapped from its file.
struct Model {
  std::unique_ptr<Language> language;
  void* map = MAP_FAILED;
  std::size_t size = 0;
  ~Model() {
    if (map != MAP_FAILED) munmap(map, size);
  }
};

std::vector<fs::path> DataFolders() {
  std::vector<fs::path> out;
  if (const char* env = std::getenv("BUKVOPLET_DATA_DIR"); env && *env) out.emplace_back(env);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    out.push_back(exe.parent_path().parent_path() / "share" / "bukvoplet");  // installed
    out.push_back(exe.parent_path().parent_path() / "find");                 // the build tree
  }
  return out;
}

std::unique_ptr<Model> LoadModel(const std::string& name, std::string& error) {
  for (const fs::path& folder : DataFolders()) {
    const fs::path path = folder / (name + ".bin");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    auto model = std::make_unique<Model>();
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      model->size = static_cast<std::size_t>(st.st_size);
      model->map = mmap(nullptr, model->size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    close(fd);
    if (model->map == MAP_FAILED) {
      error = path.string() + ": " + std::strerror(errno);
      return nullptr;
    }
    std::string why;
    model->language = Language::FromBytes(
        std::string_view(static_cast<const char*>(model->map), model->size), &why);
    if (!model->language) {
      error = path.string() + ": " + why;
      return nullptr;
    }
    return model;
  }
  error = "no language data '" + name +
          ".bin' (build the program, or set BUKVOPLET_DATA_DIR to the folder that holds it)";
  return nullptr;
}

struct Ranked {
  Found found;
  std::size_t file = 0;   // index into the names
  std::uint64_t seq = 0;  // order of finding, to break ties
};

// The likelier the place is not chance, the better; then the higher score.
bool Better(const Ranked& a, const Ranked& b) {
  if (a.found.expect_per_line != b.found.expect_per_line)
    return a.found.expect_per_line < b.found.expect_per_line;
  if (a.found.score != b.found.score) return a.found.score > b.found.score;
  return a.seq < b.seq;
}

// The best `limit` places seen (all when limit is 0).
class Best {
 public:
  explicit Best(std::size_t limit) : limit_(limit) {}
  void Add(Ranked r) {
    if (limit_ != 0 && heap_.size() == limit_) {
      if (!Better(r, heap_.front())) return;
      std::pop_heap(heap_.begin(), heap_.end(), Better);
      heap_.pop_back();
    }
    heap_.push_back(std::move(r));
    std::push_heap(heap_.begin(), heap_.end(), Better);
  }
  std::vector<Ranked> Take() {
    std::sort(heap_.begin(), heap_.end(), Better);
    return std::move(heap_);
  }

 private:
  std::size_t limit_;
  std::vector<Ranked> heap_;  // the worst on top
};

class Progress {
 public:
  Progress() : on_(isatty(STDERR_FILENO) == 1) {}
  void Update(std::size_t files, std::uint64_t bytes, bool force = false) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    char line[128];
    std::snprintf(line, sizeof line, "\rbukvoplet-cli: find: %zu files, %.1f MB read\x1b[K", files,
                  static_cast<double>(bytes) / 1e6);
    Say(line);
  }
  void Clear() {
    if (on_ && shown_) Say("\r\x1b[K");
    shown_ = false;
  }

 private:
  bool on_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// Line breaks in a chunk: CR LF, a lone CR, a lone LF; `after_cr` carries a
// CR at the end of one chunk over to the next.
std::uint64_t CountBreaks(std::string_view chunk, bool& after_cr) {
  std::uint64_t n = 0;
  for (char c : chunk) {
    if (c == '\n') n += after_cr ? 0 : 1;
    if (c == '\r') ++n;
    after_cr = c == '\r';
  }
  return n;
}

class Finder {
 public:
  Finder(const Args& args, std::vector<const Language*> languages)
      : args_(args), languages_(std::move(languages)), best_(args.top) {}

  // Reads one file, or standard input; false if it failed.
  bool Read(const input::WalkEntry& entry) {
    const bool from_stdin = entry.kind == input::WalkEntry::Kind::StandardInput;
    const std::string& name = entry.path;
    const int fd = from_stdin ? STDIN_FILENO : entry.Open();
    if (fd < 0) return Failed(name, std::strerror(errno));
    const std::size_t file = names_.size();
    names_.push_back(name);

    std::vector<Ranked> found;
    std::vector<Scanner> scanners;
    for (const Language* l : languages_)
      for (Direction d : {Direction::First, Direction::Last})
        scanners.emplace_back(*l, d, [&found, file, this](Found&& f) {
          found.push_back({std::move(f), file, seq_++});
        });
    LineLetters reader(args_.encoding == Encoding::Cp1251 ? Encoding::Cp1251 : Encoding::Utf8, 0,
                       true);
    std::string first_utf8, last_utf8;
    bool open_line = false;     // the text goes on after its last line break
    auto sink = [&](const LineLetter& l) {
      std::string_view first = l.first, last = l.last;
      if (args_.encoding == Encoding::Cp1251) {
        first_utf8 = Cp1251ToUtf8(first);
        last_utf8 = Cp1251ToUtf8(last);
        first = first_utf8;
        last = last_utf8;
      }
      for (std::size_t i = 0; i < scanners.size(); i += 2) {
        scanners[i].Add(l.line, first, {l.marked, l.letters});
        scanners[i + 1].Add(l.line, last, {l.marked, l.letters});
      }
    };
    std::vector<char> buffer(kChunk);
    for (;;) {
      const ssize_t n = read(fd, buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        if (!from_stdin) close(fd);
        return Failed(name, std::strerror(error));
      }
      if (n == 0) break;
      const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
      breaks_ += CountBreaks(chunk, after_cr_);
      open_line = chunk.back() != '\n' && chunk.back() != '\r';
      reader.Feed(chunk, sink);
      bytes_ += static_cast<std::uint64_t>(n);
      progress_.Update(files_, bytes_);
      // Keep at most the best `top` of this file's places meanwhile.
      if (args_.top != 0 && found.size() > 4 * args_.top + 1024) Prune(found);
    }
    if (!from_stdin) close(fd);
    reader.Finish(sink);
    for (Scanner& s : scanners) s.Finish();
    after_cr_ = false;
    lines_ += open_line ? 1 : 0;
    ++files_;
    if (const std::int64_t bad = reader.FirstInvalidOffset(); bad >= 0)
      return Failed(name, "not valid UTF-8 (at byte " + std::to_string(bad) +
                              "); if the text is Windows-1251, try --encoding=cp1251");
    for (Ranked& r : found) best_.Add(std::move(r));
    return true;
  }

  // Reads every file the walk gives, and names what it cannot look at.
  bool ReadAll(input::Walk& walk) {
    bool ok = true;
    while (std::optional<input::WalkEntry> entry = walk.Next()) {
      if (entry->kind == input::WalkEntry::Kind::Trouble)
        ok = Failed(entry->path, entry->error);
      else
        ok = Read(*entry) && ok;
    }
    return ok;
  }

  bool Listed() const { return listed_; }

  void Write() {
    progress_.Clear();
    std::string out;
    char score[32];
    char expect[32];
    // Every line is searched in both directions for each language: chance
    // has as many tries at it.
    const double searched =
        static_cast<double>(breaks_ + lines_) * 2.0 * static_cast<double>(languages_.size());
    for (const Ranked& r : best_.Take()) {
      const Found& f = r.found;
      const double e = f.expect_per_line * searched;
      if (!(e <= args_.max_expect)) continue;
      listed_ = true;
      std::snprintf(score, sizeof score, "%.1f", f.score);
      std::snprintf(expect, sizeof expect, "%.2g", e);
      out += EscapeName(names_[r.file]);
      out += '\t' + std::to_string(f.first_line) + '\t' + std::to_string(f.last_line) + '\t';
      out += f.direction == Direction::First ? "first" : "last";
      out += '\t' + f.letters + '\t' + f.words + '\t' + score + '\t' + expect + '\n';
    }
    for (std::string_view rest = out; !rest.empty();) {
      const ssize_t n = write(STDOUT_FILENO, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (errno != EPIPE)
          Say(std::string("bukvoplet-cli: standard output: ") + std::strerror(errno) + "\n");
        std::exit(1);
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  bool Failed(const std::string& name, const std::string& why) {
    progress_.Clear();
    Say("bukvoplet-cli: " + name + ": " + why + "\n");
    return false;
  }

  void Prune(std::vector<Ranked>& found) {
    std::sort(found.begin(), found.end(), Better);
    found.resize(args_.top);
  }

  const Args& args_;
  std::vector<const Language*> languages_;
  Best best_;
  Progress progress_;
  std::vector<std::string> names_;
  std::uint64_t seq_ = 0, bytes_ = 0;
  // Lines searched in all files: their line breaks, and each last line
  // without one.
  std::uint64_t breaks_ = 0, lines_ = 0;
  bool after_cr_ = false;  // the last chunk ended with CR
  std::size_t files_ = 0;
  bool listed_ = false;
};

}  // namespace

int RunFind(const Args& args) {
  std::vector<std::unique_ptr<Model>> models;
  std::vector<const Language*> languages;
  for (const char* name : {"ru", "en"}) {
    if (!args.language.empty() && args.language != name) continue;
    std::string error;
    auto model = LoadModel(name, error);
    if (!model) {
      Say("bukvoplet-cli: " + error + "\n");
      return 2;
    }
    languages.push_back(model->language.get());
    models.push_back(std::move(model));
  }
  Finder finder(args, languages);
  input::Walk walk(args.paths);
  const bool ok = finder.ReadAll(walk);
  finder.Write();
  // As grep: 2 on any trouble, else 0 when something was listed, 1 when not.
  if (!ok) return 2;
  return finder.Listed() ? 0 : 1;
}

}  // namespace bukvoplet::cli
