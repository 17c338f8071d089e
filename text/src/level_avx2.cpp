// SPDX-License-Identifier: MIT
// The avx2 level: AVX2 (x86-64-v3).
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_AVX2
#include "classify.inc"
#include "utf16_encode.inc"
#include "write_window.inc"

namespace bukvoplet::detail {

extern const Kernels kLevelAvx2;
const Kernels kLevelAvx2 = {
    "avx2",
    "AVX2 (x86-64-v3)",
    &fast::ClassifyWindow<true, false>,
    &fast::ClassifyWindow<false, false>,
    &fast::ClassifyWindow<true, true>,
    &fast::ClassifyWindow<false, true>,
    &fast::WriteWindow,
    &Encode,
    &DecodeSimple,
};

}  // namespace bukvoplet::detail
