// SSE2 inverse DCT: the portable transform's sums (see Idct.cpp) formed with
// pmaddwd, one row per register in the row pass and four columns per
// register in the column pass; the same rounding, so the results are
// identical.
#include <emmintrin.h>

#include <cstdint>

#include "Idct.h"
#include "x86/KernelInit.h"

namespace StreamDecoder {

namespace {

// Two basis values as the 16-bit pair pmaddwd multiplies one dword by.
inline __m128i Pair(int a, int b) {
  return _mm_set1_epi32(static_cast<int>((uint32_t(uint16_t(b)) << 16) | uint16_t(a)));
}

// Pairs of basis values for outputs 0-3 of one pass: (u = a, u = b) for each k.
inline __m128i Pairs4(int a, int b) {
  const auto& k = kIdctBasis;
  return _mm_setr_epi16(k[a][0], k[b][0], k[a][1], k[b][1], k[a][2], k[b][2], k[a][3], k[b][3]);
}

// Row pass of one row: outputs k from (x0, x2), (x4, x6) and (x1, x3),
// (x5, x7) pair products, the even and odd halves giving k and 7 - k.
inline __m128i RowPass(__m128i x, __m128i c02, __m128i c46, __m128i c13, __m128i c57) {
  __m128i t = _mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
  t = _mm_shufflehi_epi16(t, _MM_SHUFFLE(3, 1, 2, 0));  // x0 x2 x1 x3 x4 x6 x5 x7
  __m128i even =
      _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(t, 0x00), c02), _mm_madd_epi16(_mm_shuffle_epi32(t, 0xAA), c46));
  const __m128i odd =
      _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(t, 0x55), c13), _mm_madd_epi16(_mm_shuffle_epi32(t, 0xFF), c57));
  even = _mm_add_epi32(even, _mm_set1_epi32(1 << (kIdctRowShift - 1)));
  const __m128i lo = _mm_srai_epi32(_mm_add_epi32(even, odd), kIdctRowShift);
  const __m128i hi = _mm_srai_epi32(_mm_sub_epi32(even, odd), kIdctRowShift);  // k = 7, 6, 5, 4
  return _mm_shufflehi_epi16(_mm_packs_epi32(lo, hi), _MM_SHUFFLE(0, 1, 2, 3));
}

// The transform of block into eight rows of 16-bit results; clears block.
inline void Transform(int16_t* block, __m128i* rows) {
  const __m128i c02 = Pairs4(0, 2), c46 = Pairs4(4, 6), c13 = Pairs4(1, 3), c57 = Pairs4(5, 7);
  const __m128i zero = _mm_setzero_si128();
  __m128i z[8];
  for (int r = 0; r < 8; ++r) {
    __m128i* p = reinterpret_cast<__m128i*>(block + 8 * r);
    z[r] = RowPass(_mm_load_si128(p), c02, c46, c13, c57);
    _mm_store_si128(p, zero);
  }
  // Column pass: four columns at a time, rows paired as in the row pass.
  const __m128i round = _mm_set1_epi32(1 << (kIdctColumnShift - 1));
  const auto& k = kIdctBasis;
  for (int half = 0; half < 2; ++half) {
    __m128i p02, p46, p13, p57;
    if (half == 0) {
      p02 = _mm_unpacklo_epi16(z[0], z[2]);
      p46 = _mm_unpacklo_epi16(z[4], z[6]);
      p13 = _mm_unpacklo_epi16(z[1], z[3]);
      p57 = _mm_unpacklo_epi16(z[5], z[7]);
    } else {
      p02 = _mm_unpackhi_epi16(z[0], z[2]);
      p46 = _mm_unpackhi_epi16(z[4], z[6]);
      p13 = _mm_unpackhi_epi16(z[1], z[3]);
      p57 = _mm_unpackhi_epi16(z[5], z[7]);
    }
    __m128i y[8];
    for (int i = 0; i < 4; ++i) {
      __m128i even =
          _mm_add_epi32(_mm_madd_epi16(p02, Pair(k[0][i], k[2][i])), _mm_madd_epi16(p46, Pair(k[4][i], k[6][i])));
      const __m128i odd =
          _mm_add_epi32(_mm_madd_epi16(p13, Pair(k[1][i], k[3][i])), _mm_madd_epi16(p57, Pair(k[5][i], k[7][i])));
      even = _mm_add_epi32(even, round);
      y[i] = _mm_srai_epi32(_mm_add_epi32(even, odd), kIdctColumnShift);
      y[7 - i] = _mm_srai_epi32(_mm_sub_epi32(even, odd), kIdctColumnShift);
    }
    // Halves of the output rows: columns 0-3 now, 4-7 next.
    for (int i = 0; i < 8; ++i) {
      const __m128i packed = _mm_packs_epi32(y[i], y[i]);
      rows[i] = half == 0 ? packed : _mm_unpacklo_epi64(rows[i], packed);
    }
  }
}

}  // namespace

void IdctPutSse2(int16_t* block, uint8_t* dst, int stride) {
  __m128i rows[8];
  Transform(block, rows);
  for (int i = 0; i < 8; ++i, dst += stride)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(rows[i], rows[i]));
}

void IdctAddSse2(int16_t* block, uint8_t* dst, int stride) {
  __m128i rows[8];
  Transform(block, rows);
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 8; ++i, dst += stride) {
    __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
    __m128i s = _mm_adds_epi16(p, rows[i]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(s, s));
  }
}

// A flat block: the value the full transform computes for a lone DC term,
// put or added with clipping eight samples a row.
void IdctPutDcSse2(int16_t* block, uint8_t* dst, int stride) {
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(IdctDcValue(block[0])));
  block[0] = 0;
  const __m128i b = _mm_packus_epi16(v, v);
  for (int i = 0; i < 8; ++i, dst += stride) _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), b);
}

void IdctAddDcSse2(int16_t* block, uint8_t* dst, int stride) {
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(IdctDcValue(block[0])));
  block[0] = 0;
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 8; i += 2, dst += 2 * stride) {
    __m128i p = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + stride)));
    __m128i lo = _mm_adds_epi16(_mm_unpacklo_epi8(p, zero), v);
    __m128i hi = _mm_adds_epi16(_mm_unpackhi_epi8(p, zero), v);
    __m128i b = _mm_packus_epi16(lo, hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), b);
    _mm_storeh_pi(reinterpret_cast<__m64*>(dst + stride), _mm_castsi128_ps(b));
  }
}

void InitIdctKernelsSse2(IdctKernels& k) {
  k = IdctKernels{.put = IdctPutSse2, .add = IdctAddSse2, .putDc = IdctPutDcSse2, .addDc = IdctAddDcSse2};
}

}  // namespace StreamDecoder
