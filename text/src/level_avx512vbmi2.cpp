// SPDX-License-Identifier: MIT
// The avx512vbmi2 level: AVX-512 F, BW and VBMI2, and BMI2.
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_AVX512VBMI2
#include "classify.inc"
#include "utf16_encode.inc"
#include "write_window.inc"

namespace bukvoplet::detail {

extern const Kernels kLevelAvx512Vbmi2;
const Kernels kLevelAvx512Vbmi2 = {
    "avx512vbmi2",
    "AVX-512 F, BW and VBMI2, and BMI2",
    &fast::ClassifyWindow<true, false>,
    &fast::ClassifyWindow<false, false>,
    &fast::ClassifyWindow<true, true>,
    &fast::ClassifyWindow<false, true>,
    &fast::WriteWindow,
    &Encode,
    &DecodeSimple,
};

}  // namespace bukvoplet::detail
