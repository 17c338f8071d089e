// SPDX-License-Identifier: MIT
// The avx2 level: AVX2 (x86-64-v3).
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_AVX2
#define BUKVOPLET_LEVEL_TARGET "avx2,popcnt"
#define BUKVOPLET_LEVEL_KERNELS kLevelAvx2
#define BUKVOPLET_LEVEL_NAME "avx2"
#define BUKVOPLET_LEVEL_NEEDS "AVX2 (x86-64-v3)"
#include "level.inc"
