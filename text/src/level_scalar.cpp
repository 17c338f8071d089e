// SPDX-License-Identifier: MIT
// The scalar level: nothing beyond the baseline.
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_SCALAR
#define BUKVOPLET_LEVEL_TARGET ""
#define BUKVOPLET_LEVEL_KERNELS kLevelScalar
#define BUKVOPLET_LEVEL_NAME "scalar"
#define BUKVOPLET_LEVEL_NEEDS "nothing beyond the baseline"
#include "level.inc"
