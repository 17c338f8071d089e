// SPDX-License-Identifier: MIT
#include "args.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "bukvoplet/acrostic.h"

namespace bukvoplet::cli {

const char kUsage[] =
    "usage: bukvoplet-cli MODE [--encoding=utf-8|cp1251] [--raw] [FILE]\n"
    "       bukvoplet-cli acrostic [--last | --letter=N] [--check=WORD [--fold]]\n"
    "                              [--encoding=utf-8|cp1251] [FILE]\n"
    "       bukvoplet-cli find [--lang=ru|en] [--top=N] [--max-expect=X] [--jobs=N]\n"
    "                          [--encoding=ENC] FILE|DIR...\n"
    "MODE is mask, initials or capitals. Try 'bukvoplet-cli --help'.\n";

const char kHelp[] =
    "usage: bukvoplet-cli MODE [--encoding=utf-8|cp1251] [--raw] [FILE]\n"
    "       bukvoplet-cli acrostic [--last | --letter=N] [--check=WORD [--fold]]\n"
    "                              [--encoding=utf-8|cp1251] [FILE]\n"
    "\n"
    "Shows the word initials of a text, or the letters read down its lines.\n"
    "Reads FILE, or standard input when FILE is absent or '-', and writes the\n"
    "result to standard output.\n"
    "\n"
    "Modes:\n"
    "  mask       every character of a word but the first replaced by '*'\n"
    "  initials   the initials of all words run together\n"
    "  capitals   only the capital initials: the acrostic of a verse\n"
    "  acrostic   the first letter of each line run together; lines without a\n"
    "             letter add nothing\n"
    "  find       hidden acrostics in files and folders (below)\n"
    "\n"
    "Hidden acrostics:\n"
    "bukvoplet-cli find [--lang=ru|en] [--top=N] [--max-expect=X] [--jobs=N]\n"
    "                   [--encoding=ENC] FILE|DIR...\n"
    "  looks for hidden acrostics: runs of lines whose first or last letters\n"
    "  spell words. Reads every FILE, and every file in each DIR and below it\n"
    "  (not links or pipes there, as grep -r; standard input when no FILE is\n"
    "  given, or '-'): in UTF-8, Windows-1251 or KOI8-R, told file by file\n"
    "  (--encoding forces one: utf-8, cp1251, koi8-r, utf-16le, utf-16be),\n"
    "  compressed with gzip, bzip2 or xz, EPUB and FictionBook books; binary\n"
    "  files are passed over. Writes the best places first, one a line, in\n"
    "  UTF-8, tab-separated: file (\\\\, \\t, \\n, \\r and \\xHH escaped; a\n"
    "  book's document after a ':'), first line, last line, 'first' or\n"
    "  'last', the letters as written, the words recognised in them, the\n"
    "  score, and the expect: how many places as good chance alone would give\n"
    "  in all the lines searched. Only places whose expect is at most\n"
    "  --max-expect are shown (0.05 by default; inf shows all). --lang picks\n"
    "  the language (both by default), --top how many places to show (50 by\n"
    "  default, 0 for all), --jobs how many files to search at once (-j N;\n"
    "  one per core by default).\n"
    "\n"
    "Options:\n"
    "  --encoding=ENC  encoding of input and output: utf-8 (default) or cp1251\n"
    "  --raw           take CR and LF exactly as they come; by default every\n"
    "                  CR LF, CR or LF is one line break, written as LF\n"
    "  --last          acrostic: the last letter of each line instead\n"
    "  --letter=N      acrostic: the N-th letter of each line instead; a line\n"
    "                  with fewer letters adds nothing\n"
    "  --check=WORD    acrostic: compare the letters with WORD's, case aside,\n"
    "                  and print each line that differs; exit 0 if they match\n"
    "                  and 1 if not. WORD is in the encoding of the text\n"
    "  --fold          with --check: read Ё as Е and Й as И\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Leading and trailing blanks are ignored. Nothing is added to the result\n"
    "(no final newline) unless standard output is a terminal.\n"
    "Exit status: 0 done (with --check: the letters match), 1 a file could not\n"
    "be read or written (with --check: or the letters do not match), 2 bad\n"
    "usage. find, as grep: 0 a place was listed, 1 none was, 2 something could\n"
    "not be read (even if places were listed) or bad usage.\n";

namespace {

bool ParseEncoding(std::string_view v, Encoding& e) {
  if (v == "utf-8" || v == "utf8" || v == "UTF-8") {
    e = Encoding::Utf8;
    return true;
  }
  if (v == "cp1251" || v == "windows-1251" || v == "CP1251") {
    e = Encoding::Cp1251;
    return true;
  }
  return false;
}

// Reads the value of option `name` at argv[i]: "--name=VALUE" or "--name VALUE".
bool OptionValue(const std::vector<std::string_view>& argv, std::size_t& i, std::string_view name,
                 std::string_view& value, std::string& error) {
  const std::string_view arg = argv[i];
  if (arg.size() > name.size() && arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  if (i + 1 == argv.size()) {
    error = "option '" + std::string(name) + "' needs a value";
    return false;
  }
  value = argv[++i];
  return true;
}

bool IsOption(std::string_view arg, std::string_view name) {
  return arg.substr(0, name.size()) == name &&
         (arg.size() == name.size() || arg[name.size()] == '=');
}

bool IsUtf8(std::string_view text) {
  LineLetters reader;
  const LineLetters::Sink none = [](const LineLetter&) {};
  reader.Feed(text, none);
  reader.Finish(none);
  return reader.FirstInvalidOffset() < 0;
}

// Checks the acrostic mode's options. WORD is read in the text's encoding,
// as the letters it is held against are.
std::string CheckAcrostic(Args& a, const std::vector<std::string_view>& used, bool nth_asked) {
  if (a.mode != Args::Mode::Acrostic) {
    if (!used.empty())
      return "option '" + std::string(used.front()) + "' is only for the acrostic mode";
    return {};
  }
  if (a.raw) return "option '--raw' is not for the acrostic mode";
  if (nth_asked && a.acrostic.pick == LinePick::Last)
    return "give either '--last' or '--letter', not both";
  if (a.acrostic.fold && !a.acrostic.check) return "option '--fold' goes with '--check'";
  if (!a.acrostic.check) return {};
  const std::string& word = a.acrostic.word;
  if (a.encoding == Encoding::Utf8 && !IsUtf8(word))
    return "WORD is not valid UTF-8 (with --encoding=cp1251 it is read as Windows-1251)";
  if (LettersOf(word, a.encoding).empty()) return "WORD '" + word + "' has no letters";
  return {};
}

Args Error(std::string message) {
  Args a;
  a.action = Args::Action::UsageError;
  a.error = std::move(message);
  return a;
}

}  // namespace

Args ParseArgs(const std::vector<std::string_view>& argv) {
  Args a;
  std::vector<std::string_view> positional;
  std::vector<std::string_view> acrostic_options;  // given, for telling where they belong
  bool nth_asked = false;
  std::string find_option;  // an option only the find mode takes
  bool options_end = false;
  std::optional<std::string> encoding_given;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    if (options_end || arg == "-" || arg.substr(0, 1) != "-") {
      positional.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h") {
      a.action = Args::Action::Help;
      return a;
    } else if (arg == "--version") {
      a.action = Args::Action::Version;
      return a;
    } else if (arg == "--raw") {
      a.raw = true;
    } else if (arg == "--last") {
      a.acrostic.pick = LinePick::Last;
      acrostic_options.push_back(arg);
    } else if (IsOption(arg, "--letter")) {
      std::string_view value;
      std::string error;
      if (!OptionValue(argv, i, "--letter", value, error)) return Error(error);
      std::size_t n = 0;
      bool number = !value.empty() && value.size() <= 9;
      for (const char c : value) {
        number = number && c >= '0' && c <= '9';
        n = n * 10 + static_cast<std::size_t>(c - '0');
      }
      if (!number || n == 0)
        return Error("option '--letter' needs a whole number from 1, not '" + std::string(value) +
                     "'");
      if (nth_asked) return Error("option '--letter' given twice");
      nth_asked = true;
      if (a.acrostic.pick != LinePick::Last) a.acrostic.pick = LinePick::Nth;
      a.acrostic.nth = n;
      acrostic_options.push_back("--letter");
    } else if (IsOption(arg, "--check")) {
      std::string_view value;
      std::string error;
      if (!OptionValue(argv, i, "--check", value, error)) return Error(error);
      a.acrostic.check = true;
      a.acrostic.word = std::string(value);
      acrostic_options.push_back("--check");
    } else if (arg == "--fold") {
      a.acrostic.fold = true;
      acrostic_options.push_back(arg);
    } else if (arg == "--encoding" || arg.substr(0, 11) == "--encoding=") {
      std::string_view value;
      if (arg == "--encoding") {
        if (i + 1 == argv.size()) return Error("option '--encoding' needs a value");
        value = argv[++i];
      } else {
        value = arg.substr(11);
      }
      encoding_given = std::string(value);
    } else if (IsOption(arg, "--max-expect")) {
      std::string_view value;
      std::string error;
      if (!OptionValue(argv, i, "--max-expect", value, error)) return Error(error);
      const std::string v(value);
      char* end = nullptr;
      const double x = v.empty() ? -1.0 : std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(x >= 0))
        return Error("'--max-expect' needs a number of 0 or more, or inf, not '" + v + "'");
      a.max_expect = x;
      find_option = "--max-expect";
    } else if (IsOption(arg, "--jobs") || arg == "-j") {
      std::string_view value;
      std::string error;
      if (arg == "-j") {
        if (i + 1 == argv.size()) return Error("option '-j' needs a value");
        value = argv[++i];
      } else if (!OptionValue(argv, i, "--jobs", value, error)) {
        return Error(error);
      }
      unsigned n = 0;
      bool ok = !value.empty() && value.size() <= 4;
      for (const char c : value) {
        ok = ok && c >= '0' && c <= '9';
        n = n * 10 + static_cast<unsigned>(c - '0');
      }
      if (!ok || n == 0)
        return Error("'--jobs' needs a whole number from 1, not '" + std::string(value) + "'");
      a.jobs = n;
      find_option = "--jobs";
    } else if (arg.substr(0, 7) == "--lang=") {
      a.language = std::string(arg.substr(7));
      if (a.language != "ru" && a.language != "en")
        return Error("unknown language '" + a.language + "' (use ru or en)");
      find_option = std::string(arg);
    } else if (arg.substr(0, 6) == "--top=") {
      const std::string_view v = arg.substr(6);
      std::size_t n = 0;
      bool ok = !v.empty() && v.size() <= 9;
      for (char c : v) ok = ok && c >= '0' && c <= '9';
      if (!ok) return Error("'--top' needs a number, not '" + std::string(v) + "'");
      for (char c : v) n = n * 10 + static_cast<std::size_t>(c - '0');
      a.top = n;
      find_option = std::string(arg);
    } else {
      return Error("unknown option '" + std::string(arg) + "'");
    }
  }
  if (positional.empty()) return Error("missing MODE");
  const std::string_view mode = positional[0];
  if (mode == "find") {
    if (a.raw) return Error("option '--raw' does not apply to find");
    if (encoding_given) {
      a.find_encoding = input::ParseEncoding(*encoding_given);
      if (!a.find_encoding)
        return Error("unknown encoding '" + *encoding_given +
                     "' (use utf-8, cp1251, koi8-r, utf-16le or utf-16be)");
    }
    if (a.jobs == 0) a.jobs = std::max(1u, std::thread::hardware_concurrency());
    if (!acrostic_options.empty())
      return Error("option '" + std::string(acrostic_options.front()) +
                   "' is only for the acrostic mode");
    for (std::size_t i = 1; i < positional.size(); ++i) {
      if (positional[i].empty())
        return Error("a FILE is empty; give a file name, or '-' for standard input");
      a.paths.emplace_back(positional[i]);
    }
    if (a.paths.empty()) a.paths.emplace_back("-");
    a.mode = Args::Mode::Find;
    a.action = Args::Action::Run;
    return a;
  }
  if (!find_option.empty()) return Error("option '" + find_option + "' applies to find only");
  if (encoding_given && !ParseEncoding(*encoding_given, a.encoding))
    return Error("unknown encoding '" + *encoding_given + "' (use utf-8 or cp1251)");
  if (mode == "mask")
    a.operation = Operation::MaskWordTails;
  else if (mode == "initials")
    a.operation = Operation::ExtractInitials;
  else if (mode == "capitals")
    a.operation = Operation::ExtractCapitalInitials;
  else if (mode == "acrostic")
    a.mode = Args::Mode::Acrostic;
  else
    return Error("unknown mode '" + std::string(mode) +
                 "' (use mask, initials, capitals, acrostic or find)");
  if (std::string error = CheckAcrostic(a, acrostic_options, nth_asked); !error.empty())
    return Error(error);
  if (positional.size() > 2) return Error("too many arguments; give at most one FILE");
  if (positional.size() == 2) {
    if (positional[1].empty())
      return Error("FILE is empty; give a file name, or '-' for standard input");
    a.file = std::string(positional[1]);
  }
  a.action = Args::Action::Run;
  return a;
}

}  // namespace bukvoplet::cli
