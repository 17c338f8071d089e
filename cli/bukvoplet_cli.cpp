// SPDX-License-Identifier: MIT
// bukvoplet-cli: the word-initial views of a text, as a streaming filter.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "blank_store.h"
#include "bukvoplet/acrostic.h"
#include "bukvoplet/acrostic_check.h"
#include "bukvoplet/cp1251.h"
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

// The encoding a text read from inside a file (compressed, a book) is read
// in: the one asked for, or, where none is, told as find tells it.
std::optional<bukvoplet::input::Encoding> InsideEncoding(const Args& args) {
  if (args.encoding == bukvoplet::Encoding::Cp1251) return bukvoplet::input::Encoding::Cp1251;
  return std::nullopt;
}

// Writes a mode's result in the encoding asked for. Text read from inside a
// file comes in UTF-8, and goes out in Windows-1251 when that is asked
// for; a character that has no byte there ends the program.
class Result {
 public:
  Result(const std::string& name, bukvoplet::Encoding encoding)
      : name_(name), encoding_(encoding) {}
  // Once the input tells what it holds: the encoding the mode reads it in,
  // the one asked for of a plain text, UTF-8 of the text from inside a file,
  // whose result is then written in the encoding asked for.
  bukvoplet::Encoding Reading(Input::Holds holds) {
    if (holds == Input::Holds::Bytes) return encoding_;
    to_cp1251_ = encoding_ == bukvoplet::Encoding::Cp1251;
    return bukvoplet::Encoding::Utf8;
  }

  // Writes `out` and empties it once it holds a chunk's worth; whether it did.
  bool WriteIfFull(std::string& out) {
    if (out.size() < kChunk) return false;
    Write(out);
    out.clear();
    return true;
  }

  // The pieces end between characters: the text from inside a file is
  // valid UTF-8, and the modes give it on a character at a time.
  void Write(std::string_view text) {
    if (!to_cp1251_) return WriteAll(text);
    const std::optional<std::string> bytes = bukvoplet::Utf8ToCp1251(text);
    if (!bytes) {
      Say("bukvoplet-cli: " + name_ +
          ": the result holds a character that Windows-1251 has no byte for; try "
          "--encoding=utf-8\n");
      std::exit(1);
    }
    WriteAll(*bytes);
  }

 private:
  const std::string& name_;
  const bukvoplet::Encoding encoding_;
  bool to_cp1251_ = false;
};

// Says that what is inside the input could not all be read (a file cut
// short, after the part that was); the exit status.
int Failed(const std::string& name, const std::string& error) {
  if (error.empty()) return 0;
  Say("bukvoplet-cli: " + name + ": " + error + "\n");
  return 1;
}

// The acrostic mode: the chosen letter of each line, run together, or
// compared with a word.
int RunAcrostic(const Args& args) {
  Input input(args.file);
  const std::string& name = input.name();
  const bukvoplet::cli::AcrosticArgs& a = args.acrostic;
  std::optional<bukvoplet::LineLetters> reader;
  std::optional<bukvoplet::AcrosticCheck> check;
  Result result(name, args.encoding);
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
  const auto begin = [&](Input::Holds holds) {
    const bukvoplet::Encoding encoding = result.Reading(holds);
    // The word is in the encoding asked for, the letters now in this one.
    const std::string word = encoding != args.encoding ? bukvoplet::Cp1251ToUtf8(a.word) : a.word;
    reader.emplace(encoding, bukvoplet::NthOf(a.pick, a.nth));
    reader->SkipByteOrderMark();
    if (a.check) check.emplace(word, encoding, a.fold);
  };
  bool warned = false;
  const std::string failed = input.ReadAll(
      begin,
      [&](std::string_view chunk) {
        reader->Feed(chunk, sink);
        if (!warned && reader->FirstInvalidOffset() >= 0) {
          warned = true;
          WarnPassedOver(name, reader->FirstInvalidOffset());
        }
        wrote |= result.WriteIfFull(out);
      },
      InsideEncoding(args));
  reader->Finish(sink);
  if (!warned && reader->FirstInvalidOffset() >= 0)
    WarnPassedOver(name, reader->FirstInvalidOffset());
  if (check) {
    const bukvoplet::CheckResult checked = check->Finish();
    result.Write(bukvoplet::DescribeCheck(checked));
    const int failure = Failed(name, failed);
    return failure != 0 || !checked.match ? 1 : 0;
  }
  if ((wrote || !out.empty()) && isatty(STDOUT_FILENO)) out.push_back('\n');
  result.Write(out);
  return Failed(name, failed);
}

int Run(const Args& args) {
  Input input(args.file);
  const std::string& name = input.name();

  // A long run of blanks behind a word waits in a temporary file, beyond
  // its first few MiB, until what follows shows whether it is trailing.
  bukvoplet::cli::TemporaryBlankStore store;
  std::optional<bukvoplet::Stream> stream;
  Result result(name, args.encoding);
  std::string out;
  out.reserve(2 * kChunk);
  bool wrote = false;
  const auto begin = [&](Input::Holds holds) {
    const bukvoplet::Encoding encoding = result.Reading(holds);
    // A byte-order mark opening the input is its signature, not text, in
    // either encoding.
    stream.emplace(args.operation, bukvoplet::StreamOptions{.encoding = encoding,
                                                            .unify_line_breaks = !args.raw,
                                                            .skip_byte_order_mark = true});
    // A long run of blanks behind a word is written as it is placed, not
    // gathered whole.
    stream->SetOutputLimit(kChunk, [&](std::string& o) {
      result.Write(o);
      wrote = true;
      o.clear();
    });
    stream->SetBlankStore(bukvoplet::cli::kBlanksInMemory, &store);
  };
  bool warned = false;
  const auto warn_once = [&] {
    if (warned || stream->FirstInvalidOffset() < 0) return;
    warned = true;
    Say("bukvoplet-cli: " + name + ": warning: invalid UTF-8 at byte " +
        std::to_string(stream->FirstInvalidOffset()) +
        ", kept as it is; if the text is Windows-1251, try --encoding=cp1251\n");
  };
  const std::string failed = input.ReadAll(
      begin,
      [&](std::string_view chunk) {
        stream->Feed(chunk, out);
        warn_once();
        wrote |= result.WriteIfFull(out);
      },
      InsideEncoding(args));
  stream->Finish(out);
  warn_once();
  // On a terminal, end with a line break so that the prompt starts afresh.
  if ((wrote || !out.empty()) && isatty(STDOUT_FILENO) && (out.empty() || out.back() != '\n'))
    out.push_back('\n');
  result.Write(out);
  return Failed(name, failed);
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
