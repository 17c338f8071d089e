#define BUKVOPLET_SHUFFLE 0
#include "utf16_encode.inc"

#include "cpu.h"

namespace bukvoplet::detail {

EncodeWtf8Fn EncodeWtf8Plain() { return &Encode; }

namespace {
EncodeWtf8Fn Best() {
  if (HasAvx512Vbmi2() && EncodeWtf8Avx512()) return EncodeWtf8Avx512();
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("ssse3")) return EncodeWtf8Ssse3();
#endif
  return EncodeWtf8Plain();
}
}  // namespace

EncodeWtf8Fn& EncodeWtf8InUse() {
  static EncodeWtf8Fn in_use = Best();
  return in_use;
}

}  // namespace bukvoplet::detail
