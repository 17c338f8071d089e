// What the processor can run, for the parts built for more than one
// instruction set.
#ifndef BUKVOPLET_CPU_H
#define BUKVOPLET_CPU_H

namespace bukvoplet::detail {

// Whether the processor (and the system, which must save the registers)
// has AVX-512 with byte compression (F, BW, VBMI2) and BMI2.
bool HasAvx512Vbmi2();
// Whether it has AVX-512 F and BW.
bool HasAvx512Bw();

}  // namespace bukvoplet::detail

#endif
