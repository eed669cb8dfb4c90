#include "StartCodes.h"

#include <emmintrin.h>

namespace StreamDecoder {

namespace {

inline bool PrefixAt(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

}  // namespace

// Sixteen positions at a time, each tested for the whole prefix at once
// (its three bytes from three overlapping loads). A search for the 01 byte
// alone stops far more often than prefixes occur: escaped coefficients'
// small levels put zero bytes and 01 bytes in slice data.
size_t NextStartCode(const uint8_t* data, size_t size, size_t pos) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  while (pos + 18 <= size) {
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + 1));
    const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + 2));
    const __m128i hit = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, zero), _mm_cmpeq_epi8(b1, zero)),
                                      _mm_cmpeq_epi8(b2, one));
    if (const int mask = _mm_movemask_epi8(hit)) return pos + size_t(__builtin_ctz(unsigned(mask))) + 3;
    pos += 16;
  }
  for (; pos + 3 <= size; ++pos)
    if (PrefixAt(data + pos)) return pos + 3;
  return size;
}

}  // namespace StreamDecoder
