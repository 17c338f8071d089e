// SPDX-License-Identifier: MIT
// The avx512bw level: AVX-512 F and BW.
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_AVX512BW
#define BUKVOPLET_LEVEL_TARGET "avx512f,avx512bw,popcnt"
#define BUKVOPLET_LEVEL_KERNELS kLevelAvx512Bw
#define BUKVOPLET_LEVEL_NAME "avx512bw"
#define BUKVOPLET_LEVEL_NEEDS "AVX-512 F and BW"
#include "level.inc"
