// SPDX-License-Identifier: MIT
// Choosing the instruction-set level of the core for a benchmark run, to see
// what a processor without the best one would do.
#ifndef BUKVOPLET_BENCH_LEVEL_ARGUMENT_H
#define BUKVOPLET_BENCH_LEVEL_ARGUMENT_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernels.h"

namespace bench {

// Takes a `--level=NAME` argument out of argv, if there is one, and has the
// core use that level, as BUKVOPLET_KERNELS=NAME does. Returns false, having
// said why, if this processor does not run it. Call it before anything
// runs the core.
inline bool TakeLevelArgument(int& argc, char** argv, const char* program) {
  namespace detail = bukvoplet::detail;
  int kept = 1;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--level=", 8) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    const detail::Kernels* level = detail::LevelNamed(argv[i] + 8);
    if (level && detail::RunsHere(*level)) {
      setenv("BUKVOPLET_KERNELS", argv[i] + 8, 1);
      continue;
    }
    std::fprintf(stderr, "%s: %s: not a level this processor runs\n", program, argv[i]);
    ok = false;
  }
  argc = kept;
  const char* forced = std::getenv("BUKVOPLET_KERNELS");
  if (ok && forced && detail::Active().name != forced) {
    std::fprintf(stderr, "%s: BUKVOPLET_KERNELS=%s: not a level this processor runs\n", program,
                 forced);
    ok = false;
  }
  return ok;
}

}  // namespace bench

#endif
