// Built with AVX-512 VBMI2; run only where the processor has it.
#include "window.h"

#if defined(__AVX512VBMI2__) && defined(__AVX512BW__)
#include <immintrin.h>
#endif

namespace bukvoplet::detail::fast {

#if defined(__AVX512VBMI2__) && defined(__AVX512BW__)

namespace {

char* Compress(const unsigned char* q, std::size_t n, std::size_t done, const std::uint64_t* keep,
               char* w) {
  for (std::size_t b = 0; b * 64 < done; ++b) {
    const unsigned char* src = q + 64 * b;
    const std::size_t left = n - 64 * b;
    // A masked load reads nothing past the end of the input.
    const __m512i v = left >= 64 ? _mm512_loadu_si512(src)
                                 : _mm512_maskz_loadu_epi8((__mmask64{1} << left) - 1, src);
    _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(keep[b], v));
    w += __builtin_popcountll(keep[b]);
  }
  return w;
}

}  // namespace

CompressFn CompressAvx512() { return &Compress; }

#else

CompressFn CompressAvx512() { return nullptr; }

#endif

}  // namespace bukvoplet::detail::fast
