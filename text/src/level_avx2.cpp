// SPDX-License-Identifier: MIT
// The avx2 level: AVX2 (x86-64-v3) and POPCNT.
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_AVX2
#define BUKVOPLET_LEVEL_FEATURES "avx2,popcnt"
#define BUKVOPLET_LEVEL_KERNELS kLevelAvx2
#define BUKVOPLET_LEVEL_NAME "avx2"
#include "level.inc"
