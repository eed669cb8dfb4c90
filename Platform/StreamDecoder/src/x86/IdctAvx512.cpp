// AVX-512 inverse DCT: the portable transform's sums (see Idct.cpp) with
// four rows per register in the row pass and two output rows per register
// in the column pass, about 40% fewer instructions than the AVX2 form. The
// multiply-adds accumulate (VNNI), so the rounding term starts each sum
// instead of being added after; the 32-bit sums wrap as the portable ones
// do, so the results are identical. Only this file's functions use these
// instructions; the caller picks them after checking the processor.

// GCC 12's AVX-512 intrinsics start several results from an
// "undefined" register, which its own uninitialised-use check then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include <cstdint>

#include "Idct.h"
#include "x86/KernelInit.h"

#define AVX512_TARGET "avx512f,avx512bw,avx512vl,avx512vnni"
#define AVX512_FN __attribute__((target(AVX512_TARGET), always_inline)) inline
#define AVX512_ENTRY __attribute__((target(AVX512_TARGET)))

namespace StreamDecoder {

namespace {

constexpr int32_t PairBits(int a, int b) {
  return static_cast<int32_t>((uint32_t(uint16_t(b)) << 16) | uint16_t(a));
}

// The basis values as the multiply-adds take them, kept in memory: built in
// registers, the constants cost the transform more instructions than its
// arithmetic.
struct alignas(64) Constants {
  // Row pass: for each (u = a, u = b) of (0, 2), (4, 6), (1, 3), (5, 7), the
  // pairs for outputs k = 0-3, broadcast to every lane.
  int16_t row[4][8];
  // Column pass: for outputs (i, i + 1) = (0, 1), (2, 3) and the same four
  // (a, b), the pair at output i in the low half and at i + 1 in the high.
  int32_t column[2][4][16];
};

constexpr int kTermRows[4][2] = {{0, 2}, {4, 6}, {1, 3}, {5, 7}};

constexpr Constants MakeConstants() {
  Constants c{};
  const auto& k = kIdctBasis;
  for (int t = 0; t < 4; ++t) {
    const int a = kTermRows[t][0], b = kTermRows[t][1];
    for (int n = 0; n < 4; ++n) {
      c.row[t][2 * n] = k[a][n];
      c.row[t][2 * n + 1] = k[b][n];
    }
    for (int n = 0; n < 2; ++n)
      for (int d = 0; d < 16; ++d) c.column[n][t][d] = PairBits(k[a][2 * n + d / 8], k[b][2 * n + d / 8]);
  }
  return c;
}

constexpr Constants kConstants = MakeConstants();

AVX512_FN __m512i RowPairs(int term) {
  return _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(kConstants.row[term])));
}

AVX512_FN __m512i ColumnPairs(int n, int term) { return _mm512_load_si512(kConstants.column[n][term]); }

AVX512_FN __m512i Dword(__m512i x, int pattern) {
  switch (pattern) {
    case 0: return _mm512_shuffle_epi32(x, _MM_PERM_AAAA);
    case 1: return _mm512_shuffle_epi32(x, _MM_PERM_BBBB);
    case 2: return _mm512_shuffle_epi32(x, _MM_PERM_CCCC);
    default: return _mm512_shuffle_epi32(x, _MM_PERM_DDDD);
  }
}

// Row pass of four rows (one per lane), as in the SSE2 form.
AVX512_FN __m512i RowPass(__m512i x) {
  const __m512i order = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15));
  const __m512i t = _mm512_shuffle_epi8(x, order);  // x0 x2 x1 x3 x4 x6 x5 x7
  const __m512i round = _mm512_set1_epi32(1 << (kIdctRowShift - 1));
  const __m512i even =
      _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(round, Dword(t, 0), RowPairs(0)), Dword(t, 2), RowPairs(1));
  const __m512i odd = _mm512_dpwssd_epi32(_mm512_madd_epi16(Dword(t, 1), RowPairs(2)), Dword(t, 3), RowPairs(3));
  const __m512i lo = _mm512_srai_epi32(_mm512_add_epi32(even, odd), kIdctRowShift);
  const __m512i hi = _mm512_srai_epi32(_mm512_sub_epi32(even, odd), kIdctRowShift);  // k = 7, 6, 5, 4
  return _mm512_shufflehi_epi16(_mm512_packs_epi32(lo, hi), _MM_SHUFFLE(0, 1, 2, 3));
}

// Rows a, b, c, d of the row pass (one per lane) as (a, b) pairs, one per
// column, in the low half and (c, d) pairs in the high half.
AVX512_FN __m512i Interleave(__m512i abcd) {
  const __m512i order = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
  return _mm512_shuffle_epi8(_mm512_permutex_epi64(abcd, 0xD8), order);
}

// The transform of block as two registers of four 16-bit output rows each,
// one row per lane: rows 0-3 and rows 4-7; clears block.
AVX512_FN void Transform(int16_t* block, __m512i& rows03, __m512i& rows47) {
  const __m512i top = _mm512_loadu_si512(block), bottom = _mm512_loadu_si512(block + 32);
  const __m512i even = _mm512_permutex2var_epi64(top, _mm512_setr_epi64(0, 1, 4, 5, 8, 9, 12, 13), bottom);
  const __m512i odd = _mm512_permutex2var_epi64(top, _mm512_setr_epi64(2, 3, 6, 7, 10, 11, 14, 15), bottom);
  const __m512i z0246 = Interleave(RowPass(even));  // (0, 2) pairs | (4, 6) pairs
  const __m512i z1357 = Interleave(RowPass(odd));
  _mm512_storeu_si512(block, _mm512_setzero_si512());
  _mm512_storeu_si512(block + 32, _mm512_setzero_si512());
  const __m512i p02 = _mm512_shuffle_i64x2(z0246, z0246, 0x44), p46 = _mm512_shuffle_i64x2(z0246, z0246, 0xEE);
  const __m512i p13 = _mm512_shuffle_i64x2(z1357, z1357, 0x44), p57 = _mm512_shuffle_i64x2(z1357, z1357, 0xEE);
  const __m512i round = _mm512_set1_epi32(1 << (kIdctColumnShift - 1));
  // Outputs i and i + 1 per register: [y0 | y1], [y7 | y6], [y2 | y3], [y5 | y4].
  __m512i y[4];
  for (int n = 0; n < 2; ++n) {
    const __m512i e = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(round, p02, ColumnPairs(n, 0)), p46, ColumnPairs(n, 1));
    const __m512i o = _mm512_dpwssd_epi32(_mm512_madd_epi16(p13, ColumnPairs(n, 2)), p57, ColumnPairs(n, 3));
    y[2 * n] = _mm512_srai_epi32(_mm512_add_epi32(e, o), kIdctColumnShift);
    y[2 * n + 1] = _mm512_srai_epi32(_mm512_sub_epi32(e, o), kIdctColumnShift);
  }
  // Packed, each lane holds half of two rows: the quadwords put back in
  // row order.
  rows03 = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packs_epi32(y[0], y[2]));
  rows47 = _mm512_permutexvar_epi64(_mm512_setr_epi64(4, 6, 0, 2, 5, 7, 1, 3), _mm512_packs_epi32(y[3], y[1]));
}

// Lane r of packed holds row r in its low and row r + 4 in its high eight
// bytes.
AVX512_FN void StoreRows(__m512i packed, uint8_t* dst, int stride) {
  for (int r = 0; r < 4; ++r) {
    const __m128i lane = r == 0   ? _mm512_castsi512_si128(packed)
                         : r == 1 ? _mm512_extracti32x4_epi32(packed, 1)
                         : r == 2 ? _mm512_extracti32x4_epi32(packed, 2)
                                  : _mm512_extracti32x4_epi32(packed, 3);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride), lane);
    _mm_storeh_pi(reinterpret_cast<__m64*>(dst + (r + 4) * stride), _mm_castsi128_ps(lane));
  }
}

// Four rows of eight samples from dst as 16-bit values, one row per lane.
AVX512_FN __m512i LoadRows(const uint8_t* dst, int stride) {
  const auto two = [&](int r) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + r * stride)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + (r + 1) * stride)));
  };
  return _mm512_cvtepu8_epi16(_mm256_inserti128_si256(_mm256_castsi128_si256(two(0)), two(2), 1));
}

AVX512_ENTRY void IdctPutAvx512(int16_t* block, uint8_t* dst, int stride) {
  __m512i r03, r47;
  Transform(block, r03, r47);
  StoreRows(_mm512_packus_epi16(r03, r47), dst, stride);
}

AVX512_ENTRY void IdctAddAvx512(int16_t* block, uint8_t* dst, int stride) {
  __m512i r03, r47;
  Transform(block, r03, r47);
  const __m512i s03 = _mm512_adds_epi16(LoadRows(dst, stride), r03);
  const __m512i s47 = _mm512_adds_epi16(LoadRows(dst + 4 * stride, stride), r47);
  StoreRows(_mm512_packus_epi16(s03, s47), dst, stride);
}

}  // namespace

// The flat blocks gain nothing from wider registers.
void InitIdctKernelsAvx512(IdctKernels& k) {
  k = IdctKernels{.put = IdctPutAvx512, .add = IdctAddAvx512, .putDc = IdctPutDcSse2, .addDc = IdctAddDcSse2};
}

}  // namespace StreamDecoder
