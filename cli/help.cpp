// SPDX-License-Identifier: MIT
// --help, the manual page and the bash completion, made from the table of
// modes and options.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "blank_store.h"
#include "bukvoplet/unicode.h"
#include "options.h"

namespace bukvoplet::cli {

namespace {

const char kAbout[] =
    "Shows the word initials of a text, or the letters read down its lines, and finds hidden "
    "acrostics. mask, initials, capitals and acrostic read FILE, or standard input when FILE is "
    "absent or '-', and write the result to standard output. A plain text is taken byte for "
    "byte; a compressed file, a zip, a book, a web page or a UTF-16 text is read as find reads "
    "it, its "
    "texts one after another. Leading and trailing blanks are "
    "ignored, and nothing is added to the result (no final newline) unless standard output is "
    "a terminal.";

const char* const kFindAbout[] = {
    "find reads every FILE, and every file in each DIR and below it (not links or pipes there, "
    "as grep -r does); standard input when no FILE is given, or '-'. Each file is read as it "
    "is: in UTF-8, Windows-1251 or KOI8-R, told file by file, or in UTF-16 with its "
    "byte-order mark; compressed with gzip, bzip2 or xz; an EPUB or FictionBook book; a web "
    "page, as a browser shows its text. Binary "
    "files are passed over.",
    "It writes the best places first, one a line, tab-separated: the file (\\\\, \\t, \\n, \\r "
    "and \\xHH escaped; a book's document after a ':'), the first line, the last line, 'first' "
    "or 'last', the letters as written, the words recognised in them, the score, and the "
    "expect: how many places as good chance alone would give in all the lines searched. On a "
    "terminal the columns are aligned, and standard error shows the progress and a summary.",
};

const char kExitStatus[] =
    "0 done (with --check: the letters match), 1 a file could not be read or written (with "
    "--check: or the letters do not match), 2 bad usage. find, as grep: 0 a place was "
    "listed, 1 none was, 2 something could not be read, or the output written (even if places "
    "were listed), or bad usage.";

// `text` in lines of at most `width` columns, each after `indent`; the
// first line goes after `first` instead when it is given.
std::string Wrap(std::string_view text, std::size_t indent, std::size_t width,
                 std::string first = {}) {
  std::string out, line = first.empty() ? std::string(indent, ' ') : first;
  std::size_t used = unicode::Columns(line);
  bool empty = true;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, space - at);
    at = space + 1;
    if (word.empty()) continue;
    if (!empty && used + 1 + unicode::Columns(word) > width) {
      out += line + "\n";
      line = std::string(indent, ' ');
      used = indent;
      empty = true;
    }
    if (!empty) {
      line += ' ';
      ++used;
    }
    line += word;
    used += unicode::Columns(word);
    empty = false;
  }
  return out + line + "\n";
}

std::string OptionName(const OptionSpec& o) {
  std::string s;
  if (o.short_name) s = std::string("-") + o.short_name + ", ";
  s += std::string("--") + o.name;
  if (o.value) s += std::string("=") + o.value;
  return s;
}

std::string ModeList(unsigned modes) {
  std::vector<std::string> names;
  for (const ModeSpec& m : Modes())
    if (modes & m.bit) names.push_back(m.name);
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

// The options in groups of the same modes, in the order of the table.
std::vector<std::pair<unsigned, std::vector<const OptionSpec*>>> Groups() {
  std::vector<std::pair<unsigned, std::vector<const OptionSpec*>>> groups;
  for (const OptionSpec& o : Options()) {
    auto g =
        std::find_if(groups.begin(), groups.end(), [&](auto& x) { return x.first == o.modes; });
    if (g == groups.end()) {
      groups.push_back({o.modes, {}});
      g = groups.end() - 1;
    }
    g->second.push_back(&o);
  }
  return groups;
}

std::string GroupTitle(unsigned modes) {
  return modes == kNoMode ? "Other options" : "Options of " + ModeList(modes);
}

// The forms of the command: modes side by side that take the same options
// and operands share one.
std::vector<std::pair<std::string, std::string>> Forms() {
  auto options_of = [](const ModeSpec& m) {
    std::vector<const OptionSpec*> out;
    for (const OptionSpec& o : Options())
      if (o.modes & m.bit) out.push_back(&o);
    return out;
  };
  std::vector<std::pair<std::string, std::string>> forms;  // modes, operands
  const ModeSpec* previous = nullptr;
  for (const ModeSpec& m : Modes()) {
    if (previous && std::string_view(previous->operands) == m.operands &&
        options_of(*previous) == options_of(m))
      forms.back().first += std::string("|") + m.name;
    else
      forms.push_back({m.name, m.operands});
    previous = &m;
  }
  return forms;
}

std::string Roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

const char kExamples[] = R"(Mask every word's tail, so that the initials stand out where they are:
.PP
.nf
.RS
$ printf 'Мороз и солнце, день чудесный' | bukvoplet\-cli mask
М**** и с****** д*** ч*******
.RE
.fi
.PP
The capital initials alone: for a verse, the first letters of its lines:
.PP
.nf
.RS
$ bukvoplet\-cli capitals verse.txt
КРТЕ
.RE
.fi
.PP
The first letter of each line of a poem; then the same letters checked
against a guess, which prints each line where they differ:
.PP
.nf
.RS
$ bukvoplet\-cli acrostic reka.txt
РУИНАЧТИ
$ bukvoplet\-cli acrostic \-\-check=РУКНАЧТЫ reka.txt
line 3: found И, wanted К
line 8: found И, wanted Ы
found 8 letters, wanted 8: 2 different
.RE
.fi
.PP
Hidden acrostics in a folder of books, each place shown with its lines:
.PP
.nf
.RS
$ bukvoplet\-cli find \-\-show \-\-lang=ru library/
.RE
.fi
.PP
The initials of all words of an old text in Windows\-1251, written in
Windows\-1251 too:
.PP
.nf
.RS
$ bukvoplet\-cli initials \-\-encoding=cp1251 old.txt > initials.txt
.RE
.fi
)";

std::string ManPage(std::string_view version) {
  std::string out;
  out += ".\\\" Made by 'bukvoplet-cli --generate=man' from its table of options.\n";
  out += ".TH BUKVOPLET\\-CLI 1 \"\" \"bukvoplet\\-cli " + Roff(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\nbukvoplet\\-cli \\- word initials, masked word tails and acrostics of a text\n";
  out += ".SH SYNOPSIS\n";
  for (const auto& [modes, operands] : Forms())
    out += "\\fBbukvoplet\\-cli\\fR " + Roff(modes) + " [\\fIOPTION\\fR]... " + Roff(operands) +
           "\n.br\n";
  out += ".SH DESCRIPTION\n" + Roff(kAbout) + "\n";
  for (const char* p : kFindAbout) out += ".PP\n" + Roff(p) + "\n";
  out += ".SH MODES\n";
  for (const ModeSpec& m : Modes())
    out += ".TP\n.B " + Roff(m.name) + "\n" + Roff(m.summary) + "\n";
  out += ".SH OPTIONS\n";
  for (const auto& [modes, options] : Groups()) {
    out += ".SS \"" + Roff(GroupTitle(modes)) + "\"\n";
    for (const OptionSpec* o : options) {
      out += ".TP\n";
      std::string name;
      if (o->short_name) name = std::string("\\fB\\-") + o->short_name + "\\fR, ";
      name += std::string("\\fB\\-\\-") + Roff(o->name) + "\\fR";
      if (o->value) name += std::string("=\\fI") + Roff(o->value) + "\\fR";
      out += name + "\n" + Roff(o->help) + "\n";
    }
  }
  out += ".SH \"EXIT STATUS\"\n" + Roff(kExitStatus) + "\n";
  out +=
      ".SH ENVIRONMENT\n.TP\n.B NO_COLOR\nwhen set and not empty, find colours nothing unless "
      "told \\-\\-color=always\n.TP\n.B BUKVOPLET_DATA_DIR\nthe folder of find's language "
      "models, ru.bin and en.bin\n.TP\n.B TMPDIR\nwhere mask, initials and capitals keep a long "
      "run of blanks, past its first " +
      std::to_string(kBlanksInMemory >> 20) +
      " MiB, until they know whether it is trailing (by default /tmp)\n";
  out += ".SH EXAMPLES\n";
  out += kExamples;
  out += ".SH \"SEE ALSO\"\n.BR bukvoplet (1),\n.BR grep (1)\n";
  return out;
}

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::string Completion() {
  std::vector<std::string> modes;
  for (const ModeSpec& m : Modes()) modes.push_back(m.name);
  std::sort(modes.begin(), modes.end());

  // The options each mode takes, as they are offered ("--top=").
  auto offered = [](const OptionSpec& o) {
    return std::string("--") + o.name + (o.value ? "=" : "");
  };
  std::map<std::string, std::vector<std::string>> by_mode;  // mode -> options
  std::set<std::string> every, valued;
  for (const OptionSpec& o : Options()) {
    every.insert(offered(o));
    if (o.value) {
      valued.insert(std::string("--") + o.name);
      if (o.short_name) valued.insert(std::string("-") + o.short_name);
    }
    for (const ModeSpec& m : Modes())
      if ((o.modes & m.bit) || o.modes == kNoMode) by_mode[m.name].push_back(offered(o));
  }
  std::string mode_cases;
  for (const ModeSpec& m : Modes())
    mode_cases +=
        "        " + std::string(m.name) + ") options=\"" + Join(by_mode[m.name]) + "\" ;;\n";

  // The values: for each option, by mode when they differ from mode to mode.
  std::string value_cases;
  for (const OptionSpec& o : Options()) {
    if (!o.value || (!o.choices && !o.file_value)) continue;
    std::vector<std::string> patterns;
    for (const ModeSpec& m : Modes())
      if (o.modes & m.bit) patterns.push_back(std::string(m.name) + ":--" + o.name);
    if (o.modes == kNoMode) patterns.push_back(std::string("*:--") + o.name);
    std::string pattern;
    for (const std::string& p : patterns) pattern += (pattern.empty() ? "" : "|") + p;
    value_cases += "            " + pattern + ") " +
                   (o.choices ? std::string("choices=\"") + o.choices + "\"" : "files=1") + " ;;\n";
  }
  // Without a mode yet, every value any mode takes.
  std::map<std::string, std::set<std::string>> any;
  for (const OptionSpec& o : Options()) {
    if (!o.choices || o.modes == kNoMode) continue;
    std::string c = o.choices;
    for (std::size_t at = 0; at < c.size();) {
      const std::size_t end = std::min(c.find(' ', at), c.size());
      any[o.name].insert(c.substr(at, end - at));
      at = end + 1;
    }
  }
  for (const auto& [name, values] : any)
    value_cases += "            *:--" + name + ") choices=\"" +
                   Join(std::vector<std::string>(values.begin(), values.end())) + "\" ;;\n";

  std::string out = R"(# bash completion for bukvoplet-cli -*- shell-script -*-
# Made by 'bukvoplet-cli --generate=complete-bash' from its table of options;
# do not edit.

_bukvoplet_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local modes=")" +
                    Join(modes) + R"("
    local valued=")" +
                    Join(std::vector<std::string>(valued.begin(), valued.end())) + R"("

    # The mode, if given yet: options and their separate values skipped.
    local i word mode="" ended=""
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -n $ended || $word != -* || $word == - ]]; then
            mode=$word
            break
        elif [[ $word == -- ]]; then
            ended=1
        elif [[ " $valued " == *" $word "* ]]; then
            ((i++))
        fi
    done

    # The value of an option that takes one, as --opt=VALUE or --opt VALUE.
    if [[ " $valued " == *" $prev "* ]]; then
        local choices="" files=""
        case ${mode:-?}:$prev in
)" + value_cases + R"(        esac
        if [[ -n $choices ]]; then
            COMPREPLY=($(compgen -W "$choices" -- "$cur"))
        elif [[ -n $files ]]; then
            _filedir
        fi
        return
    fi
    $split && return

    local options
    case $mode in
)" + mode_cases + R"(        *) options=")" +
                    Join(std::vector<std::string>(every.begin(), every.end())) +
                    R"(" ;;
    esac
    if [[ -z $ended && $cur == -* && $cur != - ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    elif [[ -z $mode ]]; then
        COMPREPLY=($(compgen -W "$modes" -- "$cur"))
    else
        _filedir
    fi
} &&
    complete -F _bukvoplet_cli bukvoplet-cli

# ex: filetype=sh
)";
  return out;
}

}  // namespace

std::string HelpText() {
  std::string out;
  bool first = true;
  for (const auto& [modes, operands] : Forms()) {
    out += (first ? "usage: " : "       ") + std::string("bukvoplet-cli ") + modes +
           " [OPTION]... " + operands + "\n";
    first = false;
  }
  out += "\n" + Wrap(kAbout, 0, 79) + "\nModes:\n";
  for (const ModeSpec& m : Modes()) {
    std::string head = "  " + std::string(m.name);
    head.resize(13, ' ');
    out += Wrap(m.summary, 13, 79, head);
  }
  for (const auto& [modes, options] : Groups()) {
    out += "\n" + GroupTitle(modes) + ":\n";
    for (const OptionSpec* o : options) {
      std::string head = "  " + OptionName(*o);
      if (unicode::Columns(head) + 2 > 22) {
        out += head + "\n";
        head.clear();
      }
      if (!head.empty()) head.resize(22, ' ');
      out += Wrap(o->help, 22, 79, head);
    }
  }
  out += "\n";
  for (const char* p : kFindAbout) out += Wrap(p, 0, 79) + "\n";
  out += Wrap(std::string("Exit status: ") + kExitStatus, 0, 79);
  return out;
}

std::string Generate(std::string_view kind, std::string_view version) {
  if (kind == "man") return ManPage(version);
  if (kind == "complete-bash") return Completion();
  return {};
}

}  // namespace bukvoplet::cli
