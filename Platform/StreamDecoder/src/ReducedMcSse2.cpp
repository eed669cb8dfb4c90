// SSE2 form of the reduced-size prediction filter: eight outputs per
// register, the pass across in 16 bits, the pass down in 32.
#include <emmintrin.h>

#include "ReducedMc.h"

namespace StreamDecoder {

namespace {

inline __m128i Load8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

inline bool Identity(const int16_t* t) {
  for (int j = 0; j < kTaps; ++j)
    if (t[j] != (j == kTapsBefore ? 64 : 0)) return false;
  return true;
}

// Eight 16-bit sums of taps t over samples p[c + j * step] (bytes).
inline __m128i Across(const uint8_t* p, std::ptrdiff_t step, const __m128i* t) {
  __m128i acc = _mm_mullo_epi16(Load8(p), t[0]);
  for (int j = 1; j < kTaps; ++j) acc = _mm_add_epi16(acc, _mm_mullo_epi16(Load8(p + j * step), t[j]));
  return acc;
}

// Eight 32-bit sums (low four, high four) of taps over 16-bit rows[j].
inline void Down(const __m128i* rows, const __m128i* pairs, __m128i& lo, __m128i& hi) {
  lo = hi = _mm_setzero_si128();
  for (int j = 0; j < kTaps; j += 2) {
    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(rows[j], rows[j + 1]), pairs[j / 2]));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(rows[j], rows[j + 1]), pairs[j / 2]));
  }
}

inline void Store(uint8_t* dst, __m128i v16, int w, bool average) {
  __m128i p = _mm_packus_epi16(v16, v16);
  if (w >= 8) {
    if (average) p = _mm_avg_epu8(p, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
    return;
  }
  alignas(16) uint8_t out[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(out), p);
  for (int c = 0; c < w; ++c) dst[c] = average ? uint8_t((dst[c] + out[c] + 1) >> 1) : out[c];
}

}  // namespace

void ReducedMcSse2(uint8_t* dst, int dstStride, const uint8_t* src, std::ptrdiff_t stride, const int16_t* tx,
                   const int16_t* ty, int w, int h, bool average) {
  const bool ix = Identity(tx), iy = Identity(ty);
  __m128i vx[kTaps], vy[kTaps], pairs[kTaps / 2];
  for (int j = 0; j < kTaps; ++j) {
    vx[j] = _mm_set1_epi16(tx[j]);
    vy[j] = _mm_set1_epi16(ty[j]);
  }
  for (int j = 0; j < kTaps; j += 2) pairs[j / 2] = _mm_set1_epi32(int(uint16_t(ty[j])) | (int(ty[j + 1]) << 16));
  const __m128i round6 = _mm_set1_epi16(32);
  const __m128i round12 = _mm_set1_epi32(2048);
  // Eight columns at a time: one group, or two for 16-wide blocks.
  for (int g = 0; g < (w == 16 ? 2 : 1); ++g, src += 8, dst += 8) {
    const int cw = w < 8 ? w : 8;
    uint8_t* d = dst;
    if (ix && iy) {
      const uint8_t* in = src + kTapsBefore * stride + kTapsBefore;
      for (int r = 0; r < h; ++r, d += dstStride, in += stride)
        Store(d, Load8(in), cw, average);
    } else if (iy) {
      const uint8_t* in = src + kTapsBefore * stride;
      for (int r = 0; r < h; ++r, d += dstStride, in += stride)
        Store(d, _mm_srai_epi16(_mm_add_epi16(Across(in, 1, vx), round6), 6), cw, average);
    } else if (ix) {
      const uint8_t* in = src + kTapsBefore;
      for (int r = 0; r < h; ++r, d += dstStride, in += stride)
        Store(d, _mm_srai_epi16(_mm_add_epi16(Across(in, stride, vy), round6), 6), cw, average);
    } else {
      __m128i rows[16 + kTaps - 1];
      for (int r = 0; r < h + kTaps - 1; ++r) rows[r] = Across(src + r * stride, 1, vx);
      for (int r = 0; r < h; ++r, d += dstStride) {
        __m128i lo, hi;
        Down(rows + r, pairs, lo, hi);
        lo = _mm_srai_epi32(_mm_add_epi32(lo, round12), 12);
        hi = _mm_srai_epi32(_mm_add_epi32(hi, round12), 12);
        Store(d, _mm_packs_epi32(lo, hi), cw, average);
      }
    }
  }
}

}  // namespace StreamDecoder
