// SPDX-License-Identifier: MIT
// The command-line tool's argument reading on arbitrary argument lists
// (NUL-separated in the input): no crash, and a run always names a mode and
// a file (or, to find, some paths, none empty) and comes only from
// arguments that allow it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "args.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> owned;
  for (std::size_t at = 0; at <= all.size();) {
    const std::size_t end = std::min(all.find('\0', at), all.size());
    owned.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  const std::vector<std::string_view> argv(owned.begin(), owned.end());
  const auto args = bukvoplet::cli::ParseArgs(argv);
  using Action = bukvoplet::cli::Args::Action;
  if (args.action == Action::UsageError && args.error.empty()) std::abort();
  if (args.action == Action::Run) {
    if (args.file.empty()) std::abort();
    if (args.mode == bukvoplet::cli::Args::Mode::Find) {
      if (args.find.paths.empty()) std::abort();
      for (const std::string& p : args.find.paths)
        if (p.empty()) std::abort();
    }
    bool has_mode = false;
    for (std::string_view a : argv)
      has_mode |=
          a == "mask" || a == "initials" || a == "capitals" || a == "acrostic" || a == "find";
    if (!has_mode) std::abort();
  }
  return 0;
}
