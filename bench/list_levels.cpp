// SPDX-License-Identifier: MIT
// Lists the instruction-set levels built into the core, best first, one a
// line: the level's name as BUKVOPLET_KERNELS takes it, then "runs", or
// "lacks" and the instruction sets this processor does not have. For
// bench/levels-bench, which times the levels that run.
#include <cstdio>
#include <string>

#include "kernels.h"

int main() {
  for (const bukvoplet::detail::Kernels* level : bukvoplet::detail::AllLevels()) {
    const auto missing = bukvoplet::detail::MissingFeatures(*level);
    std::string line(level->name);
    line += missing.empty() ? " runs" : " lacks";
    for (const auto m : missing) {
      line += ' ';
      line += m;
    }
    std::puts(line.c_str());
  }
  return 0;
}
