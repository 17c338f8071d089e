// SPDX-License-Identifier: MIT
// The instruction-set levels of the core's fast parts, in one table.
//
// The fast path (fast_path.h) and the UTF-16 conversion (utf16.cpp) call their
// vector parts through one Kernels: a set of function pointers, all built
// for one level of the processor's instruction set. Each level is one file,
// level_<name>.cpp, which names the level and its instruction sets and
// includes level.inc: the bodies shared by all levels (classify.inc,
// write_window.inc, utf16_encode.inc), built for those instruction sets by
// function attributes, choose their code with BUKVOPLET_LEVEL. A level's
// list of instruction sets is stated once, in its file: it makes both the
// target attribute of its code and the test of whether this processor runs
// it.
//
// The level in use is the best this processor runs, unless the environment
// variable BUKVOPLET_KERNELS names another one it runs (to compare levels,
// or to see what an older processor would do).
#ifndef BUKVOPLET_KERNELS_H
#define BUKVOPLET_KERNELS_H

#include <span>
#include <string_view>
#include <vector>

#include "utf16_encode.h"
#include "window.h"

// The values of BUKVOPLET_LEVEL, in the order of the instruction sets they
// need: each needs all those before it.
#define BUKVOPLET_LEVEL_SCALAR 0
#define BUKVOPLET_LEVEL_SSSE3 1
#define BUKVOPLET_LEVEL_AVX2 2
#define BUKVOPLET_LEVEL_AVX512BW 3
#define BUKVOPLET_LEVEL_AVX512VBMI2 4

namespace bukvoplet::detail {

struct Kernels {
  // As BUKVOPLET_KERNELS names it, and the instruction sets it needs, as
  // its target attribute names them: comma separated, "" for none.
  std::string_view name;
  std::string_view features;
  // Classification of a window, in UTF-8 or the code page; with `upper`
  // for the capitals (see window.h).
  fast::ClassifyFn classify_utf8, classify_cp1251, classify_utf8_upper, classify_cp1251_upper;
  // The writing of a window's result.
  fast::WriteFn write_window;
  EncodeWtf8Fn encode_wtf8;
  DecodeSimpleFn decode_simple;
};

// Every level built into the program, best first.
std::span<const Kernels* const> AllLevels();
// The instruction sets `k` needs that this processor (and its system) does
// not have, in the order `k` names them; a name the program cannot ask the
// processor about counts as missing.
std::vector<std::string_view> MissingFeatures(const Kernels& k);
// Whether this processor (and its system) runs `k`: it has all it needs.
bool RunsHere(const Kernels& k);
// Whether the processor can be asked about the instruction set `feature`.
bool IsKnownFeature(std::string_view feature);
// The levels this processor runs, best first; the last is scalar.
std::vector<const Kernels*> Available();
// The level in use: the one BUKVOPLET_KERNELS names, if this processor
// runs it; otherwise the best one.
const Kernels& Active();
// The level of that name, or null.
const Kernels* LevelNamed(std::string_view name);

}  // namespace bukvoplet::detail

#endif  // BUKVOPLET_KERNELS_H
