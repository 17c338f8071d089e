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

namespace {
std::size_t DecodeNothing(const unsigned char*, std::size_t, char16_t*, std::size_t& units) {
  units = 0;
  return 0;
}
}  // namespace

DecodeSimpleFn DecodeSimpleNone() { return &DecodeNothing; }

DecodeSimpleFn& DecodeSimpleInUse() {
  static DecodeSimpleFn in_use =
      HasAvx512Vbmi2() && DecodeSimpleAvx512() ? DecodeSimpleAvx512() : DecodeSimpleNone();
  return in_use;
}

}  // namespace bukvoplet::detail
