// AVX2 inverse DCT: the portable transform's sums (see Idct.cpp) formed with
// pmaddwd, two rows per register in the row pass and all eight columns of a
// row pair per register in the column pass; the same rounding, so the
// results are identical. Only this file's functions use AVX2; the caller
// picks them after checking the processor.
#include <immintrin.h>

#include <cstdint>

#include "Idct.h"
#include "x86/KernelInit.h"

#define AVX2_FN __attribute__((target("avx2"), always_inline)) inline
#define AVX2_ENTRY __attribute__((target("avx2")))

namespace StreamDecoder {

namespace {

// Two basis values as the 16-bit pair pmaddwd multiplies one dword by.
AVX2_FN __m256i Pair(int a, int b) {
  return _mm256_set1_epi32(static_cast<int>((uint32_t(uint16_t(b)) << 16) | uint16_t(a)));
}

// Pairs of basis values for outputs 0-3 of the row pass: (u = a, u = b) for
// each k, in both lanes.
AVX2_FN __m256i Pairs4(int a, int b) {
  const auto& k = kIdctBasis;
  const __m128i v = _mm_setr_epi16(k[a][0], k[b][0], k[a][1], k[b][1], k[a][2], k[b][2], k[a][3], k[b][3]);
  return _mm256_broadcastsi128_si256(v);
}

AVX2_FN __m256i LoadRows(const int16_t* block, int a, int b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block +
                                                                                                         8 * a))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * b)), 1);
}

// Row pass of two rows (one per lane), as in the SSE2 form.
AVX2_FN __m256i RowPass(__m256i x, __m256i c02, __m256i c46, __m256i c13, __m256i c57) {
  const __m256i order =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15));
  const __m256i t = _mm256_shuffle_epi8(x, order);  // x0 x2 x1 x3 x4 x6 x5 x7
  __m256i even = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi32(t, 0x00), c02),
                                  _mm256_madd_epi16(_mm256_shuffle_epi32(t, 0xAA), c46));
  const __m256i odd = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi32(t, 0x55), c13),
                                       _mm256_madd_epi16(_mm256_shuffle_epi32(t, 0xFF), c57));
  even = _mm256_add_epi32(even, _mm256_set1_epi32(1 << (kIdctRowShift - 1)));
  const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(even, odd), kIdctRowShift);
  const __m256i hi = _mm256_srai_epi32(_mm256_sub_epi32(even, odd), kIdctRowShift);  // k = 7, 6, 5, 4
  return _mm256_shufflehi_epi16(_mm256_packs_epi32(lo, hi), _MM_SHUFFLE(0, 1, 2, 3));
}

// Rows a and b of the row pass (one per lane) as eight (a, b) pairs, one per
// column.
AVX2_FN __m256i Interleave(__m256i ab) {
  const __m256i order =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
  return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(ab, 0xD8), order);
}

// The transform of block as four registers of two 16-bit output rows each
// (rows 2i and 2i + 1); clears block.
AVX2_FN void Transform(int16_t* block, __m256i* pairs) {
  const __m256i c02 = Pairs4(0, 2), c46 = Pairs4(4, 6), c13 = Pairs4(1, 3), c57 = Pairs4(5, 7);
  const __m256i p02 = Interleave(RowPass(LoadRows(block, 0, 2), c02, c46, c13, c57));
  const __m256i p46 = Interleave(RowPass(LoadRows(block, 4, 6), c02, c46, c13, c57));
  const __m256i p13 = Interleave(RowPass(LoadRows(block, 1, 3), c02, c46, c13, c57));
  const __m256i p57 = Interleave(RowPass(LoadRows(block, 5, 7), c02, c46, c13, c57));
  const __m256i zero = _mm256_setzero_si256();
  for (int r = 0; r < 8; r += 2) _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 8 * r), zero);
  const __m256i round = _mm256_set1_epi32(1 << (kIdctColumnShift - 1));
  const auto& k = kIdctBasis;
  __m256i y[8];
  for (int i = 0; i < 4; ++i) {
    __m256i even = _mm256_add_epi32(_mm256_madd_epi16(p02, Pair(k[0][i], k[2][i])),
                                    _mm256_madd_epi16(p46, Pair(k[4][i], k[6][i])));
    const __m256i odd = _mm256_add_epi32(_mm256_madd_epi16(p13, Pair(k[1][i], k[3][i])),
                                         _mm256_madd_epi16(p57, Pair(k[5][i], k[7][i])));
    even = _mm256_add_epi32(even, round);
    y[i] = _mm256_srai_epi32(_mm256_add_epi32(even, odd), kIdctColumnShift);
    y[7 - i] = _mm256_srai_epi32(_mm256_sub_epi32(even, odd), kIdctColumnShift);
  }
  for (int i = 0; i < 4; ++i) pairs[i] = _mm256_permute4x64_epi64(_mm256_packs_epi32(y[2 * i], y[2 * i + 1]), 0xD8);
}

AVX2_ENTRY void IdctPutAvx2(int16_t* block, uint8_t* dst, int stride) {
  __m256i pairs[4];
  Transform(block, pairs);
  for (int i = 0; i < 4; ++i, dst += 2 * stride) {
    const __m128i b = _mm_packus_epi16(_mm256_castsi256_si128(pairs[i]), _mm256_extracti128_si256(pairs[i], 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), b);
    _mm_storeh_pi(reinterpret_cast<__m64*>(dst + stride), _mm_castsi128_ps(b));
  }
}

AVX2_ENTRY void IdctAddAvx2(int16_t* block, uint8_t* dst, int stride) {
  __m256i pairs[4];
  Transform(block, pairs);
  for (int i = 0; i < 4; ++i, dst += 2 * stride) {
    const __m128i p = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + stride)));
    const __m256i s = _mm256_adds_epi16(_mm256_cvtepu8_epi16(p), pairs[i]);
    const __m128i b = _mm_packus_epi16(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), b);
    _mm_storeh_pi(reinterpret_cast<__m64*>(dst + stride), _mm_castsi128_ps(b));
  }
}

}  // namespace

// The flat blocks gain nothing from wider registers.
void InitIdctKernelsAvx2(IdctKernels& k) {
  k = IdctKernels{.put = IdctPutAvx2, .add = IdctAddAvx2, .putDc = IdctPutDcSse2, .addDc = IdctAddDcSse2};
}

}  // namespace StreamDecoder
