// Loads of 8, 4 or 2 bytes into the low end of a register, the rest zero,
// for kernels whose rows are narrower than a register. SSE2 only, so that
// they inline into the kernels of any later instruction set.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace StreamDecoder {

__attribute__((always_inline)) inline __m128i LoadBytes8(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
__attribute__((always_inline)) inline __m128i LoadBytes4(const uint8_t* p) {
  int v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
__attribute__((always_inline)) inline __m128i LoadBytes2(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return _mm_cvtsi32_si128(v);
}

}  // namespace StreamDecoder
