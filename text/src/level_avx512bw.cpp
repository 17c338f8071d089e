// SPDX-License-Identifier: MIT
// The avx512bw level: AVX-512 F and BW, and POPCNT.
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_AVX512BW
#define BUKVOPLET_LEVEL_FEATURES "avx512f,avx512bw,popcnt"
#define BUKVOPLET_LEVEL_KERNELS kLevelAvx512Bw
#define BUKVOPLET_LEVEL_NAME "avx512bw"
#include "level.inc"
