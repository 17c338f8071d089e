// SPDX-License-Identifier: MIT
// The ssse3 level: SSSE3 and POPCNT (x86-64-v2).
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_SSSE3
#include "classify.inc"
#include "utf16_encode.inc"
#include "write_window.inc"

namespace bukvoplet::detail {

extern const Kernels kLevelSsse3;
const Kernels kLevelSsse3 = {
    "ssse3",
    "SSSE3 (x86-64-v2)",
    &fast::ClassifyWindow<true, false>,
    &fast::ClassifyWindow<false, false>,
    &fast::ClassifyWindow<true, true>,
    &fast::ClassifyWindow<false, true>,
    &fast::WriteWindow,
    &Encode,
    &DecodeSimple,
};

}  // namespace bukvoplet::detail
