// SPDX-License-Identifier: MIT
// bukvoplet-cli find: hidden acrostics in files and whole folders. The
// search is the searcher's (bukvoplet/searcher.h); here are only its
// options, its progress and its output.
#include "find.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bukvoplet/searcher.h"
#include "io.h"
#include "output.h"

namespace bukvoplet::cli {

namespace {

using find::Direction;

// Tells what cannot be read as it comes, and on a terminal the progress.
class Report final : public find::SearchObserver {
 public:
  Report() : terminal_(isatty(STDERR_FILENO) == 1) {}

  void File(const find::FileReport& report) override {
    if (report.kind != find::FileReport::Kind::Failed) return;
    Clear();
    Say("bukvoplet-cli: " + report.path + ": " + report.error + "\n");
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
  bool shown_ = false;
};

std::string Rows(const std::vector<find::Place>& places) {
  std::string out;
  char number[32];
  for (const find::Place& p : places) {
    const find::Found& f = p.found;
    out += EscapeName(p.part.empty() ? p.file : p.file + ":" + p.part);
    out += '\t' + std::to_string(f.first_line) + '\t' + std::to_string(f.last_line) + '\t';
    out += f.direction == Direction::First ? "first" : "last";
    out += '\t' + f.letters + '\t' + f.words + '\t';
    std::snprintf(number, sizeof number, "%.1f", f.score);
    out += number;
    std::snprintf(number, sizeof number, "%.2g", p.expect);
    out += '\t';
    out += number;
    out += '\n';
  }
  return out;
}

}  // namespace

int RunFind(const Args& args) {
  std::vector<std::unique_ptr<find::MappedLanguage>> models;
  find::SearchOptions options;
  for (const char* name : {"ru", "en"}) {
    if (!args.language.empty() && args.language != name) continue;
    std::string error;
    auto model = find::MappedLanguage::Load(name, error);
    if (!model) {
      Say("bukvoplet-cli: " + error + "\n");
      return 2;
    }
    options.languages.push_back(&model->language());
    models.push_back(std::move(model));
  }
  // Windows-1251 and KOI8-R are told apart by the Russian letter model.
  for (const auto& m : models)
    if (m->language().Name() == "ru") {
      const find::Language* ru = &m->language();
      options.read.likelihood = [ru](std::string_view utf8) {
        return find::TextLikelihood(*ru, utf8);
      };
    }
  options.read.encoding = args.find_encoding;
  options.top = args.top;
  options.max_expect = args.max_expect;
  options.jobs = args.jobs;

  Report report;
  const find::SearchResult result = find::Search(args.paths, options, &report);
  report.Clear();
  WriteAll(Rows(result.places));
  // As grep: 2 on any trouble, else 0 when something was listed, 1 when not.
  if (result.failed != 0) return 2;
  return result.places.empty() ? 1 : 0;
}

}  // namespace bukvoplet::cli
