// SPDX-License-Identifier: MIT
// The avx512bw level: AVX-512 F and BW.
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_AVX512BW
#include "classify.inc"
#include "utf16_encode.inc"
#include "write_window.inc"

namespace bukvoplet::detail {

extern const Kernels kLevelAvx512Bw;
const Kernels kLevelAvx512Bw = {
    "avx512bw",
    "AVX-512 F and BW",
    &fast::ClassifyWindow<true, false>,
    &fast::ClassifyWindow<false, false>,
    &fast::ClassifyWindow<true, true>,
    &fast::ClassifyWindow<false, true>,
    &fast::WriteWindow,
    &Encode,
    &DecodeSimple,
};

}  // namespace bukvoplet::detail
