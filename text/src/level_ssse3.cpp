// SPDX-License-Identifier: MIT
// The ssse3 level: SSSE3 and POPCNT (x86-64-v2).
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_SSSE3
#define BUKVOPLET_LEVEL_FEATURES "ssse3,popcnt"
#define BUKVOPLET_LEVEL_KERNELS kLevelSsse3
#define BUKVOPLET_LEVEL_NAME "ssse3"
#include "level.inc"
