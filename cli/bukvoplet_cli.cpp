// SPDX-License-Identifier: MIT
// bukvoplet-cli: the word-initial views of a text, as a streaming filter.
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "blank_store.h"
#include "bukvoplet/acrostic.h"
#include "bukvoplet/acrostic_check.h"
#include "bukvoplet/text.h"
#include "find_mode.h"
#include "io.h"
#include "options.h"

namespace {

using bukvoplet::cli::Args;
using bukvoplet::cli::Input;
using bukvoplet::cli::kChunk;
using bukvoplet::cli::Say;
using bukvoplet::cli::WriteAll;

void WarnPassedOver(const std::string& name, std::int64_t offset) {
  Say("bukvoplet-cli: " + name + ": warning: invalid UTF-8 at byte " + std::to_string(offset) +
      ", passed over; if the text is Windows-1251, try --encoding=cp1251\n");
}

// The acrostic mode: the chosen letter of each line, run together, or
// compared with a word.
int RunAcrostic(const Args& args) {
  Input input(args.file);
  const std::string& name = input.name();
  const bukvoplet::cli::AcrosticArgs& a = args.acrostic;
  bukvoplet::LineLetters reader(args.encoding, a.pick == bukvoplet::LinePick::Nth ? a.nth : 0);
  reader.SkipByteOrderMark();
  std::optional<bukvoplet::AcrosticCheck> check;
  if (a.check) check.emplace(a.word, args.encoding, a.fold);
  std::string out;
  bool wrote = false;
  const bukvoplet::LineLetters::Sink sink = [&](const bukvoplet::LineLetter& l) {
    // As read: a Latin look-alike in a Cyrillic word («Pека») is the
    // Cyrillic letter, as the poet wrote it before OCR or a keyboard mixed
    // the scripts up.
    const std::string_view letter = bukvoplet::PickedLetter(l, a.pick, bukvoplet::LetterForm::Read);
    if (letter.empty()) return;  // a line with fewer than N letters
    if (check)
      check->Add(l.line, letter);
    else
      out += letter;
  };
  bool warned = false;
  input.ReadAll([&](std::string_view chunk) {
    reader.Feed(chunk, sink);
    if (!warned && reader.FirstInvalidOffset() >= 0) {
      warned = true;
      WarnPassedOver(name, reader.FirstInvalidOffset());
    }
    if (out.size() >= kChunk) {
      WriteAll(out);
      wrote = true;
      out.clear();
    }
  });
  reader.Finish(sink);
  if (!warned && reader.FirstInvalidOffset() >= 0)
    WarnPassedOver(name, reader.FirstInvalidOffset());
  if (check) {
    const bukvoplet::CheckResult result = check->Finish();
    WriteAll(bukvoplet::DescribeCheck(result));
    return result.match ? 0 : 1;
  }
  if ((wrote || !out.empty()) && isatty(STDOUT_FILENO)) out.push_back('\n');
  WriteAll(out);
  return 0;
}

int Run(const Args& args) {
  Input input(args.file);
  const std::string& name = input.name();

  // A long run of blanks behind a word waits in a temporary file, beyond
  // its first few MiB, until what follows shows whether it is trailing.
  bukvoplet::cli::TemporaryBlankStore store;
  // A byte-order mark opening the input is its signature, not text, in
  // either encoding.
  bukvoplet::Stream stream(
      args.operation,
      {.encoding = args.encoding, .unify_line_breaks = !args.raw, .skip_byte_order_mark = true});
  std::string out;
  out.reserve(2 * kChunk);
  bool wrote = false;
  // A long run of blanks behind a word is written as it is placed, not
  // gathered whole.
  stream.SetOutputLimit(kChunk, [&wrote](std::string& o) {
    WriteAll(o);
    wrote = true;
    o.clear();
  });
  stream.SetBlankStore(bukvoplet::cli::kBlanksInMemory, &store);
  bool warned = false;
  const auto warn_once = [&] {
    if (warned || stream.FirstInvalidOffset() < 0) return;
    warned = true;
    Say("bukvoplet-cli: " + name + ": warning: invalid UTF-8 at byte " +
        std::to_string(stream.FirstInvalidOffset()) +
        ", kept as it is; if the text is Windows-1251, try --encoding=cp1251\n");
  };
  input.ReadAll([&](std::string_view chunk) {
    stream.Feed(chunk, out);
    warn_once();
    if (out.size() >= kChunk) {
      WriteAll(out);
      wrote = true;
      out.clear();
    }
  });
  stream.Finish(out);
  warn_once();
  // On a terminal, end with a line break so that the prompt starts afresh.
  if ((wrote || !out.empty()) && isatty(STDOUT_FILENO) && (out.empty() || out.back() != '\n'))
    out.push_back('\n');
  WriteAll(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> argv_list(argv + 1, argv + argc);
  const Args args = bukvoplet::cli::ParseArgs(argv_list);
  switch (args.action) {
    case Args::Action::Help:
      WriteAll(bukvoplet::cli::HelpText());
      return 0;
    case Args::Action::Version:
      WriteAll("bukvoplet-cli " BUKVOPLET_VERSION "\n");
      return 0;
    case Args::Action::Generate:
      WriteAll(bukvoplet::cli::Generate(args.generate, BUKVOPLET_VERSION));
      return 0;
    case Args::Action::UsageError:
      Say("bukvoplet-cli: " + args.error + "\nTry 'bukvoplet-cli --help'.\n");
      return 2;
    case Args::Action::Run:
      break;
  }
  switch (args.mode) {
    case Args::Mode::Find:
      return bukvoplet::cli::RunFind(args);
    case Args::Mode::Acrostic:
      return RunAcrostic(args);
    case Args::Mode::View:
      break;
  }
  return Run(args);
}
