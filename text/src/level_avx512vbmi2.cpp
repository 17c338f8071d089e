// SPDX-License-Identifier: MIT
// The avx512vbmi2 level: AVX-512 F, BW and VBMI2, BMI2 and POPCNT.
#include "kernels.h"

#define BUKVOPLET_LEVEL BUKVOPLET_LEVEL_AVX512VBMI2
#define BUKVOPLET_LEVEL_FEATURES "avx512f,avx512bw,avx512vbmi2,bmi2,popcnt"
#define BUKVOPLET_LEVEL_KERNELS kLevelAvx512Vbmi2
#define BUKVOPLET_LEVEL_NAME "avx512vbmi2"
#include "level.inc"
