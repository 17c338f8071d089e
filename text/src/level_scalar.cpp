// SPDX-License-Identifier: MIT
// The scalar level: nothing beyond the baseline.
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_SCALAR
#define BUKVOPLET_LEVEL_FEATURES ""
#define BUKVOPLET_LEVEL_KERNELS kLevelScalar
#define BUKVOPLET_LEVEL_NAME "scalar"
#include "level.inc"
