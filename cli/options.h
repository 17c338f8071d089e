// SPDX-License-Identifier: MIT
// The modes and options of bukvoplet-cli, each defined once, here: the
// parser (args.cpp), --help, the manual page and the bash completion
// (help.cpp) are all made from this table.
#ifndef BUKVOPLET_CLI_OPTIONS_H
#define BUKVOPLET_CLI_OPTIONS_H

#include <span>
#include <string>
#include <string_view>

#include "args.h"

namespace bukvoplet::cli {

// The modes an option applies to, as bits.
enum ModeBit : unsigned {
  kMask = 1,
  kInitials = 2,
  kCapitals = 4,
  kAcrostic = 8,
  kFind = 16,
  kViews = kMask | kInitials | kCapitals,
  kReading = kViews | kAcrostic,  // the modes that read one text
  kEveryMode = kReading | kFind,
  kNoMode = 32,  // acts without a mode: --help, --version
};

struct ModeSpec {
  const char* name;
  ModeBit bit;
  const char* operands;  // what follows it: "[FILE]"
  const char* summary;   // one line, for the list of modes
};

struct OptionSpec {
  const char* name;     // without its dashes: "encoding" is --encoding
  char short_name;      // 'j' is -j; 0 for none
  const char* value;    // the value's name ("N", "WORD"); null for a switch
  const char* choices;  // the values it takes, space-separated; null when free
  bool file_value;      // the value is a file name (for completion)
  unsigned modes;       // ModeBit: the modes it applies to
  const char* help;     // what it does, one paragraph
  // Takes the option into `args`: an empty string, or what is wrong with
  // `value` (empty for a switch).
  std::string (*take)(Args& args, std::string_view value);
};

std::span<const ModeSpec> Modes();
std::span<const OptionSpec> Options();

// The mode named `name`, or null.
const ModeSpec* FindMode(std::string_view name);

// --help, and what --generate makes: the manual page ("man") and the bash
// completion ("complete-bash"); empty for another kind.
std::string HelpText();
std::string Generate(std::string_view kind, std::string_view version);

}  // namespace bukvoplet::cli

#endif  // BUKVOPLET_CLI_OPTIONS_H
