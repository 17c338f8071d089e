// SPDX-License-Identifier: MIT
#include "bukvoplet/searcher.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>

#include "bukvoplet/acrostic.h"
#include "bukvoplet/walk.h"
#include "scoring.h"

namespace bukvoplet::find {

namespace {

// A place, and where it stands among all, for ranking.
struct Ranked {
  Place place;
  std::size_t file = 0;  // the file's place in the walk
  std::size_t text = 0;  // the text's place in its file
};

// The less likely chance, the better; then the higher score; then the
// order of the files and of the lines, so that the order never depends on
// which thread found what first. A place scores the same to the last bit
// however much text came before it (a piece of a file searched apart gives
// the whole file's figures), so the figures compare as they are.
bool Better(const Ranked& a, const Ranked& b) {
  const Found& x = a.place.found;
  const Found& y = b.place.found;
  if (x.expect_per_line != y.expect_per_line) return x.expect_per_line < y.expect_per_line;
  if (x.score != y.score) return x.score > y.score;
  if (a.file != b.file) return a.file < b.file;
  if (a.text != b.text) return a.text < b.text;
  if (x.first_line != y.first_line) return x.first_line < y.first_line;
  if (x.last_line != y.last_line) return x.last_line < y.last_line;
  if (x.direction != y.direction) return x.direction == Direction::First;
  return x.letters < y.letters;
}

// Keeps the best `limit` (all when 0).
void Prune(std::vector<Ranked>& places, std::size_t limit) {
  if (limit == 0 || places.size() <= limit) return;
  std::nth_element(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(limit),
                   places.end(), Better);
  places.resize(limit);
}

// The lines kept for showing places: the last few thousand, each to its
// first 4 KiB.
constexpr std::size_t kKeptLines = 4096;
constexpr std::size_t kKeptLineBytes = 4096;
// With lines kept, the text is given to the line reader this many lines at
// a time, so that a place found is never further back than the lines kept.
constexpr std::size_t kLinesAtATime = 256;

// Searches the texts of one file as they are read.
class FileScan final : public input::TextSink {
 public:
  FileScan(const SearchOptions& options, std::size_t file, std::string path,
           std::atomic<std::uint64_t>& bytes, std::function<void()> tick)
      : options_(options),
        file_(file),
        path_(std::move(path)),
        bytes_(bytes),
        tick_(std::move(tick)) {}

  void Begin(const input::TextInfo& info) override {
    ++text_;
    part_ = info.name;
    reader_ = std::make_unique<LineLetters>(Encoding::Utf8, 0, true);
    scanner_ = std::make_unique<TextScanner>(options_.languages, [this](Found&& f) {
      if (f.first_line >= keep_to_ && f.first_line < watch_to_) {
        watched.push_back(std::move(f));
        return;
      }
      if (f.first_line < keep_from_ || f.first_line >= keep_to_) return;
      Ranked r{{path_, part_, std::move(f), 0, {}}, file_, text_};
      if (options_.keep_lines) r.place.lines = KeptLines(r.place.found);
      places.push_back(std::move(r));
    });
    breaks_ = 0;
    after_cr_ = false;
    open_line_ = false;
    kept_.clear();
    kept_from_ = 1;
    line_.clear();
  }

  void Text(std::string_view utf8) override {
    if (utf8.empty()) return;
    open_line_ = utf8.back() != '\n' && utf8.back() != '\r';
    if (!options_.keep_lines) {
      for (const char c : utf8) {
        if (c == '\n') breaks_ += after_cr_ ? 0 : 1;
        if (c == '\r') ++breaks_;
        after_cr_ = c == '\r';
      }
      reader_->Feed(utf8, [this](const LineLetter& l) { Line(l); });
    } else {
      // Each line is kept before the line reader sees the lines after it.
      std::size_t from = 0, lines = 0;
      for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const bool ends = c == '\r' || (c == '\n' && !after_cr_);
        after_cr_ = c == '\r';
        if (!ends) {
          if (c != '\n') Keep(c);
          continue;
        }
        ++breaks_;
        EndKeptLine();
        if (++lines == kLinesAtATime) {
          reader_->Feed(utf8.substr(from, i + 1 - from), [this](const LineLetter& l) { Line(l); });
          from = i + 1;
          lines = 0;
        }
      }
      reader_->Feed(utf8.substr(from), [this](const LineLetter& l) { Line(l); });
    }
    bytes_ += utf8.size();
    // Only the best `top` of a file can be among the best of all.
    if (options_.top != 0 && places.size() > 4 * options_.top + 1024) Prune(places, options_.top);
    if (tick_) tick_();
  }

  void End() override {
    if (options_.keep_lines && open_line_) EndKeptLine();
    reader_->Finish([this](const LineLetter& l) { Line(l); });
    scanner_->Finish();
    scanner_.reset();
    lines += breaks_ + (open_line_ ? 1 : 0);
  }

  void Restart(const input::TextInfo& info) override {
    const std::size_t text = text_;
    std::erase_if(places, [text](const Ranked& r) { return r.text == text; });
    --text_;
    Begin(info);
  }

  std::vector<Ranked> places;
  std::uint64_t lines = 0;

  // For a piece of a file: only places that start on lines [from, to) are
  // kept (the lines counted from where the reading began).
  // The places that start on lines [to, watch) go to `watched` instead.
  void KeepPlaces(std::uint64_t from, std::uint64_t to, std::uint64_t watch = 0) {
    keep_from_ = from;
    keep_to_ = to;
    watch_to_ = watch;
  }
  std::vector<Found> watched;
  // The line breaks read so far, and whether the text read ends inside a
  // line.
  std::uint64_t breaks() const { return breaks_; }
  bool open_line() const { return open_line_; }

 private:
  void Line(const LineLetter& l) { scanner_->Add(LineOf(l)); }

  void Keep(char c) {
    if (line_.size() < kKeptLineBytes) {
      line_ += c;
    } else if (!cut_) {
      // Cut where a character starts, and say so.
      while (!line_.empty() && (static_cast<unsigned char>(line_.back()) & 0xC0) == 0x80)
        line_.pop_back();
      if (!line_.empty()) line_.pop_back();
      line_ += "\u2026";
      cut_ = true;
    }
  }

  void EndKeptLine() {
    kept_.push_back(std::move(line_));
    line_.clear();
    cut_ = false;
    if (kept_.size() > kKeptLines) {
      kept_.pop_front();
      ++kept_from_;
    }
  }

  std::vector<std::string> KeptLines(const Found& f) const {
    if (f.first_line < kept_from_ || f.last_line >= kept_from_ + kept_.size()) return {};
    return std::vector<std::string>(
        kept_.begin() + static_cast<std::ptrdiff_t>(f.first_line - kept_from_),
        kept_.begin() + static_cast<std::ptrdiff_t>(f.last_line - kept_from_ + 1));
  }

  const SearchOptions& options_;
  std::size_t file_;
  std::string path_;
  std::atomic<std::uint64_t>& bytes_;
  std::function<void()> tick_;
  std::size_t text_ = 0;
  std::string part_;
  std::unique_ptr<LineLetters> reader_;
  std::unique_ptr<TextScanner> scanner_;  // one for all languages and directions
  std::uint64_t breaks_ = 0;
  bool after_cr_ = false, open_line_ = false;
  std::uint64_t keep_from_ = 0, keep_to_ = UINT64_MAX, watch_to_ = 0;
  // With lines kept: the last lines, from line `kept_from_`, and the one
  // being read.
  std::deque<std::string> kept_;
  std::uint64_t kept_from_ = 1;
  std::string line_;
  bool cut_ = false;
};

// One file of the walk, and what became of it.
// A piece of a large file, cut after a line feed, and what was found in it.
struct Piece {
  std::uint64_t begin = 0, end = 0;          // its own bytes
  std::uint64_t read_from = 0, read_to = 0;  // with lines before and after it
  std::vector<Ranked> places;                // lines counted from `read_from`
  std::uint64_t first_line = 0;              // the line at `begin`, so counted
  std::uint64_t breaks = 0;                  // line breaks in its own bytes
  bool open_end = false;                     // its own bytes end inside a line
  // The places found after its own bytes, in the first half of the lines
  // read after them, as the next piece must find them too.
  std::vector<Found> after;
  // The places it found in its first lines as many, for the piece before.
  std::vector<Found> early;
  bool not_utf8 = false;
  std::string error;
};

struct Job {
  input::WalkEntry entry;
  std::size_t index = 0;
  FileReport report;
  std::vector<Ranked> places;
  bool done = false;
  // A large file searched in pieces: its descriptor, encoding and pieces,
  // and the pieces still to search.
  int fd = -1;
  input::Encoding encoding = input::Encoding::Utf8;
  std::vector<Piece> pieces;
  std::atomic<std::size_t> left{0};
  std::size_t pieces_searched = 0;
};

void SearchFile(Job& job, const SearchOptions& options, std::atomic<std::uint64_t>& bytes,
                std::function<void()> tick) {
  job.report.path = job.entry.path;
  if (job.entry.kind == input::WalkEntry::Kind::Trouble) {
    job.report.kind = FileReport::Kind::Failed;
    job.report.error = job.entry.error;
    return;
  }
  const bool standard_input = job.entry.kind == input::WalkEntry::Kind::StandardInput;
  const int fd = standard_input ? STDIN_FILENO : job.entry.Open();
  if (fd < 0) {
    job.report.kind = FileReport::Kind::Failed;
    job.report.error = std::strerror(errno);
    return;
  }
  FileScan scan(options, job.index, job.entry.path, bytes, std::move(tick));
  const input::ReadResult r = input::ReadFd(fd, options.read, scan);
  if (!standard_input) close(fd);
  job.entry = {};  // lets go of its folder
  job.report.lines = scan.lines;
  job.places = std::move(scan.places);
  Prune(job.places, options.top);
  switch (r.outcome) {
    case input::ReadResult::Outcome::Read:
      job.report.kind = FileReport::Kind::Searched;
      break;
    case input::ReadResult::Outcome::Binary:
      job.report.kind = FileReport::Kind::Binary;
      break;
    case input::ReadResult::Outcome::Failed:
      job.report.kind = FileReport::Kind::Failed;
      job.report.error = r.error;
      break;
  }
}

// A file is cut only where no run can cross: after kQuietLines empty lines
// (even double-spaced verse takes two as a poem's end). The scanners there
// hold no run and no place still open, and what else they hold they learn
// from the kRecentLines lines before (scoring.h); so each piece reads
// kLinesAround lines before its own, reporting nothing, and stands as it
// would have had it read the file from its start. It reads kLinesAround
// lines after its own too, so that the places that start in it are known;
// the places that both it and the next piece find there must agree, or the
// file is searched again whole.
constexpr std::uint64_t kQuietLines = 4;
constexpr std::uint64_t kLinesAround = 4096;
static_assert(kLinesAround >= 2 * scoring::kRecentLines,
              "a piece reads all that its scanners hold at its start, and more");

// pread all of [at, at + n), or less at the end of the file; false on a
// failure.
bool ReadAt(int fd, std::uint64_t at, std::size_t n, std::string& out) {
  out.resize(n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, out.data() + got, n - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  return true;
}

// The offset after the `lines`-th line feed from `at` on (or `size`).
std::uint64_t LinesForward(int fd, std::uint64_t at, std::uint64_t lines, std::uint64_t size) {
  std::string block;
  while (at < size && lines > 0) {
    if (!ReadAt(fd, at, 64 << 10, block) || block.empty()) return size;
    for (std::size_t i = 0; i < block.size(); ++i)
      if (block[i] == '\n' && --lines == 0) return at + i + 1;
    at += block.size();
  }
  return std::min(at, size);
}

// The offset just after the first kQuietLines empty lines in a row (LF or
// CR LF alone) at or after `at` and before `limit`, or 0.
std::uint64_t QuietAfter(int fd, std::uint64_t at, std::uint64_t limit) {
  std::string block;
  std::uint64_t empty = 0;
  bool line_start = false;  // `at` is inside a line: what precedes it counts for nothing
  while (at < limit) {
    if (!ReadAt(fd, at, 64 << 10, block) || block.empty()) return 0;
    for (std::size_t i = 0; i < block.size() && at + i < limit; ++i) {
      const char c = block[i];
      if (c == '\n') {
        if (line_start) ++empty;
        if (empty == kQuietLines) return at + i + 1;
        line_start = true;
      } else if (c != '\r') {
        empty = 0;
        line_start = false;
      }
    }
    at += block.size();
  }
  return 0;
}

// The offset of the start of the line `lines` line feeds back from `at`
// (which starts a line), or `floor`.
std::uint64_t LinesBack(int fd, std::uint64_t at, std::uint64_t lines, std::uint64_t floor) {
  std::string block;
  while (at > floor) {
    const std::uint64_t from = at - std::min<std::uint64_t>(at - floor, 64 << 10);
    if (!ReadAt(fd, from, static_cast<std::size_t>(at - from), block)) return floor;
    for (std::size_t i = block.size(); i-- > 0;)
      if (block[i] == '\n' && lines-- == 0) return from + i + 1;
    at = from;
  }
  return floor;
}

// Searches one piece of a large file.
void SearchPiece(const Job& job, Piece& piece, const SearchOptions& options,
                 std::atomic<std::uint64_t>& bytes) {
  FileScan scan(options, job.index, job.entry.path, bytes, nullptr);
  scan.Begin({"", job.encoding, "text"});
  scan.KeepPlaces(UINT64_MAX, UINT64_MAX);  // nothing before the piece
  std::string raw, text, carry;
  std::uint64_t at = piece.read_from;
  auto feed = [&](std::uint64_t to) {
    while (at < to) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, 1 << 20));
      if (!ReadAt(job.fd, at, n, raw) || raw.empty()) {
        piece.error = raw.empty() ? "the file grew shorter while read" : std::strerror(errno);
        return false;
      }
      at += raw.size();
      raw.insert(0, carry);
      carry.clear();
      // A UTF-8 sequence cut by the block waits for the rest of it.
      std::size_t whole = raw.size();
      if (job.encoding == input::Encoding::Utf8) {
        std::size_t k = whole;
        while (k > 0 && whole - k < 3 && (static_cast<unsigned char>(raw[k - 1]) & 0xC0) == 0x80)
          --k;
        if (k > 0) {
          const auto lead = static_cast<unsigned char>(raw[k - 1]);
          const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
          if (lead >= 0xC0 && whole - (k - 1) < len) whole = k - 1;
        }
        if (at == to) whole = raw.size();  // a piece ends after a line feed
      }
      carry.assign(raw, whole, std::string::npos);
      text.clear();
      if (!input::DecodeText(job.encoding, std::string_view(raw.data(), whole), text)) {
        piece.not_utf8 = true;
        return false;
      }
      scan.Text(text);
    }
    return true;
  };
  if (!feed(piece.begin)) return;
  piece.first_line = scan.breaks() + 1;
  const std::uint64_t before = scan.breaks();
  scan.KeepPlaces(piece.first_line, UINT64_MAX);
  if (!feed(piece.end)) return;
  piece.breaks = scan.breaks() - before;
  piece.open_end = scan.open_line();
  scan.KeepPlaces(piece.first_line, piece.first_line + piece.breaks,
                  piece.first_line + piece.breaks + kLinesAround / 2);
  if (!feed(piece.read_to)) return;
  scan.End();
  piece.places = std::move(scan.places);
  piece.after = std::move(scan.watched);
  for (const Ranked& r : piece.places)
    if (r.place.found.first_line - piece.first_line < kLinesAround / 2)
      piece.early.push_back(r.place.found);
  Prune(piece.places, options.top);
}

// Gathers a file's pieces into its report and places, once all are
// searched; a file found not to be UTF-8 after all is searched again whole,
// as it would have been.
void JoinPieces(Job& job, const SearchOptions& options, std::atomic<std::uint64_t>& bytes) {
  bool whole = false;
  for (const Piece& p : job.pieces) whole = whole || p.not_utf8;
  // Where two pieces meet, both must find the same places: else the second
  // did not start as the file read whole would have.
  for (std::size_t i = 0; !whole && i + 1 < job.pieces.size(); ++i) {
    const Piece& a = job.pieces[i];
    const Piece& b = job.pieces[i + 1];
    std::vector<const Found*> mine, theirs;
    for (const Found& f : a.after) mine.push_back(&f);
    for (const Found& f : b.early) theirs.push_back(&f);
    auto order = [](const Found* x, const Found* y) {
      return std::tie(x->first_line, x->direction, x->letters) <
             std::tie(y->first_line, y->direction, y->letters);
    };
    std::sort(mine.begin(), mine.end(), order);
    std::sort(theirs.begin(), theirs.end(), order);
    const std::uint64_t shift = a.first_line + a.breaks - b.first_line;  // b's lines in a's
    whole = mine.size() != theirs.size();
    for (std::size_t k = 0; !whole && k < mine.size(); ++k)
      whole = mine[k]->first_line != theirs[k]->first_line + shift ||
              mine[k]->last_line != theirs[k]->last_line + shift ||
              mine[k]->direction != theirs[k]->direction ||
              mine[k]->letters != theirs[k]->letters || mine[k]->score != theirs[k]->score ||
              mine[k]->expect_per_line != theirs[k]->expect_per_line;
  }
  if (whole) {
    close(job.fd);
    job.fd = -1;
    job.pieces.clear();
    SearchFile(job, options, bytes, nullptr);
    return;
  }
  job.report.path = job.entry.path;
  job.report.kind = FileReport::Kind::Searched;
  std::uint64_t line = 1;  // of the file, at the start of the piece
  for (Piece& p : job.pieces) {
    if (!p.error.empty() && job.report.kind != FileReport::Kind::Failed) {
      job.report.kind = FileReport::Kind::Failed;
      job.report.error = p.error;
    }
    for (Ranked& r : p.places) {
      Found& f = r.place.found;
      f.first_line = f.first_line - p.first_line + line;
      f.last_line = f.last_line - p.first_line + line;
      job.places.push_back(std::move(r));
    }
    line += p.breaks;
  }
  job.report.lines = line - 1 + (job.pieces.back().open_end ? 1 : 0);
  job.pieces_searched = job.pieces.size();
  Prune(job.places, options.top);
  close(job.fd);
  job.fd = -1;
  job.pieces.clear();
  job.entry = {};
}

// Cuts a large plain file into pieces, when it is one: false when it is
// to be searched whole.
bool CutIntoPieces(Job& job, const SearchOptions& options) {
  if (options.piece_bytes == 0 || job.entry.kind != input::WalkEntry::Kind::File) return false;
  const int fd = job.entry.Open();
  if (fd < 0) return false;
  struct stat st;
  std::string head;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) < 2 * options.piece_bytes ||
      !ReadAt(fd, 0, input::kHeadBytes, head)) {
    close(fd);
    return false;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  const input::TextHead h = input::ReadTextHead(head, head.size() == size, options.read);
  if (!h.text || h.binary ||
      !(h.encoding == input::Encoding::Utf8 || h.encoding == input::Encoding::Cp1251 ||
        h.encoding == input::Encoding::Koi8r)) {
    close(fd);
    return false;
  }
  std::vector<std::uint64_t> cuts = {h.mark};
  for (std::uint64_t at = options.piece_bytes; at < size; at += options.piece_bytes) {
    const std::uint64_t cut =
        QuietAfter(fd, std::max(at, cuts.back()), std::min(size, at + options.piece_bytes));
    if (cut > cuts.back() && cut < size) cuts.push_back(cut);
  }
  cuts.push_back(size);
  if (cuts.size() < 3) {
    close(fd);
    return false;
  }
  job.fd = fd;
  job.encoding = h.encoding;
  job.pieces.resize(cuts.size() - 1);
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    Piece& p = job.pieces[i];
    p.begin = cuts[i];
    p.end = cuts[i + 1];
    p.read_from = LinesBack(fd, p.begin, kLinesAround, h.mark);
    p.read_to = LinesForward(fd, p.end, kLinesAround, size);
  }
  job.left = job.pieces.size();
  return true;
}

// How many threads may search at once under the limit of open files: each
// holds the file it reads open, and a book or an archive a few more, with
// room left for the walk's folders and the program's own. Beyond it a
// thread's file failed as "Too many open files" (`-j 200` under `ulimit -n
// 48`: 150 of 400 files), though the output is the same with any number.
unsigned ThreadsTheDescriptorsAllow(unsigned jobs) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return jobs;
  constexpr rlim_t kKept = 32, kEachThread = 4;
  const rlim_t room = limit.rlim_cur > kKept ? (limit.rlim_cur - kKept) / kEachThread : 0;
  return static_cast<unsigned>(std::clamp<rlim_t>(room, 1, jobs));
}

// Threads that search the jobs given them: up to `most`, each started when
// a task finds every thread started so far at work, so that `-j 9999` over
// seven small files starts seven. Where the system gives no more threads,
// those it gave do the work. The first is started when they are made: a
// system that gives none throws std::system_error then.
class Workers {
 public:
  Workers(unsigned most, const SearchOptions& options, std::atomic<std::uint64_t>& bytes)
      : options_(options), bytes_(bytes), most_(most) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this] { Work(); });
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  // A job to search, whole or, when it is a large file, in pieces.
  void Give(Job* job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back({job, kWhole});
      StartWhileShort();
    }
    wake_.notify_one();
  }
  // Waits until `job` is done, or a while; whether it is done.
  bool WaitFor(const Job& job, std::chrono::milliseconds most) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, most, [&] { return job.done; });
  }

 private:
  static constexpr std::size_t kWhole = SIZE_MAX;

  // With the lock held: starts threads while fewer wait than there are
  // tasks queued, up to the limit.
  void StartWhileShort() {
    while (threads_.size() - busy_ < queue_.size() && threads_.size() < most_) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        most_ = threads_.size();  // one at least, started when these were made
      }
    }
  }

  void Work() {
    bool busy = false;
    for (;;) {
      std::pair<Job*, std::size_t> task;
      {
        std::unique_lock lock(mutex_);
        if (busy) --busy_;
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = queue_.front();
        queue_.pop_front();
        ++busy_;
        busy = true;
      }
      Job& job = *task.first;
      if (task.second == kWhole) {
        // Told here, not on the thread that walks: that one only hands
        // out the files and takes them back.
        if (CutIntoPieces(job, options_)) {
          {
            std::lock_guard lock(mutex_);
            for (std::size_t i = job.pieces.size(); i-- > 0;) queue_.push_front({&job, i});
            --busy_;  // this thread takes a piece too
            busy = false;
            StartWhileShort();
          }
          wake_.notify_all();
          continue;
        }
        SearchFile(job, options_, bytes_, nullptr);
      } else {
        SearchPiece(job, job.pieces[task.second], options_, bytes_);
        if (--job.left != 0) continue;  // the last piece's thread joins them
        JoinPieces(job, options_, bytes_);
      }
      {
        std::lock_guard lock(mutex_);
        job.done = true;
      }
      done_.notify_one();  // only the walk's thread waits
    }
  }

  const SearchOptions& options_;
  std::atomic<std::uint64_t>& bytes_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::pair<Job*, std::size_t>> queue_;  // a job, and its piece or kWhole
  bool stop_ = false;
  std::size_t most_;
  std::size_t busy_ = 0;  // threads at a task, not waiting for one
  std::vector<std::thread> threads_;
};

// Gathers the files' reports and places, in the order of the walk.
class Gather {
 public:
  Gather(const SearchOptions& options, SearchObserver* observer)
      : options_(options), observer_(observer) {}

  void Take(Job& job) {
    switch (job.report.kind) {
      case FileReport::Kind::Searched:
        ++result_.searched;
        break;
      case FileReport::Kind::Binary:
        ++result_.binary;
        break;
      case FileReport::Kind::Failed:
        ++result_.failed;
        break;
    }
    result_.lines += job.report.lines;
    result_.pieces += job.pieces_searched;
    ++files_;
    if (observer_) observer_->File(job.report);
    for (Ranked& r : job.places) best_.push_back(std::move(r));
    if (options_.top != 0 && best_.size() > 4 * options_.top + 1024) Prune(best_, options_.top);
  }

  std::uint64_t files() const { return files_; }

  SearchResult Finish(std::uint64_t bytes) {
    result_.bytes = bytes;
    // Every line is searched in both directions for each language: chance
    // has as many tries at it.
    const double searched =
        static_cast<double>(result_.lines) * 2.0 * static_cast<double>(options_.languages.size());
    std::sort(best_.begin(), best_.end(), Better);
    for (Ranked& r : best_) {
      if (options_.top != 0 && result_.places.size() == options_.top) break;
      r.place.expect = r.place.found.expect_per_line * searched;
      if (!(r.place.expect <= options_.max_expect)) break;  // the rest are worse
      result_.places.push_back(std::move(r.place));
    }
    return std::move(result_);
  }

 private:
  const SearchOptions& options_;
  SearchObserver* observer_;
  SearchResult result_;
  std::vector<Ranked> best_;
  std::uint64_t files_ = 0;
};

}  // namespace

SearchResult Search(const std::vector<std::string>& paths, const SearchOptions& options,
                    SearchObserver* observer) {
  std::atomic<std::uint64_t> bytes{0};
  Gather gather(options, observer);
  input::Walk walk(paths, options.walk);
  const unsigned jobs = ThreadsTheDescriptorsAllow(std::max(1u, options.jobs));
  auto progress = [&] {
    if (observer) observer->Progress(gather.files(), bytes.load());
  };
  // The jobs outlive the threads that search them, whatever ends the search.
  std::deque<std::unique_ptr<Job>> ahead;
  std::optional<Workers> workers;
  if (jobs > 1) {
    try {
      workers.emplace(jobs, options, bytes);
    } catch (const std::system_error&) {
      // No thread to be had: this one searches.
    }
  }
  if (!workers) {
    // Here, on this thread: progress is told while a long file is read.
    auto last = std::chrono::steady_clock::now();
    auto tick = [&] {
      const auto now = std::chrono::steady_clock::now();
      if (now - last < std::chrono::milliseconds(200)) return;
      last = now;
      progress();
    };
    std::size_t index = 0;
    while (std::optional<input::WalkEntry> entry = walk.Next()) {
      Job job;
      job.entry = std::move(*entry);
      job.index = index++;
      SearchFile(job, options, bytes, tick);
      gather.Take(job);
    }
    return gather.Finish(bytes.load());
  }

  // Files are given to the threads in the order of the walk, 16 for each
  // thread ahead, and taken back in the same order: with fewer, a thread
  // left without work while the others read a large file stands idle (at 4,
  // two threads searched Debian's fortune files 1.7 times as fast as one;
  // at 16, 1.85 times).
  std::size_t index = 0;
  bool walked = false;
  for (;;) {
    while (!walked && ahead.size() < 16 * static_cast<std::size_t>(jobs)) {
      std::optional<input::WalkEntry> entry = walk.Next();
      if (!entry) {
        walked = true;
        break;
      }
      auto job = std::make_unique<Job>();
      job->entry = std::move(*entry);
      job->index = index++;
      if (job->entry.kind == input::WalkEntry::Kind::Trouble) {
        SearchFile(*job, options, bytes, nullptr);
        job->done = true;
      } else {
        workers->Give(job.get());
      }
      ahead.push_back(std::move(job));
    }
    if (ahead.empty()) break;
    while (!workers->WaitFor(*ahead.front(), std::chrono::milliseconds(200))) progress();
    gather.Take(*ahead.front());
    ahead.pop_front();
  }
  return gather.Finish(bytes.load());
}

SearchResult SearchText(std::string_view utf8, const std::string& name,
                        const SearchOptions& options, const TextProgress& progress) {
  std::atomic<std::uint64_t> bytes{0};
  Gather gather(options, nullptr);
  Job job;
  job.report.path = name;
  FileScan scan(options, 0, name, bytes, nullptr);
  scan.Begin({});
  // The scan takes its text in pieces, as a file is read: a piece may end
  // anywhere.
  constexpr std::size_t kStep = std::size_t{1} << 20;
  for (std::size_t at = 0; at < utf8.size(); at += kStep) {
    scan.Text(utf8.substr(at, kStep));
    if (progress && !progress(std::min(at + kStep, utf8.size()))) {
      SearchResult stopped;
      stopped.stopped = true;
      return stopped;
    }
  }
  scan.End();
  job.report.lines = scan.lines;
  job.places = std::move(scan.places);
  gather.Take(job);
  return gather.Finish(bytes.load());
}

MappedLanguage::~MappedLanguage() {
  language_.reset();
  if (map_) munmap(map_, size_);
}

std::unique_ptr<MappedLanguage> MappedLanguage::Load(const std::string& name, std::string& error) {
  namespace fs = std::filesystem;
  std::vector<fs::path> folders;
  if (const char* env = std::getenv("BUKVOPLET_DATA_DIR"); env && *env) folders.emplace_back(env);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    folders.push_back(exe.parent_path().parent_path() / "share" / "bukvoplet");  // installed
    folders.push_back(exe.parent_path().parent_path() / "find");                 // the build tree
  }
  for (const fs::path& folder : folders) {
    const fs::path path = folder / (name + ".bin");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::unique_ptr<MappedLanguage> model(new MappedLanguage);
    struct stat st;
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      model->size_ = static_cast<std::size_t>(st.st_size);
      map = mmap(nullptr, model->size_, PROT_READ, MAP_PRIVATE, fd, 0);
    } else {
      errno = EINVAL;
    }
    const int map_error = errno;
    close(fd);
    if (map == MAP_FAILED) {
      error = path.string() + ": " + std::strerror(map_error);
      return nullptr;
    }
    model->map_ = map;
    std::string why;
    model->language_ =
        Language::FromBytes(std::string_view(static_cast<const char*>(map), model->size_), &why);
    if (!model->language_) {
      error = path.string() + ": " + why;
      return nullptr;
    }
    return model;
  }
  error = "no language data '" + name +
          ".bin' (build the program, or set BUKVOPLET_DATA_DIR to the folder that holds it)";
  return nullptr;
}

input::ReadOptions ReadingFor(const std::vector<const Language*>& languages) {
  input::ReadOptions options;
  for (const Language* language : languages)
    if (language->Name() == "ru")
      options.likelihood = [language](std::string_view utf8) {
        return TextLikelihood(*language, utf8);
      };
  return options;
}

double TextLikelihood(const Language& language, std::string_view utf8) {
  const unsigned boundary = language.Letters();
  unsigned a = boundary, b = boundary, d = boundary;
  double sum = 0;
  std::uint64_t letters = 0;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  const auto* const end = p + utf8.size();
  while (p < end) {
    utf8proc_int32_t cp;
    const utf8proc_ssize_t n = utf8proc_iterate(p, end - p, &cp);
    if (n <= 0) {
      ++p;
      cp = -1;
    } else {
      p += n;
    }
    const int c = cp < 0 ? -1 : language.LetterOfCodePoint(static_cast<char32_t>(cp));
    if (c < 0) {
      if (d != boundary) sum += language.NGram(a, b, d, boundary);
      a = b = d = boundary;
      continue;
    }
    sum += language.NGram(a, b, d, static_cast<unsigned>(c));
    ++letters;
    a = b;
    b = d;
    d = static_cast<unsigned>(c);
  }
  return letters == 0 ? -1e9 : sum / static_cast<double>(letters);
}

}  // namespace bukvoplet::find
