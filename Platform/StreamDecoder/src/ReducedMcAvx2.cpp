// AVX2 form of the reduced-size prediction filter for blocks eight or
// sixteen wide: two rows of eight per register (row r low, r + 1 high),
// the same sums as the portable form. Narrower blocks take the SSE2 form.
// Only this file's functions use AVX2; the caller picks them after
// checking the processor.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

#include "ReducedMc.h"

#define AVX2_FN __attribute__((target("avx2"), always_inline)) inline
#define AVX2_ENTRY __attribute__((target("avx2")))

namespace StreamDecoder {

namespace {

// Eight samples of rows p and p + stride, widened.
AVX2_FN __m256i LoadPair(const uint8_t* p, std::ptrdiff_t stride) {
  const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
  return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(a, b));
}

// One row only, in the low half.
AVX2_FN __m256i LoadOne(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

AVX2_FN __m256i TapsPair(const uint8_t* p, std::ptrdiff_t step, std::ptrdiff_t stride, const __m256i* t) {
  __m256i acc = _mm256_mullo_epi16(LoadPair(p, stride), t[0]);
  for (int j = 1; j < kTaps; ++j) acc = _mm256_add_epi16(acc, _mm256_mullo_epi16(LoadPair(p + j * step, stride), t[j]));
  return acc;
}

AVX2_FN __m256i TapsOne(const uint8_t* p, const __m256i* t) {
  __m256i acc = _mm256_mullo_epi16(LoadOne(p), t[0]);
  for (int j = 1; j < kTaps; ++j) acc = _mm256_add_epi16(acc, _mm256_mullo_epi16(LoadOne(p + j), t[j]));
  return acc;
}

// 16-bit predictions of rows r (low) and r + 1 (high), put or averaged.
AVX2_FN void PutPair(uint8_t* dst, int stride, __m256i v, bool average) {
  const __m256i b = _mm256_packus_epi16(v, v);
  __m128i r0 = _mm256_castsi256_si128(b), r1 = _mm256_extracti128_si256(b, 1);
  if (average) {
    r0 = _mm_avg_epu8(r0, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)));
    r1 = _mm_avg_epu8(r1, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + stride)));
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), r0);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), r1);
}

AVX2_FN __m256i Round6(__m256i v) { return _mm256_srai_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(32)), 6); }

// Eight columns, an even number of rows h.
AVX2_FN void Columns8(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const int16_t* tx,
                      const int16_t* ty, int h, bool average) {
  const bool iy = ty[1] == 64;
  const int pairs = h / 2;
  __m256i vx[kTaps], vy[kTaps];
  for (int j = 0; j < kTaps; ++j) {
    vx[j] = _mm256_set1_epi16(tx[j]);
    vy[j] = _mm256_set1_epi16(ty[j]);
  }
  if (iy || tx[1] == 64) {
    const uint8_t* in = iy ? src + srcStride : src + 1;
    const std::ptrdiff_t step = iy ? 1 : srcStride;
    for (int i = 0; i < pairs; ++i, dst += 2 * dstStride, in += 2 * srcStride)
      PutPair(dst, dstStride, Round6(TapsPair(in, step, srcStride, iy ? vx : vy)), average);
    return;
  }
  const __m256i p01 = _mm256_set1_epi32(int(uint16_t(ty[0])) | (int(ty[1]) << 16));
  const __m256i p23 = _mm256_set1_epi32(int(uint16_t(ty[2])) | (int(ty[3]) << 16));
  const __m256i round = _mm256_set1_epi32(2048);
  __m256i across[(16 + kTaps) / 2];
  for (int i = 0; i < pairs + 1; ++i) across[i] = TapsPair(src + 2 * i * srcStride, 1, srcStride, vx);
  across[pairs + 1] = TapsOne(src + 2 * (pairs + 1) * srcStride, vx);  // its row h + 2 alone is read
  for (int i = 0; i < pairs; ++i, dst += 2 * dstStride) {
    const __m256i a = across[i], c = across[i + 1];
    const __m256i b = _mm256_permute2x128_si256(a, c, 0x21), d = _mm256_permute2x128_si256(c, across[i + 2], 0x21);
    __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), p01),
                                  _mm256_madd_epi16(_mm256_unpacklo_epi16(c, d), p23));
    __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), p01),
                                  _mm256_madd_epi16(_mm256_unpackhi_epi16(c, d), p23));
    lo = _mm256_srai_epi32(_mm256_add_epi32(lo, round), 12);
    hi = _mm256_srai_epi32(_mm256_add_epi32(hi, round), 12);
    PutPair(dst, dstStride, _mm256_packs_epi32(lo, hi), average);
  }
}

}  // namespace

AVX2_ENTRY void ReducedMcAvx2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const int16_t* tx,
                              const int16_t* ty, int w, int h, bool average) {
  // Whole-sample copies, narrow blocks and an odd last row gain nothing here.
  if (w < 8 || (tx[1] == 64 && ty[1] == 64)) {
    ReducedMcSse2(dst, dstStride, src, srcStride, tx, ty, w, h, average);
    return;
  }
  const int even = h & ~1;
  for (int g = 0; g < w; g += 8) Columns8(dst + g, dstStride, src + g, srcStride, tx, ty, even, average);
  if (h & 1)
    ReducedMcSse2(dst + std::ptrdiff_t(even) * dstStride, dstStride, src + std::ptrdiff_t(even) * srcStride, srcStride,
                  tx, ty, w, 1, average);
}

}  // namespace StreamDecoder
#endif
