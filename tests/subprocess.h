// SPDX-License-Identifier: MIT
// Runs a program with the given standard input and collects what it writes.
#ifndef BUKVOPLET_TESTS_SUBPROCESS_H
#define BUKVOPLET_TESTS_SUBPROCESS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct Result {
  int exit_code = -1;  // when it exited
  int signal = 0;      // when a signal ended it
  std::string out, err;
  std::uint64_t out_bytes = 0;  // all of standard output, also when not kept
  long max_rss_kib = 0;
};

struct Options {
  // Standard input: given whole, or produced piece by piece (an empty piece
  // ends it).
  std::string input;
  std::function<std::string()> produce;
  // Where standard output goes instead of a pipe (such as "/dev/full").
  std::string stdout_path;
  // Standard output, or standard error, on a pseudo-terminal.
  bool stdout_tty = false;
  bool stderr_tty = false;
  bool keep_out = true;
  // When run by root, run the program as user nobody, so that file
  // permissions apply to it.
  bool as_nobody = false;
};

Result Run(const std::vector<std::string>& argv, const Options& options = {});

}  // namespace testing_support

#endif
