// SPDX-License-Identifier: MIT
// The table of modes and options, and the parser made from it.
#include "args.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "bukvoplet/acrostic.h"
#include "options.h"

namespace bukvoplet::cli {

namespace {

// A whole number from `least` to `most`. One too large for any count is
// read as the largest, not as garbage: `--top=99999999999` asks for all.
std::optional<std::size_t> Number(std::string_view v, std::size_t least,
                                  std::size_t most = SIZE_MAX) {
  if (v.empty()) return std::nullopt;
  std::size_t n = 0;
  for (const char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::size_t>(c - '0');
    n = n > (SIZE_MAX - digit) / 10 ? SIZE_MAX : n * 10 + digit;
  }
  if (n < least || n > most) return std::nullopt;
  return n;
}

std::string TakeViewEncoding(Args& a, std::string_view v) {
  if (v == "utf-8" || v == "utf8" || v == "UTF-8") {
    a.encoding = Encoding::Utf8;
    return {};
  }
  if (v == "cp1251" || v == "windows-1251" || v == "CP1251") {
    a.encoding = Encoding::Cp1251;
    return {};
  }
  return "unknown encoding '" + std::string(v) + "' (use utf-8 or cp1251)";
}

std::string TakeFindEncoding(Args& a, std::string_view v) {
  a.find.encoding = input::ParseEncoding(v);
  if (!a.find.encoding)
    return "unknown encoding '" + std::string(v) +
           "' (use utf-8, cp1251, koi8-r, utf-16le or utf-16be)";
  return {};
}

std::string TakeRaw(Args& a, std::string_view) {
  a.raw = true;
  return {};
}

// Which letter of each line acrostic takes: one way only (the same one
// given twice takes its last value, as every option does).
std::string TakePick(Args& a, LinePick pick) {
  if (a.acrostic.pick != LinePick::First && a.acrostic.pick != pick)
    return "give only one of '--last', '--letter' and '--diagonal'";
  a.acrostic.pick = pick;
  return {};
}

std::string TakeLast(Args& a, std::string_view) { return TakePick(a, LinePick::Last); }

std::string TakeDiagonal(Args& a, std::string_view) { return TakePick(a, LinePick::Diagonal); }

std::string TakeLetter(Args& a, std::string_view v) {
  const auto n = Number(v, 1);
  if (!n) return "option '--letter' needs a whole number from 1, not '" + std::string(v) + "'";
  a.acrostic.nth = *n;
  return TakePick(a, LinePick::Nth);
}

std::string TakeCheck(Args& a, std::string_view v) {
  a.acrostic.check = true;
  a.acrostic.word = std::string(v);
  return {};
}

std::string TakeFold(Args& a, std::string_view) {
  a.acrostic.fold = true;
  return {};
}

std::string TakeLang(Args& a, std::string_view v) {
  if (v != "ru" && v != "en") return "unknown language '" + std::string(v) + "' (use ru or en)";
  a.find.language = std::string(v);
  return {};
}

std::string TakeTop(Args& a, std::string_view v) {
  const auto n = Number(v, 0);
  if (!n) return "option '--top' needs a whole number, not '" + std::string(v) + "'";
  // More places than a search could ever find is all of them, as 0 is.
  constexpr std::size_t kMoreThanAny = std::size_t{1} << 40;
  a.find.top = *n >= kMoreThanAny ? 0 : *n;
  a.find.top_given = true;
  return {};
}

std::string TakeMaxExpect(Args& a, std::string_view v) {
  const std::string s(v);
  char* end = nullptr;
  const double x = s.empty() ? -1.0 : std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || !(x >= 0))
    return "option '--max-expect' needs a number of 0 or more, or inf, not '" + s + "'";
  a.find.max_expect = x;
  return {};
}

std::string TakeJobs(Args& a, std::string_view v) {
  // More threads than this only crowd each other out.
  constexpr std::size_t kMostJobs = 9999;
  const auto n = Number(v, 1, kMostJobs);
  if (!n)
    return "option '--jobs' needs a whole number from 1 to " + std::to_string(kMostJobs) +
           ", not '" + std::string(v) + "'";
  a.find.jobs = static_cast<unsigned>(*n);
  return {};
}

std::string TakeColor(Args& a, std::string_view v) {
  if (v == "auto")
    a.find.color = FindArgs::Color::Auto;
  else if (v == "always")
    a.find.color = FindArgs::Color::Always;
  else if (v == "never")
    a.find.color = FindArgs::Color::Never;
  else
    return "option '--color' takes auto, always or never, not '" + std::string(v) + "'";
  return {};
}

std::string TakeFormat(Args& a, std::string_view v) {
  if (v == "tsv")
    a.find.format = FindArgs::Format::Tsv;
  else if (v == "json")
    a.find.format = FindArgs::Format::Json;
  else
    return "option '--format' takes tsv or json, not '" + std::string(v) + "'";
  return {};
}

std::string TakeShow(Args& a, std::string_view) {
  a.find.show = true;
  return {};
}

// As grep's -q, --quiet wins over -l whatever their order.
std::string TakeFilesWithMatches(Args& a, std::string_view) {
  if (a.find.print != FindArgs::Print::Nothing) a.find.print = FindArgs::Print::Files;
  return {};
}

std::string TakeQuiet(Args& a, std::string_view) {
  a.find.print = FindArgs::Print::Nothing;
  return {};
}

// Each of these may be given more than once, as grep's: every pattern counts.
std::string TakeInclude(Args& a, std::string_view v) {
  a.find.walk.files.push_back({std::string(v), true});
  return {};
}

std::string TakeExclude(Args& a, std::string_view v) {
  a.find.walk.files.push_back({std::string(v), false});
  return {};
}

std::string TakeExcludeDir(Args& a, std::string_view v) {
  a.find.walk.folders.emplace_back(v);
  return {};
}

std::string TakeNoMessages(Args& a, std::string_view) {
  a.find.no_messages = true;
  return {};
}

std::string TakeNull(Args& a, std::string_view) {
  a.find.null = true;
  return {};
}

std::string TakeHelp(Args& a, std::string_view) {
  a.action = Args::Action::Help;
  return {};
}

std::string TakeVersion(Args& a, std::string_view) {
  a.action = Args::Action::Version;
  return {};
}

std::string TakeGenerate(Args& a, std::string_view v) {
  if (v != "man" && v != "complete-bash")
    return "option '--generate' takes man or complete-bash, not '" + std::string(v) + "'";
  a.action = Args::Action::Generate;
  a.generate = std::string(v);
  return {};
}

const ModeSpec kModeTable[] = {
    {"mask", kMask, "[FILE]", "every character of a word but the first replaced by '*'"},
    {"initials", kInitials, "[FILE]", "the initials of all words run together"},
    {"capitals", kCapitals, "[FILE]",
     "only the capital initials: for a verse, the first letters of its lines"},
    {"acrostic", kAcrostic, "[FILE]",
     "the first letter of each line run together (or the last, the N-th, or down the "
     "diagonal); lines without a letter add nothing"},
    {"find", kFind, "[FILE|DIR]...",
     "hidden acrostics: runs of lines whose first or last letters spell words, in files and "
     "folders"},
};

const OptionSpec kOptionTable[] = {
    {"encoding", 0, "ENC", "utf-8 cp1251", false, kReading,
     "the encoding of the text and of the result: utf-8 (the default) or cp1251 "
     "(Windows-1251). The text inside a compressed file or a zip, and a web page, is read in "
     "cp1251 when that is given, else told as find tells it; a book is read as it says",
     TakeViewEncoding},
    {"raw", 0, nullptr, nullptr, false, kViews,
     "take CR and LF exactly as they come; by default every CR LF, CR or LF is one line "
     "break, written as LF",
     TakeRaw},
    {"last", 0, nullptr, nullptr, false, kAcrostic, "the last letter of each line instead",
     TakeLast},
    {"letter", 0, "N", nullptr, false, kAcrostic,
     "the N-th letter of each line instead; a line with fewer letters adds nothing", TakeLetter},
    {"diagonal", 0, nullptr, nullptr, false, kAcrostic,
     "the k-th letter of the k-th line that holds a letter instead, down the diagonal; a line "
     "with fewer letters adds nothing but counts",
     TakeDiagonal},
    {"check", 0, "WORD", nullptr, false, kAcrostic,
     "compare the letters with WORD's, case aside, and print each line that differs; exit 0 "
     "if they match and 1 if not. WORD is in the encoding --encoding names; its spaces and "
     "punctuation do not count",
     TakeCheck},
    {"fold", 0, nullptr, nullptr, false, kAcrostic,
     "with --check: read Ё as Е and Й as И, and the pre-reform І, Ѣ, Ѳ and Ѵ as И, Е, Ф and И",
     TakeFold},
    {"lang", 0, "LANG", "ru en", false, kFind,
     "the language to look for: ru or en (both by default)", TakeLang},
    {"top", 0, "N", nullptr, false, kFind, "show the best N places (50 by default; 0 shows all)",
     TakeTop},
    {"max-expect", 0, "X", nullptr, false, kFind,
     "show only places whose expect is at most X (0.05 by default; inf shows all)", TakeMaxExpect},
    {"encoding", 0, "ENC", "utf-8 cp1251 koi8-r utf-16le utf-16be", false, kFind,
     "read every file in ENC (utf-8, cp1251, koi8-r, utf-16le or utf-16be) instead of telling "
     "each file's encoding",
     TakeFindEncoding},
    {"jobs", 'j', "N", nullptr, false, kFind,
     "search N files at once (one for each core by default; fewer where the limit of open "
     "files allows fewer); the output is the same",
     TakeJobs},
    {"include", 0, "GLOB", nullptr, false, kFind,
     "read only the files whose name matches GLOB, a shell pattern (*, ?, [...]) held against "
     "the last part of the path; may be given more than once. As grep's, of --include and "
     "--exclude the last that matches a name decides",
     TakeInclude},
    {"exclude", 0, "GLOB", nullptr, false, kFind,
     "pass over the files whose name matches GLOB; may be given more than once", TakeExclude},
    {"exclude-dir", 0, "GLOB", nullptr, false, kFind,
     "do not enter the folders whose name matches GLOB; may be given more than once",
     TakeExcludeDir},
    {"format", 0, "FORMAT", "tsv json", false, kFind,
     "tsv (the default): one place a line, tab-separated, its columns aligned on a terminal; "
     "json: one JSON object a line",
     TakeFormat},
    {"color", 0, "WHEN", "auto always never", false, kFind,
     "colour the output: auto (the default: on a terminal, unless NO_COLOR is set), always or "
     "never",
     TakeColor},
    {"show", 0, nullptr, nullptr, false, kFind,
     "print each place's lines under it, the letter read from each line marked: in colour, "
     "or else in brackets",
     TakeShow},
    {"files-with-matches", 'l', nullptr, nullptr, false, kFind,
     "print only the name of each file that has a place listed, once, the file of the best "
     "place first, instead of the places: every such file, unless --top is given "
     "(--max-expect chooses the places; a place inside a book or a zip names the file; with "
     "--format=json, {\"file\":...} lines)",
     TakeFilesWithMatches},
    {"quiet", 'q', nullptr, nullptr, false, kFind,
     "print nothing on standard output; exit 0 if a place is listed, even when a file could "
     "not be read (it is still named on standard error), as grep -q does",
     TakeQuiet},
    {"no-messages", 's', nullptr, nullptr, false, kFind,
     "do not name the files and folders that cannot be read on standard error; the exit "
     "status still tells of them, as grep -s does",
     TakeNoMessages},
    {"null", 'Z', nullptr, nullptr, false, kFind,
     "with --files-with-matches: print each name as it is, not escaped, and end it with a NUL "
     "byte instead of a line feed, for xargs -0 and the like",
     TakeNull},
    {"help", 'h', nullptr, nullptr, false, kNoMode, "show this help and exit", TakeHelp},
    {"version", 0, nullptr, nullptr, false, kNoMode, "show the version and exit", TakeVersion},
    {"generate", 0, "KIND", "man complete-bash", false, kNoMode,
     "print the manual page (man) or the bash completion (complete-bash), made from the same "
     "table as this help, and exit",
     TakeGenerate},
};

// Every entry named `name` (an option may differ from mode to mode).
std::vector<const OptionSpec*> Named(std::string_view name, char short_name) {
  std::vector<const OptionSpec*> out;
  for (const OptionSpec& o : kOptionTable)
    if (short_name ? o.short_name == short_name : name == o.name) out.push_back(&o);
  return out;
}

std::string ModeNames(unsigned modes) {
  std::vector<std::string> names;
  for (const ModeSpec& m : kModeTable)
    if (modes & m.bit) names.push_back(m.name);
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

bool IsUtf8(std::string_view text) {
  LineLetters reader;
  const LineLetters::Sink none = [](const LineLetter&) {};
  reader.Feed(text, none);
  reader.Finish(none);
  return reader.FirstInvalidOffset() < 0;
}

Args Error(std::string message) {
  Args a;
  a.action = Args::Action::UsageError;
  a.error = std::move(message);
  return a;
}

// One option as given: which, and its value.
struct Given {
  std::vector<const OptionSpec*> specs;
  std::string shown;  // as the user wrote its name: "--top", "-j"
  std::optional<std::string_view> value;
};

}  // namespace

std::span<const ModeSpec> Modes() { return kModeTable; }
std::span<const OptionSpec> Options() { return kOptionTable; }

const ModeSpec* FindMode(std::string_view name) {
  for (const ModeSpec& m : kModeTable)
    if (name == m.name) return &m;
  return nullptr;
}

Args ParseArgs(const std::vector<std::string_view>& argv) {
  // First the options and the operands apart, each option with its value.
  std::vector<Given> given;
  std::vector<std::string_view> operands;
  bool ended = false;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    if (ended || arg == "-" || arg.substr(0, 1) != "-") {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      ended = true;
      continue;
    }
    // A value follows its option's name, after '=' (--top=5) or as the
    // next argument; short switches go together (-lq), and the last of
    // them may take the rest of the argument as its value (-j2, -lj2).
    const bool long_form = arg.substr(0, 2) == "--";
    for (std::size_t at = 1; long_form ? at == 1 : at < arg.size(); ++at) {
      Given g;
      std::optional<std::string_view> attached;
      if (long_form) {
        const std::size_t eq = arg.find('=');
        const std::string_view name =
            arg.substr(2, eq == std::string_view::npos ? arg.npos : eq - 2);
        if (eq != std::string_view::npos) attached = arg.substr(eq + 1);
        g.specs = Named(name, 0);
        g.shown = "--" + std::string(name);
      } else {
        g.specs = Named({}, arg[at]);
        // A dash or a byte of a character that is no switch: the whole
        // argument is named, not half a character or a "--".
        const unsigned char c = static_cast<unsigned char>(arg[at]);
        g.shown =
            c == '-' || c >= 0x7F || c < 0x20 ? std::string(arg) : "-" + std::string(1, arg[at]);
      }
      if (g.specs.empty()) return Error("unknown option '" + g.shown + "'");
      const bool takes_value = g.specs.front()->value != nullptr;
      if (takes_value && !long_form && at + 1 < arg.size()) {
        attached = arg.substr(at + 1);
        at = arg.size();
      }
      if (takes_value) {
        if (attached) {
          g.value = attached;
        } else {
          if (i + 1 == argv.size()) return Error("option '" + g.shown + "' needs a value");
          g.value = argv[++i];
        }
      } else if (attached) {
        return Error("option '" + g.shown + "' takes no value");
      }
      given.push_back(std::move(g));
    }
  }

  // The options that act without a mode, in the order given.
  Args a;
  for (const Given& g : given)
    if (g.specs.front()->modes == kNoMode) {
      if (std::string e = g.specs.front()->take(a, g.value.value_or("")); !e.empty())
        return Error(e);
      return a;
    }

  if (operands.empty()) return Error("missing MODE (mask, initials, capitals, acrostic or find)");
  const ModeSpec* mode = FindMode(operands.front());
  if (!mode)
    return Error("unknown mode '" + std::string(operands.front()) +
                 "' (use mask, initials, capitals, acrostic or find)");
  switch (mode->bit) {
    case kMask:
      a.operation = Operation::MaskWordTails;
      break;
    case kInitials:
      a.operation = Operation::ExtractInitials;
      break;
    case kCapitals:
      a.operation = Operation::ExtractCapitalInitials;
      break;
    case kAcrostic:
      a.mode = Args::Mode::Acrostic;
      break;
    default:
      a.mode = Args::Mode::Find;
  }

  for (const Given& g : given) {
    const OptionSpec* spec = nullptr;
    unsigned modes = 0;
    for (const OptionSpec* s : g.specs) {
      modes |= s->modes;
      if (s->modes & mode->bit) spec = s;
    }
    if (!spec)
      return Error("option '" + g.shown + "' is not for the " + mode->name + " mode (it is for " +
                   ModeNames(modes) + ")");
    if (std::string e = spec->take(a, g.value.value_or("")); !e.empty()) return Error(e);
  }

  operands.erase(operands.begin());
  for (const std::string_view o : operands)
    if (o.empty()) return Error("a FILE is empty; give a file name, or '-' for standard input");
  if (a.mode == Args::Mode::Find) {
    a.find.paths.assign(operands.begin(), operands.end());
    if (a.find.paths.empty()) a.find.paths.emplace_back("-");
    if (a.find.jobs == 0) a.find.jobs = std::max(1u, std::thread::hardware_concurrency());
    if (a.find.show && a.find.print == FindArgs::Print::Files)
      return Error("give only one of '--files-with-matches' and '--show'");
    if (a.find.null && a.find.print == FindArgs::Print::Places)
      return Error("option '--null' goes with '--files-with-matches'");
    if (a.find.null && a.find.print == FindArgs::Print::Files &&
        a.find.format == FindArgs::Format::Json)
      return Error("give only one of '--null' and '--format=json'");
    // As grep -l, every file: the best places are for a person to read;
    // quiet, one place tells.
    if (!a.find.top_given && a.find.print != FindArgs::Print::Places)
      a.find.top = a.find.print == FindArgs::Print::Files ? 0 : 1;
  } else {
    if (operands.size() > 1) return Error("too many operands; give at most one FILE");
    if (!operands.empty()) a.file = std::string(operands.front());
  }

  if (a.mode == Args::Mode::Acrostic) {
    if (a.acrostic.fold && !a.acrostic.check) return Error("option '--fold' goes with '--check'");
    // WORD is read in the text's encoding, as the letters it is held
    // against are.
    const std::string& word = a.acrostic.word;
    if (a.acrostic.check && a.encoding == Encoding::Utf8 && !IsUtf8(word))
      return Error("WORD is not valid UTF-8 (with --encoding=cp1251 it is read as Windows-1251)");
    if (a.acrostic.check && LettersOf(word, a.encoding).empty())
      return Error("WORD '" + word + "' has no letters");
  }
  a.action = Args::Action::Run;
  return a;
}

}  // namespace bukvoplet::cli
