// Built with AVX2; run only where the processor has it.
#if defined(__AVX2__)
#define BUKVOPLET_VECTOR 2
#else
#define BUKVOPLET_VECTOR 0
#endif
#include "classify.inc"

namespace bukvoplet::detail::fast {

ClassifyForms ClassifyAvx2() { return kForms; }

namespace {
ClassifyForms Best() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return ClassifyAvx2();
  return ClassifySse2();
#else
  return ClassifyPlain();
#endif
}
}  // namespace

ClassifyForms& ClassifyInUse() {
  static ClassifyForms in_use = Best();
  return in_use;
}

}  // namespace bukvoplet::detail::fast
