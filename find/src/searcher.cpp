// SPDX-License-Identifier: MIT
#include "bukvoplet/searcher.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "bukvoplet/acrostic.h"
#include "bukvoplet/walk.h"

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
// which thread found what first.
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
      : options_(options), file_(file), path_(std::move(path)), bytes_(bytes),
        tick_(std::move(tick)) {}

  void Begin(const input::TextInfo& info) override {
    ++text_;
    part_ = info.name;
    reader_ = std::make_unique<LineLetters>(Encoding::Utf8, 0, true);
    scanner_ = std::make_unique<TextScanner>(options_.languages, [this](Found&& f) {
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

 private:
  void Line(const LineLetter& l) {
    scanner_->Add({l.line, l.first, l.last, {l.marked, l.letters, l.blank_before}});
  }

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
  // With lines kept: the last lines, from line `kept_from_`, and the one
  // being read.
  std::deque<std::string> kept_;
  std::uint64_t kept_from_ = 1;
  std::string line_;
  bool cut_ = false;
};

// One file of the walk, and what became of it.
struct Job {
  input::WalkEntry entry;
  std::size_t index = 0;
  FileReport report;
  std::vector<Ranked> places;
  bool done = false;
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

// Threads that search the jobs given them.
class Workers {
 public:
  Workers(unsigned count, const SearchOptions& options, std::atomic<std::uint64_t>& bytes)
      : options_(options), bytes_(bytes) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  void Give(Job* job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(job);
    }
    wake_.notify_one();
  }
  // Waits until `job` is done, or a while; whether it is done.
  bool WaitFor(const Job& job, std::chrono::milliseconds most) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, most, [&] { return job.done; });
  }

 private:
  void Work() {
    for (;;) {
      Job* job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = queue_.front();
        queue_.pop_front();
      }
      SearchFile(*job, options_, bytes_, nullptr);
      {
        std::lock_guard lock(mutex_);
        job->done = true;
      }
      done_.notify_all();
    }
  }

  const SearchOptions& options_;
  std::atomic<std::uint64_t>& bytes_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Job*> queue_;
  bool stop_ = false;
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
    const double searched = static_cast<double>(result_.lines) * 2.0 *
                            static_cast<double>(options_.languages.size());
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
  input::Walk walk(paths);
  const unsigned jobs = std::max(1u, options.jobs);
  auto progress = [&] {
    if (observer) observer->Progress(gather.files(), bytes.load());
  };
  if (jobs == 1) {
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
      Job job{std::move(*entry), index++, {}, {}, false};
      SearchFile(job, options, bytes, tick);
      gather.Take(job);
    }
    return gather.Finish(bytes.load());
  }

  // Files are given to the threads in the order of the walk, a few ahead,
  // and taken back in the same order.
  Workers workers(jobs, options, bytes);
  std::deque<std::unique_ptr<Job>> ahead;
  std::size_t index = 0;
  bool walked = false;
  for (;;) {
    while (!walked && ahead.size() < 4 * static_cast<std::size_t>(jobs)) {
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
        workers.Give(job.get());
      }
      ahead.push_back(std::move(job));
    }
    if (ahead.empty()) break;
    while (!workers.WaitFor(*ahead.front(), std::chrono::milliseconds(200))) progress();
    gather.Take(*ahead.front());
    ahead.pop_front();
  }
  return gather.Finish(bytes.load());
}

SearchResult SearchText(std::string_view utf8, const std::string& name,
                        const SearchOptions& options) {
  std::atomic<std::uint64_t> bytes{0};
  Gather gather(options, nullptr);
  Job job;
  job.report.path = name;
  FileScan scan(options, 0, name, bytes, nullptr);
  scan.Begin({});
  scan.Text(utf8);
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
    model->language_ = Language::FromBytes(
        std::string_view(static_cast<const char*>(map), model->size_), &why);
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
