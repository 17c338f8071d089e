#define BUKVOPLET_SHUFFLE 0
#include "mask_window.inc"

#include "cpu.h"

namespace bukvoplet::detail::fast {

MaskWindowFn MaskWindowPlain() { return &MaskWindow; }
CompressFn CompressPlain() { return &Compress; }

namespace {
MaskWindowFn Best() {
  if (HasAvx512Vbmi2() && MaskWindowAvx512()) return MaskWindowAvx512();
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("ssse3")) return MaskWindowSsse3();
#endif
  return MaskWindowPlain();
}
}  // namespace

MaskWindowFn& MaskWindowInUse() {
  static MaskWindowFn in_use = Best();
  return in_use;
}

namespace {
CompressFn BestCompress() {
  if (HasAvx512Vbmi2() && CompressAvx512()) return CompressAvx512();
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("ssse3")) return CompressSsse3();
#endif
  return CompressPlain();
}
}  // namespace

CompressFn& CompressInUse() {
  static CompressFn in_use = BestCompress();
  return in_use;
}

}  // namespace bukvoplet::detail::fast
