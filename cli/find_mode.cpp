// SPDX-License-Identifier: MIT
// bukvoplet-cli find: hidden acrostics in files and whole folders. The
// search is the searcher's (bukvoplet/searcher.h); here are only its
// options, its progress, its output and its summary.
#include "find_mode.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/searcher.h"
#include "bukvoplet/unicode.h"
#include "io.h"
#include "output.h"

namespace bukvoplet::cli {

namespace {

using find::Direction;

// Tells what cannot be read as it comes, and on a terminal the progress.
class Report final : public find::SearchObserver {
 public:
  Report(bool terminal, bool quiet_failures)
      : terminal_(terminal), quiet_failures_(quiet_failures) {}

  void File(const find::FileReport& report) override {
    if (report.kind != find::FileReport::Kind::Failed || quiet_failures_) return;
    Clear();
    // Escaped as in the rows: a line feed in a name, the file's or that of
    // a member of an archive named in the reason, makes no message of its
    // own.
    Say("bukvoplet-cli: " + EscapeName(report.path) + ": " + EscapeName(report.error) + "\n");
  }

  void Progress(std::uint64_t files, std::uint64_t bytes) override {
    if (!terminal_) return;
    shown_ = true;
    char line[128];
    std::snprintf(line, sizeof line, "\rbukvoplet-cli: find: %llu files, %.1f MB read\x1b[K",
                  static_cast<unsigned long long>(files), static_cast<double>(bytes) / 1e6);
    Say(line);
  }

  void Clear() {
    if (shown_) Say("\r\x1b[K");
    shown_ = false;
  }

 private:
  bool terminal_;
  bool quiet_failures_;  // -s: the exit status alone tells of them
  bool shown_ = false;
};

// SGR colours, as grep's: file names magenta, line numbers green,
// separators cyan, the letters read bold red.
struct Colors {
  const char* file = "";
  const char* line = "";
  const char* separator = "";
  const char* letter = "";
  const char* off = "";
};

Colors ColorsFor(bool on) {
  if (!on) return {};
  return {"\x1b[35m", "\x1b[32m", "\x1b[36m", "\x1b[1;31m", "\x1b[m"};
}

std::string Number(const char* format, double x) {
  char s[32];
  std::snprintf(s, sizeof s, format, x);
  return s;
}

std::string Name(const find::Place& p) { return p.part.empty() ? p.file : p.file + ":" + p.part; }

const char* Side(const find::Found& f) {
  return f.direction == Direction::First ? "first" : "last";
}

// The lines of a place, each letter read marked: in colour, or else in
// brackets.
std::string ShownLines(const find::Place& p, const Colors& c, bool color) {
  std::string out;
  if (p.lines.empty()) return "    (its lines are too far back to show)\n\n";
  const std::size_t digits = std::to_string(p.found.last_line).size();
  for (std::size_t i = 0; i < p.lines.size(); ++i) {
    std::string number = std::to_string(p.found.first_line + i);
    number.insert(0, digits - number.size(), ' ');
    const MarkedLine m = MarkLetter(p.lines[i], p.found.direction == Direction::Last);
    out += "  " + std::string(c.line) + number + c.off + std::string(c.separator) + ":" + c.off +
           " " + std::string(m.before);
    if (!m.letter.empty()) {
      if (color)
        out += std::string(c.letter) + std::string(m.letter) + c.off;
      else
        out += "[" + std::string(m.letter) + "]";
    }
    out += std::string(m.after) + "\n";
  }
  return out + "\n";
}

std::string Tsv(const std::vector<find::Place>& places, bool show) {
  std::string out;
  for (const find::Place& p : places) {
    const find::Found& f = p.found;
    out += EscapeName(Name(p)) + '\t' + std::to_string(f.first_line) + '\t' +
           std::to_string(f.last_line) + '\t' + Side(f) + '\t' + f.letters + '\t' + f.words + '\t' +
           Number("%.1f", f.score) + '\t' + Number("%.2g", p.expect) + '\n';
    if (show) out += ShownLines(p, {}, false);
  }
  return out;
}

// For a person: the columns aligned, the name and the lines joined as grep
// joins them ("poems.txt:3-16"), in colour if asked.
std::string Table(const std::vector<find::Place>& places, bool show, bool color) {
  const Colors c = ColorsFor(color);
  struct Row {
    std::string where, side, letters, words, score, expect;
    std::size_t where_width;
  };
  std::vector<Row> rows;
  std::size_t widths[5] = {};
  for (const find::Place& p : places) {
    const find::Found& f = p.found;
    const std::string name = EscapeName(Name(p));
    const std::string lines = std::to_string(f.first_line) + "-" + std::to_string(f.last_line);
    Row r{std::string(c.file) + name + c.off + c.separator + ":" + c.off + c.line + lines + c.off,
          Side(f),
          f.letters,
          f.words,
          Number("%.1f", f.score),
          Number("%.2g", p.expect),
          unicode::Columns(name) + 1 + lines.size()};
    widths[0] = std::max(widths[0], r.where_width);
    widths[1] = std::max(widths[1], r.side.size());
    widths[2] = std::max(widths[2], unicode::Columns(r.letters));
    widths[3] = std::max(widths[3], unicode::Columns(r.words));
    widths[4] = std::max(widths[4], r.score.size());
    rows.push_back(std::move(r));
  }
  auto pad = [](std::string s, std::size_t width, std::size_t to) {
    return s + std::string(to > width ? to - width : 0, ' ');
  };
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    out += pad(r.where, r.where_width, widths[0]) + "  " + pad(r.side, r.side.size(), widths[1]) +
           "  " + c.letter + r.letters + c.off + pad("", unicode::Columns(r.letters), widths[2]) +
           "  " + pad(r.words, unicode::Columns(r.words), widths[3]) + "  " +
           std::string(widths[4] - r.score.size(), ' ') + r.score + "  " + r.expect + "\n";
    if (show) out += ShownLines(places[i], c, color);
  }
  return out;
}

std::string JsonLines(const std::vector<find::Place>& places, bool show) {
  std::string out;
  for (const find::Place& p : places) {
    const find::Found& f = p.found;
    out += "{\"file\":" + JsonString(Name(p));
    // Inside a file (a book's document, a zip's member): the file and the
    // part apart too, which the name joined with ':' cannot tell from a
    // file named so.
    if (!p.part.empty())
      out += ",\"path\":" + JsonString(p.file) + ",\"part\":" + JsonString(p.part);
    out += ",\"from\":" + std::to_string(f.first_line) + ",\"to\":" + std::to_string(f.last_line) +
           ",\"side\":\"" + Side(f) + "\",\"letters\":" + JsonString(f.letters) +
           ",\"words\":" + JsonString(f.words) + ",\"score\":" + Number("%.3f", f.score) +
           ",\"expect\":" + Number("%.3g", p.expect);
    if (show) {
      out += ",\"lines\":[";
      for (std::size_t i = 0; i < p.lines.size(); ++i)
        out += (i ? "," : "") + JsonString(p.lines[i]);
      out += "]";
    }
    out += "}\n";
  }
  return out;
}

// The files of the places, each once, in the order of its best place:
// escaped as a row's first column is, as JSON lines, or as they are, each
// ended by a NUL.
std::string Files(const std::vector<find::Place>& places, const FindArgs& f, bool color) {
  const Colors c = ColorsFor(color && !f.null);
  std::set<std::string_view> named;
  std::string out;
  for (const find::Place& p : places) {
    if (!named.insert(p.file).second) continue;
    if (f.null)
      out += p.file + '\0';
    else if (f.format == FindArgs::Format::Json)
      out += "{\"file\":" + JsonString(p.file) + "}\n";
    else
      out += std::string(c.file) + EscapeName(p.file) + c.off + "\n";
  }
  return out;
}

bool ColorOn(FindArgs::Color color, bool terminal) {
  if (color == FindArgs::Color::Always) return true;
  if (color == FindArgs::Color::Never) return false;
  const char* no_color = std::getenv("NO_COLOR");
  return terminal && !(no_color && *no_color);
}

std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int RunFind(const Args& args) {
  const FindArgs& f = args.find;
  std::vector<std::unique_ptr<find::MappedLanguage>> models;
  find::SearchOptions options;
  for (const char* name : {"ru", "en"}) {
    if (!f.language.empty() && f.language != name) continue;
    std::string error;
    auto model = find::MappedLanguage::Load(name, error);
    if (!model) {
      Say("bukvoplet-cli: " + error + "\n");
      return 2;
    }
    options.languages.push_back(&model->language());
    models.push_back(std::move(model));
  }
  options.read = find::ReadingFor(options.languages);
  options.read.encoding = f.encoding;
  options.top = f.top;
  options.max_expect = f.max_expect;
  options.jobs = f.jobs;
  options.keep_lines = f.show;
  options.walk = f.walk;

  const bool out_terminal = isatty(STDOUT_FILENO) == 1;
  const bool err_terminal = isatty(STDERR_FILENO) == 1;
  const auto start = std::chrono::steady_clock::now();
  Report report(err_terminal, f.no_messages);
  const find::SearchResult result = find::Search(f.paths, options, &report);
  report.Clear();
  const bool color = ColorOn(f.color, out_terminal);
  const bool json = f.format == FindArgs::Format::Json;
  if (f.print == FindArgs::Print::Nothing) {
    // The exit status alone tells.
  } else if (f.print == FindArgs::Print::Files)
    WriteAll(Files(result.places, f, color), 2);
  else if (json)
    WriteAll(JsonLines(result.places, f.show), 2);
  else if (out_terminal || color)
    WriteAll(Table(result.places, f.show, color), 2);
  else
    WriteAll(Tsv(result.places, f.show), 2);

  // On a terminal, what was done.
  if (err_terminal && f.print != FindArgs::Print::Nothing) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Say("bukvoplet-cli: find: " + Count(result.searched, "file", "files") + " searched (" +
        Count(result.lines, "line", "lines") + "), " + std::to_string(result.binary) +
        " binary passed over, " + std::to_string(result.failed) + " failed; " +
        Count(result.places.size(), "place", "places") + " listed, in " + Number("%.2f", seconds) +
        " s\n");
  }
  // As grep: 2 on any trouble, else 0 when something was listed, 1 when not;
  // quiet, 0 whenever something was listed.
  if (f.print == FindArgs::Print::Nothing && !result.places.empty()) return 0;
  if (result.failed != 0) return 2;
  return result.places.empty() ? 1 : 0;
}

}  // namespace bukvoplet::cli
