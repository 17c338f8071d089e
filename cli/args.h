// SPDX-License-Identifier: MIT
// Command-line arguments of bukvoplet-cli, as the table of options
// (options.h) reads them.
#ifndef BUKVOPLET_CLI_ARGS_H
#define BUKVOPLET_CLI_ARGS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/acrostic.h"
#include "bukvoplet/read.h"
#include "bukvoplet/text.h"
#include "bukvoplet/walk.h"

namespace bukvoplet::cli {

// The options of the acrostic mode.
struct AcrosticArgs {
  LinePick pick = LinePick::First;
  std::size_t nth = 0;  // for LinePick::Nth
  bool check = false;   // compare the letters with `word`
  std::string word;
  bool fold = false;
};

// The options of the find mode: hidden acrostics in files and folders.
struct FindArgs {
  std::string language;                     // "ru", "en", or empty for both
  std::size_t top = 50;                     // places shown; 0 for all
  bool top_given = false;                   // --top was given
  double max_expect = 0.05;                 // places with a larger expect are not shown
  unsigned jobs = 0;                        // files searched at once; 0: one per core
  std::optional<input::Encoding> encoding;  // forced; else told file by file
  enum class Color { Auto, Always, Never } color = Color::Auto;
  enum class Format { Tsv, Json } format = Format::Tsv;
  bool show = false;  // each place's lines under it
  // What is printed: the places, only the names of their files (grep -l),
  // or nothing, the exit status alone telling (grep -q).
  enum class Print { Places, Files, Nothing } print = Print::Places;
  input::WalkFilter walk;          // --include, --exclude, --exclude-dir
  bool no_messages = false;        // files that cannot be read are not named (grep -s)
  bool null = false;               // the files' names as they are, each ended by a NUL (grep -Z)
  std::vector<std::string> paths;  // files and folders; "-" is standard input
};

struct Args {
  enum class Action { Run, Help, Version, Generate, UsageError } action = Action::UsageError;
  enum class Mode { View, Acrostic, Find } mode = Mode::View;
  Operation operation = Operation::MaskWordTails;  // of Mode::View
  AcrosticArgs acrostic;
  FindArgs find;
  Encoding encoding = Encoding::Utf8;
  bool raw = false;
  std::string file = "-";  // "-" is standard input
  std::string generate;    // for Generate: "man" or "complete-bash"
  std::string error;       // what is wrong, for UsageError
};

// Reads the arguments that follow the program's name.
Args ParseArgs(const std::vector<std::string_view>& argv);

}  // namespace bukvoplet::cli

#endif
