// SPDX-License-Identifier: MIT
// bukvoplet-cli as a user runs it: arguments, streams, messages, exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "output.h"
#include "subprocess.h"

namespace {

using testing_support::Options;
using testing_support::Result;

const std::string kCli = BUKVOPLET_CLI;

Result Cli(std::vector<std::string> args, const Options& options = {}) {
  args.insert(args.begin(), kCli);
  return testing_support::Run(args, options);
}

Options Input(std::string text) {
  Options o;
  o.input = std::move(text);
  return o;
}

// A file in the test's own temporary folder.
std::string TempFile(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + "bukvoplet_cli_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  int exit_code;
  std::string err_part;  // must appear in standard error; empty: nothing there
};

class Runs : public ::testing::TestWithParam<Case> {};

TEST_P(Runs, AsExpected) {
  const Case& c = GetParam();
  const Result r = Cli(c.args, Input(c.input));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, c.out);
  if (c.err_part.empty())
    EXPECT_EQ(r.err, "");
  else
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
}

const std::string kVerse =
    "Кружит над водою рябин хоровод\n"
    "Роняет осень свой багрец\n"
    "Туман седой, по низинам плывёт\n"
    "Ещё нескоро песне конец\n";

INSTANTIATE_TEST_SUITE_P(
    Cli, Runs,
    ::testing::Values(
        Case{"capitals", {"capitals"}, kVerse, "КРТЕ", 0, ""},
        Case{"initials", {"initials"}, kVerse, "КнврхРосбТспнпЕнпк", 0, ""},
        Case{"mask", {"mask"}, "Мама мыла\nРаму\n", "М*** м***\nР***", 0, ""},
        // Every kind of line break is one, written as LF.
        Case{"line_breaks", {"mask"}, "ab\r\ncd\ref\ngh", "a*\nc*\ne*\ng*", 0, ""},
        Case{"line_breaks_initials", {"initials"}, "Ab\rCd\n\nEf\r\n", "ACE", 0, ""},
        // --raw takes them as they come: a lone CR or LF stays.
        Case{"raw", {"initials", "--raw"}, "A\rB\nC\r\nD", "A\rB\nCD", 0, ""},
        Case{"raw_mask", {"--raw", "mask"}, "ab\r\ncd\r", "a*\r\nc*", 0, ""},
        Case{"stdin_dash", {"capitals", "-"}, "Раз Два", "РД", 0, ""},
        Case{"cp1251",
             {"capitals", "--encoding=cp1251"},
             "\xcc\xe0\xec\xe0 \xd0\xe0\xec\xf3",
             "\xcc\xd0",
             0,
             ""},
        Case{"cp1251_space_form",
             {"mask", "--encoding", "cp1251"},
             "\xa8\xe6 \x98\xff",
             "\xa8* \x98*",
             0,
             ""},
        // A byte-order mark opening the input is its encoding's signature,
        // not the start of the first word.
        Case{"bom_capitals", {"capitals"}, "\xEF\xBB\xBF" + kVerse, "КРТЕ", 0, ""},
        Case{"bom_initials", {"initials"}, "\xEF\xBB\xBFРека\nУносит", "РУ", 0, ""},
        Case{"bom_mask", {"mask"}, "\xEF\xBB\xBFМама мыла\nРаму\n", "М*** м***\nР***", 0, ""},
        Case{"bom_raw", {"mask", "--raw"}, "\xEF\xBB\xBFМама\r\nРаму", "М***\r\nР***", 0, ""},
        Case{"bom_acrostic", {"acrostic"}, "\xEF\xBB\xBF\"Река\nУносит", "РУ", 0, ""},
        // So too in Windows-1251, where it would read «п»ї»: «Мама Раму».
        Case{"bom_cp1251_capitals",
             {"capitals", "--encoding=cp1251"},
             "\xEF\xBB\xBF\xcc\xe0\xec\xe0 \xd0\xe0\xec\xf3",
             "\xcc\xd0",
             0,
             ""},
        Case{"bom_cp1251_mask",
             {"mask", "--encoding=cp1251"},
             "\xEF\xBB\xBF\xcc\xe0\xec\xe0",
             "\xcc***",
             0,
             ""},
        Case{"bom_cp1251_acrostic",
             {"acrostic", "--encoding=cp1251"},
             "\xEF\xBB\xBF\xcc\xe0\xec\xe0\n\xd0\xe0\xec\xf3",
             "\xcc\xd0",
             0,
             ""},
        Case{"empty", {"mask"}, "", "", 0, ""},
        Case{"blanks_only", {"initials"}, " \t\r\n ", "", 0, ""},
        // Bytes that are not UTF-8 are kept, with one warning naming the
        // first of them.
        Case{"invalid_utf8",
             {"initials"},
             "ab \xff\xfe z\xc3",
             "a\xffz",
             0,
             "bukvoplet-cli: standard input: warning: invalid UTF-8 at byte 3"},
        Case{"invalid_hint", {"mask"}, "\xcc\xe0\xec\xe0", "\xcc***", 0, "--encoding=cp1251"},
        // Usage errors.
        Case{"no_mode", {}, "", "", 2, "missing MODE"},
        Case{"bad_mode", {"acrostics"}, "", "", 2, "unknown mode 'acrostics'"},
        Case{"bad_option", {"mask", "--fast"}, "", "", 2, "unknown option '--fast'"},
        Case{"bad_encoding", {"mask", "--encoding=koi8-r"}, "", "", 2, "unknown encoding"},
        Case{"encoding_without_value", {"mask", "--encoding"}, "", "", 2, "needs a value"},
        Case{"two_files", {"mask", "a", "b"}, "", "", 2, "too many operands"},
        Case{"empty_file_name", {"mask", ""}, "", "", 2, "FILE is empty"},
        Case{"usage_shown", {"nope"}, "", "", 2, "\nTry 'bukvoplet-cli --help'.\n"},
        Case{"missing_file",
             {"mask", "/nonexistent/verse.txt"},
             "",
             "",
             1,
             "bukvoplet-cli: /nonexistent/verse.txt: No such file or directory\n"},
        Case{"directory", {"mask", "/"}, "", "", 1, "bukvoplet-cli: /: Is a directory\n"}),
    [](const auto& info) { return info.param.name; });

TEST(Cli, ReadsAFileAndOptionsEndAtDoubleDash) {
  const std::string path = TempFile("verse.txt", kVerse);
  Result r = Cli({"capitals", path});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "КРТЕ");

  const std::string dashed = TempFile("-dash.txt", "Дефис впереди");
  r = Cli({"capitals", "--", dashed});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Д");
}

TEST(Cli, HelpAndVersionGoToStandardOutput) {
  Result r = Cli({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("usage: bukvoplet-cli mask|initials|capitals [OPTION]... [FILE]\n", 0), 0u)
      << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Cli({"-h"}).out, r.out);
  EXPECT_EQ(Cli({"find", "--help"}).out, r.out);
  r = Cli({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "bukvoplet-cli 0.1.0\n");
}

// A usage error is one line, then where to look.
TEST(Cli, UsageErrorsAreOneLine) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "missing MODE (mask, initials, capitals, acrostic or find)"},
      {{"fnd"}, "unknown mode 'fnd' (use mask, initials, capitals, acrostic or find)"},
      {{"mask", "--bogus"}, "unknown option '--bogus'"},
      {{"mask", "-x"}, "unknown option '-x'"},
      {{"mask", "--raw=yes"}, "option '--raw' takes no value"},
      {{"find", "--top"}, "option '--top' needs a value"},
      {{"find", "-j"}, "option '-j' needs a value"},
      {{"find", "-lj"}, "option '-j' needs a value"},
      {{"find", "-lx"}, "unknown option '-x'"},
      {{"find", "-l", "--show"}, "give only one of '--files-with-matches' and '--show'"},
      {{"find", "-Z"}, "option '--null' goes with '--files-with-matches'"},
      {{"find", "-lZ", "--format=json"}, "give only one of '--null' and '--format=json'"},
      {{"find", "-l-q"}, "unknown option '-l-q'"},
      {{"find", "-l\xC3\xA9"}, "unknown option '-l\xC3\xA9'"},
      {{"find", "--top=x"}, "option '--top' needs a whole number, not 'x'"},
      {{"find", "--jobs", "0"}, "option '--jobs' needs a whole number from 1 to 9999, not '0'"},
      {{"find", "--jobs=99999"},
       "option '--jobs' needs a whole number from 1 to 9999, not '99999'"},
      {{"find", "--top=-1"}, "option '--top' needs a whole number, not '-1'"},
      {{"find", "--raw"},
       "option '--raw' is not for the find mode (it is for mask, initials "
       "and capitals)"},
      {{"capitals", "--top=3"}, "option '--top' is not for the capitals mode (it is for find)"},
      {{"mask", "--encoding=koi8-r"}, "unknown encoding 'koi8-r' (use utf-8 or cp1251)"},
      {{"find", "--encoding=latin1"},
       "unknown encoding 'latin1' (use utf-8, cp1251, koi8-r, utf-16le or utf-16be)"},
      {{"find", "--color=yes"}, "option '--color' takes auto, always or never, not 'yes'"},
      {{"find", "--format=csv"}, "option '--format' takes tsv or json, not 'csv'"},
      {{"--generate=zsh"}, "option '--generate' takes man or complete-bash, not 'zsh'"},
  };
  for (const auto& [args, message] : cases) {
    const Result r = Cli(args);
    EXPECT_EQ(r.exit_code, 2) << message;
    EXPECT_EQ(r.err, "bukvoplet-cli: " + message + "\nTry 'bukvoplet-cli --help'.\n");
    EXPECT_EQ(r.out, "");
  }
}

// Every option with a value takes it both ways, --opt=VALUE and --opt
// VALUE (and -j N as -jN), with the same effect.
TEST(Cli, EveryValueBothWays) {
  const std::string poem = "Ехал грека через реку\nВидит грека в реке рак\nАх, какая же тоска!\n";
  struct Case {
    std::vector<std::string> joined, apart;
    std::string out;
  };
  const Case cases[] = {
      {{"acrostic", "--letter=2"}, {"acrostic", "--letter", "2"}, "хих"},
      {{"acrostic", "--check=ЕВА"}, {"acrostic", "--check", "ЕВА"}, ""},
      {{"acrostic", "--check=ЕВЫ"},
       {"acrostic", "--check", "ЕВЫ"},
       "line 3: found А, wanted Ы\nfound 3 letters, wanted 3: 1 different\n"},
      {{"initials", "--encoding=utf-8"}, {"initials", "--encoding", "utf-8"}, "ЕгчрВгвррАкжт"},
  };
  for (const Case& c : cases) {
    const Result joined = Cli(c.joined, Input(poem));
    const Result apart = Cli(c.apart, Input(poem));
    EXPECT_EQ(joined.out, c.out) << c.joined[1] << joined.err;
    EXPECT_EQ(apart.out, c.out) << c.apart[1] << apart.err;
  }
  // find's, on a poem of Poe's: the same rows each way.
  const std::string poe =
      "Elizabeth it is in vain you say\n\"Love not\" — thou sayest it in so sweet a way:\n"
      "In vain those words from thee or L.E.L.\nZantippe's talents had enforced so well:\n"
      "Ah! if that language from thy heart arise,\nBreath it less gently forth — and veil "
      "thine eyes.\nEndymion, recollect, when Luna tried\nTo cure his love — was cured of all "
      "beside —\nHis follie — pride — and passion — for he died.\n";
  const std::vector<std::vector<std::string>> ways = {
      {"find", "--top=1", "--lang=en", "--max-expect=inf", "--jobs=2", "--format=json",
       "--color=never", "--encoding=utf-8"},
      {"find", "--top", "1", "--lang", "en", "--max-expect", "inf", "-j", "2", "--format", "json",
       "--color", "never", "--encoding", "utf-8"},
      {"find", "--top", "1", "--lang", "en", "--max-expect", "inf", "-j2", "--format", "json",
       "--color", "never", "--encoding", "utf-8"},
  };
  std::string first;
  for (const auto& args : ways) {
    const Result r = Cli(args, Input(poe));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"file\":\"-\",\"from\":1,\"to\":9,\"side\":\"first\","
                          "\"letters\":\"ELIZABETH\",",
                          0),
              0u)
        << r.out;
    if (first.empty()) first = r.out;
    EXPECT_EQ(r.out, first);
  }
}

TEST(Cli, UnreadableFileIsAnError) {
  const std::string path = TempFile("secret.txt", "тайна");
  chmod(path.c_str(), 0);
  Options o;
  o.as_nobody = true;  // root would read it anyway
  const Result r = Cli({"mask", path}, o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "bukvoplet-cli: " + path + ": Permission denied\n");
}

// A file's name in a message is escaped as find writes names: a line feed
// in it makes no message of its own, and its bytes that are not UTF-8 show.
TEST(Cli, NamesInMessagesAreEscaped) {
  const std::string dir = ::testing::TempDir();
  const std::string odd = TempFile("odd\tname\xff.txt", "ab \xff");
  const std::string odd_shown = dir + "bukvoplet_cli_odd\\tname\\xff.txt";
  for (const char* mode : {"mask", "acrostic"}) {
    SCOPED_TRACE(mode);
    Result r = Cli({mode, dir + "gone\nbukvoplet-cli: forged\xff"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "bukvoplet-cli: " + dir +
                         "gone\\nbukvoplet-cli: forged\\xff: No such file or directory\n");
    r = Cli({mode, odd});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err.rfind("bukvoplet-cli: " + odd_shown + ": warning: invalid UTF-8 at byte 3,", 0),
              0u)
        << r.err;
  }
}

TEST(Cli, EveryCodePageByteSurvivesWhereTheRulesKeepIt) {
  // Each byte as the initial of a word of its own, behind a space: kept,
  // and the 'z' behind it masked; behind a separator the 'z' is an initial.
  std::string input = "A", expected = "A";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    input += std::string(" ") + c + "z";
    const bool separator = c == ' ' || c == '\r' || c == '\n';
    expected += std::string(" ") + c + (separator ? "z" : "*");
  }
  input += " Z";
  expected += " Z";
  const Result r = Cli({"mask", "--encoding=cp1251", "--raw"}, Input(input));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}

TEST(Cli, FullDiskIsAnErrorNeverSuccess) {
  Options o = Input(kVerse);
  o.stdout_path = "/dev/full";
  const Result r = Cli({"mask"}, o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "bukvoplet-cli: standard output: No space left on device\n");
}

TEST(Cli, ClosedPipeEndsQuietly) {
  // Like `yes | bukvoplet-cli mask | head -c 10`: the reader leaves early.
  const std::string script = "yes 'Раз два три' | head -c 50000000 | '" + kCli +
                             "' mask | head -c 10; echo \" ${PIPESTATUS[2]}\"";
  const Result r = testing_support::Run({"/bin/bash", "-c", script});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // The filter dies of SIGPIPE (141 in the shell) or exits 1 on EPIPE.
  EXPECT_TRUE(r.out == "Р** д**  141\n" || r.out == "Р** д**  1\n") << r.out;
}

TEST(Cli, TerminalGetsAFinalNewlineAndPipesDoNot) {
  Options o = Input("Раз Два");
  o.stdout_tty = true;
  EXPECT_EQ(Cli({"capitals"}, o).out, "РД\n");
  EXPECT_EQ(Cli({"capitals"}, Input("Раз Два")).out, "РД");
  o.input = "  ";
  EXPECT_EQ(Cli({"capitals"}, o).out, "");  // nothing written, nothing added
}

TEST(Cli, LargeStreamRunsInBoundedMemory) {
  // Verse through a pipe, only the amount of output kept: 512 MiB take no
  // more memory than 4 MiB do. Measured against that small run rather
  // than a fixed figure, since the sanitizers' runtime alone takes 20 MiB.
  std::string block;
  while (block.size() < (1 << 20)) block += kVerse;
  const auto peak_kib = [&](int mib) {
    const int blocks = mib * (1 << 20) / static_cast<int>(block.size());
    int sent = 0;
    Options o;
    o.keep_out = false;
    o.produce = [&] { return sent++ < blocks ? block : std::string(); };
    const Result r = Cli({"capitals"}, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out_bytes, static_cast<std::uint64_t>(blocks) * (block.size() / kVerse.size()) *
                               std::string("КРТЕ").size());
    return r.max_rss_kib;
  };
  const long small = peak_kib(4);
  const long large = peak_kib(512);
  EXPECT_LT(large - small, 8 * 1024) << "peak RSS in KiB: " << small << " and " << large;
}

// Mixed blanks between two words, random so that no stretch repeats: a
// run that must be held whole until its end shows whether it is trailing.
std::string RandomBlanks(std::mt19937& rng, std::size_t n) {
  static const char kBlanks[] = {' ', '\t', '\x0b', '\x0c', '\x01'};
  std::string s(n, ' ');
  for (char& c : s) c = kBlanks[rng() % 5];
  return s;
}

// Behind 64 MiB of such blanks the views take no more memory than behind
// 1 MiB, as the run waits in a temporary file. (The text is made as it is
// sent: what the test holds when it starts the program counts in the
// program's peak until it has started.)
TEST(Cli, ALongRunOfBlanksTakesBoundedMemory) {
#ifdef BUKVOPLET_TSAN
  // Its shadow of what the program touches adds some 22 MiB to the peak
  // behind 64 MiB, and no more behind 128 MiB: past the bound, yet bounded.
  GTEST_SKIP() << "under ThreadSanitizer";
#endif
  for (const std::string end : {"Cd", ""}) {
    const auto peak_kib = [&](std::size_t mib) {
      std::mt19937 rng(24);
      std::size_t sent = 0;
      Options o;
      o.keep_out = false;
      o.produce = [&]() -> std::string {
        if (sent == 0 || sent == mib + 1) return sent++ == 0 ? "Ab" : end;
        if (sent++ > mib + 1) return "";
        return RandomBlanks(rng, std::size_t{1} << 20);
      };
      const Result r = Cli({"mask"}, o);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // Placed, every blank gives a byte (itself, or the asterisk that
      // masks it); trailing, they are trimmed.
      EXPECT_EQ(r.out_bytes, end.empty() ? 2 : 4 + (mib << 20)) << mib << " MiB";
      return r.max_rss_kib;
    };
    const long small = peak_kib(1);
    const long large = peak_kib(64);
    EXPECT_LT(large - small, 16 * 1024) << "peak RSS in KiB: " << small << " and " << large;
  }
}

// Such a run, longer than is held in memory, comes back as it went: each
// word of blanks masked after its first character, or trimmed when it is
// trailing. Where no temporary file can be made, it is held in memory,
// with a warning.
TEST(Cli, ALongRunOfBlanksComesBackFromDisk) {
  std::mt19937 rng(20);
  const std::string run = RandomBlanks(rng, std::size_t{12} << 20);
  for (const bool on_disk : {true, false}) {
    for (const std::string end : {"Cd", ""}) {
      SCOPED_TRACE(std::string(on_disk ? "on disk, " : "in memory, ") +
                   (end.empty() ? "trailing" : "placed"));
      const std::string text = "Ab" + run + end;
      // The mask, the literal way.
      std::string mask;
      for (std::size_t i = 0; i < text.size(); ++i)
        mask += text[i] == ' ' || i == 0 || text[i - 1] == ' ' ? text[i] : '*';
      if (end.empty()) mask.resize(2);
      const Result r = testing_support::Run(
          {"/usr/bin/env", on_disk ? "TMPDIR=" + ::testing::TempDir() : "TMPDIR=/nonexistent", kCli,
           "mask"},
          Input(text));
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(r.out == mask) << r.out.size() << " bytes of " << mask.size();
      if (on_disk)
        EXPECT_EQ(r.err, "");
      else
        EXPECT_NE(r.err.find("bukvoplet-cli: warning: a long run of blanks is held in memory, "
                             "as a temporary file in /nonexistent could not take it"),
                  std::string::npos)
            << r.err;
    }
  }
}

TEST(Cli, EachFileIsClosedOnce) {
  // strace shows every close; a second close of the input fails with EBADF.
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace";
  const std::string file = TempFile("closed-once.txt", "Раз два\n");
  const std::string trace = ::testing::TempDir() + "bukvoplet_cli_closes";
  for (const char* mode : {"mask", "acrostic"}) {
    // (A sanitizer's leak check cannot run under strace: it is let off.)
    const Result r =
        testing_support::Run({"/usr/bin/strace", "-f", "-e", "trace=close", "-o", trace,
                              "/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", kCli, mode, file});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::ifstream in(trace);
    const std::string closes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(closes.find("close("), std::string::npos) << closes;
    EXPECT_EQ(closes.find("EBADF"), std::string::npos) << mode << ":\n" << closes;
  }
}

TEST(Cli, FileNamesEscapedForOneField) {
  const std::pair<std::string, std::string> cases[] = {
      {"poems/Державин.txt", "poems/Державин.txt"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"back\\slash", "back\\\\slash"},
      {"bell\x07"
       "del\x7f",
       "bell\\x07del\\x7f"},
      {"cp1251 \xc4\xe0", "cp1251 \\xc4\\xe0"},       // not UTF-8
      {"cut \xd0", "cut \\xd0"},                      // a sequence cut short
      {"long \xc0\xaf", "long \\xc0\\xaf"},           // an overlong slash
      {"half \xed\xa0\x80", "half \\xed\\xa0\\x80"},  // a surrogate
      {"nel \xc2\x85", "nel \\xc2\\x85"},             // a control of the second range
      {"nbsp\xc2\xa0ok", "nbsp\xc2\xa0ok"},
  };
  for (const auto& [name, escaped] : cases) EXPECT_EQ(bukvoplet::cli::EscapeName(name), escaped);
}

}  // namespace
