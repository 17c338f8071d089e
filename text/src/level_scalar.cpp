// SPDX-License-Identifier: MIT
// The scalar level: nothing beyond the baseline.
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_SCALAR
#include "classify.inc"
#include "utf16_encode.inc"
#include "write_window.inc"

namespace bukvoplet::detail {

extern const Kernels kLevelScalar;
const Kernels kLevelScalar = {
    "scalar",
    "nothing beyond the baseline",
    &fast::ClassifyWindow<true, false>,
    &fast::ClassifyWindow<false, false>,
    &fast::ClassifyWindow<true, true>,
    &fast::ClassifyWindow<false, true>,
    &fast::WriteWindow,
    &Encode,
    &DecodeSimple,
};

}  // namespace bukvoplet::detail
