// AVX2 form of the reduced inverse DCT: the same fixed-point sums as the
// portable form, two rows of the result per register. Coefficient rows are
// loaded in pairs and interleaved column by column for multiply-add down;
// the pass across takes two rows of the intermediate at once. Only this
// file's functions use AVX2; the caller picks them after checking the
// processor.
#include <immintrin.h>

#include <cstring>
#include <utility>

#include "ReducedIdct.h"
#include "x86/KernelInit.h"

#define AVX2_FN __attribute__((target("avx2"), always_inline)) inline
#define AVX2_ENTRY __attribute__((target("avx2")))

namespace StreamDecoder {

namespace {

// Lane sums, per 128-bit half: {sum p0, sum p1, sum p2, sum p3}.
AVX2_FN __m256i Sum4(__m256i p0, __m256i p1, __m256i p2, __m256i p3) {
  const __m256i t0 = _mm256_add_epi32(_mm256_unpacklo_epi32(p0, p1), _mm256_unpackhi_epi32(p0, p1));
  const __m256i t1 = _mm256_add_epi32(_mm256_unpacklo_epi32(p2, p3), _mm256_unpackhi_epi32(p2, p3));
  return _mm256_add_epi32(_mm256_unpacklo_epi64(t0, t1), _mm256_unpackhi_epi64(t0, t1));
}

// Basis row n in both halves.
AVX2_FN __m256i BasisRow(const int16_t (*bh)[8], int n) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bh[n])));
}

// Outputs n0 .. n0 + 3 of the two intermediate rows in zz.
AVX2_FN __m256i Across(__m256i zz, const int16_t (*bh)[8], int n0) {
  const __m256i s = Sum4(_mm256_madd_epi16(zz, BasisRow(bh, n0)), _mm256_madd_epi16(zz, BasisRow(bh, n0 + 1)),
                         _mm256_madd_epi16(zz, BasisRow(bh, n0 + 2)), _mm256_madd_epi16(zz, BasisRow(bh, n0 + 3)));
  return _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(1 << (kAcrossShift - 1))), kAcrossShift);
}

AVX2_FN __m128i Bytes(const uint8_t* p, int n) {
  int x = 0;
  std::memcpy(&x, p, size_t(n));
  return _mm_cvtsi32_si128(x);
}

// Row m of the intermediate, columns 0-3 low and 4-7 high, in 32 bits.
AVX2_FN __m256i Down(const __m256i* p, int pairs, const int32_t* c) {
  __m256i acc = _mm256_madd_epi16(p[0], _mm256_set1_epi32(c[0]));
  for (int j = 1; j < pairs; ++j) acc = _mm256_add_epi32(acc, _mm256_madd_epi16(p[j], _mm256_set1_epi32(c[j])));
  return _mm256_srai_epi32(_mm256_add_epi32(acc, _mm256_set1_epi32(1 << (kDownShift - 1))), kDownShift);
}

template <int outW, int outH>
AVX2_FN void Transform(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  const ReducedIdctTables& t = kReducedIdctTables;
  const __m128i* in = reinterpret_cast<const __m128i*>(block);
  __m128i x[8];
  for (int k = 0; k < 8; ++k) x[k] = _mm_load_si128(in + k);
  const __m256i zero = _mm256_setzero_si256();
  for (int j = 0; j < 4; ++j) _mm256_storeu_si256(reinterpret_cast<__m256i*>(block) + j, zero);
  // Pairs of rows down to the last coded one.
  int pairs = 4;
  while (pairs > 1) {
    const __m128i v = _mm_or_si128(x[2 * pairs - 2], x[2 * pairs - 1]);
    if (!_mm_testz_si128(v, v)) break;
    --pairs;
  }
  // Rows 2j and 2j + 1 interleaved: columns 0-3 in the low half, 4-7 high.
  __m256i p[4];
  for (int j = 0; j < pairs; ++j)
    p[j] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(x[2 * j], x[2 * j + 1])),
                                   _mm_unpackhi_epi16(x[2 * j], x[2 * j + 1]), 1);
  const int16_t(*bh)[8] = t.b[horizontal];
  for (int m = 0; m < outH; m += 2, dst += 2 * stride) {
    // Rows m and m + 1 of the intermediate, each whole in one half.
    const __m256i zz = _mm256_permute4x64_epi64(_mm256_packs_epi32(Down(p, pairs, t.pairs[vertical][m]),
                                                                   Down(p, pairs, t.pairs[vertical][m + 1])),
                                                0xD8);
    uint8_t* d1 = dst + stride;
    if constexpr (outW == 8) {
      const __m256i y = _mm256_packs_epi32(Across(zz, bh, 0), Across(zz, bh, 4));  // row m low, m + 1 high
      __m128i y0 = _mm256_castsi256_si128(y), y1 = _mm256_extracti128_si256(y, 1);
      if (add) {
        const __m128i z8 = _mm_setzero_si128();
        y0 = _mm_add_epi16(y0, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), z8));
        y1 = _mm_add_epi16(y1, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d1)), z8));
      }
      const __m128i b = _mm_packus_epi16(y0, y1);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), b);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d1), _mm_unpackhi_epi64(b, b));
    } else {
      __m256i s;
      if constexpr (outW == 4) {
        s = Across(zz, bh, 0);
      } else {
        s = Sum4(_mm256_madd_epi16(zz, BasisRow(bh, 0)), _mm256_madd_epi16(zz, BasisRow(bh, 1)), zero, zero);
        s = _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(1 << (kAcrossShift - 1))), kAcrossShift);
      }
      const __m256i y = _mm256_packs_epi32(s, s);
      const __m128i lo = _mm256_castsi256_si128(y), hi = _mm256_extracti128_si256(y, 1);
      // Both rows' outputs side by side, row m first.
      __m128i both = outW == 4 ? _mm_unpacklo_epi64(lo, hi) : _mm_unpacklo_epi32(lo, hi);
      if (add) {
        const __m128i d = outW == 4 ? _mm_unpacklo_epi32(Bytes(dst, 4), Bytes(d1, 4))
                                    : _mm_unpacklo_epi16(Bytes(dst, 2), Bytes(d1, 2));
        both = _mm_add_epi16(both, _mm_unpacklo_epi8(d, _mm_setzero_si128()));
      }
      const __m128i b = _mm_packus_epi16(both, both);
      const int v0 = _mm_cvtsi128_si32(b), v1 = _mm_cvtsi128_si32(_mm_srli_si128(b, outW));
      std::memcpy(dst, &v0, outW);
      std::memcpy(d1, &v1, outW);
    }
  }
}

// Every basis is mirror-symmetric, B[N - 1 - n][k] = (-1)^k B[n][k] for N
// outputs, exactly in fixed point too (the rounding is symmetric): with E
// the sum of a sum's even terms and O that of its odd ones, output n is
// E + O and its mirror E - O, for half the products. The bases laid out
// for multiply-add by term pairs, per output n < N / 2 (zero beyond):
//   down[basis][n][0]: (B[n][0], B[n][2]) four times, then (B[n][1], B[n][3]) four times;
//   down[basis][n][1]: the same of terms (4, 6) and (5, 7);
//   across[j]: the full basis's outputs 0 .. 3, twice, at pair j of terms
//     (0, 2), (4, 6), (1, 3), (5, 7).
struct MirrorTables {
  alignas(32) int32_t down[kBasisCount][4][2][8] = {};
  alignas(32) int32_t across[4][8] = {};
  MirrorTables() {
    const ReducedIdctTables& t = kReducedIdctTables;
    auto pair = [&](int b, int n, int k0, int k1) {
      return int32_t(uint32_t(uint16_t(t.b[b][n][k0])) | (uint32_t(uint16_t(t.b[b][n][k1])) << 16));
    };
    static const int kTerms[4][2] = {{0, 2}, {4, 6}, {1, 3}, {5, 7}};
    for (int b = 0; b < kBasisCount; ++b)
      for (int n = 0; n < ReducedBasisSize(ReducedBasis(b)) / 2; ++n)
        for (int i = 0; i < 4; ++i) {
          down[b][n][0][i] = pair(b, n, 0, 2);
          down[b][n][0][4 + i] = pair(b, n, 1, 3);
          down[b][n][1][i] = pair(b, n, 4, 6);
          down[b][n][1][4 + i] = pair(b, n, 5, 7);
        }
    for (int j = 0; j < 4; ++j)
      for (int n = 0; n < 4; ++n) across[j][n] = across[j][4 + n] = pair(kBasisFull8, n, kTerms[j][0], kTerms[j][1]);
  }
};

// Built on first use, from the fixed-point bases the library builds as it
// loads.
const MirrorTables& Mirrors() {
  static const MirrorTables m;
  return m;
}

// Across for two rows of the intermediate (one per half), eight outputs
// each: the row's terms as pairs (0, 2), (4, 6), (1, 3), (5, 7), each
// broadcast against its basis pair for outputs 0-3.
AVX2_FN __m256i MirroredAcross(__m256i zz, const __m256i* a) {
  const __m256i order = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,  //
                                         0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
  const __m256i v = _mm256_shuffle_epi8(zz, order);
  const __m256i e = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi32(v, 0x00), a[0]),
                                                      _mm256_madd_epi16(_mm256_shuffle_epi32(v, 0x55), a[1])),
                                     _mm256_set1_epi32(1 << (kAcrossShift - 1)));
  const __m256i o = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi32(v, 0xAA), a[2]),
                                     _mm256_madd_epi16(_mm256_shuffle_epi32(v, 0xFF), a[3]));
  // Outputs 0-3, then 7-6-5-4 turned round.
  return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(e, o), kAcrossShift),
                            _mm256_shuffle_epi32(_mm256_srai_epi32(_mm256_sub_epi32(e, o), kAcrossShift), 0x1B));
}

// The high eight bytes of v stored at p, which may sit at any address.
AVX2_FN void StoreHigh8(uint8_t* p, __m128i v) {
  const int64_t x = _mm_extract_epi64(v, 1);
  std::memcpy(p, &x, 8);
}

// Eight bytes at p and at q widened, p's in the low half.
AVX2_FN __m256i WidenRows(const uint8_t* p, const uint8_t* q) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm256_cvtepu8_epi16(_mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(v),
                                                            reinterpret_cast<const double*>(q))));
}

// 8 x 4 outputs (the full basis across, a four-output one down: 4:2:2
// chroma taken to 4:2:0 at full size) through the bases' mirror symmetry
// (MirrorTables): the same sums as Transform, in half the products
// and without lane sums. Down, the coefficient rows' even terms (0, 2 and
// 4, 6) sum in one half of a register and the odd ones in the other, by
// columns 0-3 or 4-7; across, each row's even and odd pairs are broadcast
// against outputs 0-3, two rows to a register.
AVX2_FN void Mirrored8x4(int16_t* block, int vertical, uint8_t* dst, int stride, bool add) {
  const MirrorTables& t = Mirrors();
  __m256i* in = reinterpret_cast<__m256i*>(block);
  const __m256i r01 = _mm256_load_si256(in), r23 = _mm256_load_si256(in + 1);
  const __m256i r45 = _mm256_load_si256(in + 2), r67 = _mm256_load_si256(in + 3);
  const __m256i zero = _mm256_setzero_si256();
  for (int j = 0; j < 4; ++j) _mm256_store_si256(in + j, zero);
  // Rows 0, 2 interleaved by column in the low half, 1, 3 in the high (4-7
  // alike), for columns 0-3 (lo) and 4-7 (hi).
  const __m256i aLo = _mm256_unpacklo_epi16(r01, r23), aHi = _mm256_unpackhi_epi16(r01, r23);
  const __m256i bLo = _mm256_unpacklo_epi16(r45, r67), bHi = _mm256_unpackhi_epi16(r45, r67);
  const __m256i* k = reinterpret_cast<const __m256i*>(t.down[vertical]);
  // Output rows 0 and 1: even terms' sums low, odd terms' high.
  const __m256i lo0 = _mm256_add_epi32(_mm256_madd_epi16(aLo, k[0]), _mm256_madd_epi16(bLo, k[1]));
  const __m256i hi0 = _mm256_add_epi32(_mm256_madd_epi16(aHi, k[0]), _mm256_madd_epi16(bHi, k[1]));
  const __m256i lo1 = _mm256_add_epi32(_mm256_madd_epi16(aLo, k[2]), _mm256_madd_epi16(bLo, k[3]));
  const __m256i hi1 = _mm256_add_epi32(_mm256_madd_epi16(aHi, k[2]), _mm256_madd_epi16(bHi, k[3]));
  const __m256i roundDown = _mm256_set1_epi32(1 << (kDownShift - 1));
  // Rows 0 | 1 and their mirrors 3 | 2, columns 0-3 and 4-7.
  const __m256i eLo = _mm256_add_epi32(_mm256_permute2x128_si256(lo0, lo1, 0x20), roundDown);
  const __m256i oLo = _mm256_permute2x128_si256(lo0, lo1, 0x31);
  const __m256i eHi = _mm256_add_epi32(_mm256_permute2x128_si256(hi0, hi1, 0x20), roundDown);
  const __m256i oHi = _mm256_permute2x128_si256(hi0, hi1, 0x31);
  const __m256i z01 = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(eLo, oLo), kDownShift),
                                         _mm256_srai_epi32(_mm256_add_epi32(eHi, oHi), kDownShift));
  const __m256i z32 = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_sub_epi32(eLo, oLo), kDownShift),
                                         _mm256_srai_epi32(_mm256_sub_epi32(eHi, oHi), kDownShift));
  const __m256i* a = reinterpret_cast<const __m256i*>(t.across);
  __m256i y01 = MirroredAcross(z01, a), y32 = MirroredAcross(z32, a);  // rows 0 | 1 and 3 | 2
  uint8_t* d1 = dst + stride;
  uint8_t* d2 = d1 + stride;
  uint8_t* d3 = d2 + stride;
  if (add) {
    y01 = _mm256_add_epi16(y01, WidenRows(dst, d1));
    y32 = _mm256_add_epi16(y32, WidenRows(d3, d2));
  }
  const __m256i b = _mm256_packus_epi16(y01, y32);  // rows 0, 3 | 1, 2
  const __m128i b03 = _mm256_castsi256_si128(b), b12 = _mm256_extracti128_si256(b, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), b03);
  StoreHigh8(d3, b03);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d1), b12);
  StoreHigh8(d2, b12);
}

// The product form's outputs as 16 bytes, row m at m * W (W * H <= 16),
// each row loaded or stored on its own at its width, straight into or out
// of its lanes (the lane a template argument, as the instructions need;
// the loads take rows 1 .. H - 1 as M + 1).
AVX2_FN int Load32(const uint8_t* p) {
  int x;
  std::memcpy(&x, p, 4);
  return x;
}
AVX2_FN int Load16(const uint8_t* p) {
  uint16_t x;
  std::memcpy(&x, p, 2);
  return x;
}
AVX2_FN void Store32(uint8_t* p, int x) { std::memcpy(p, &x, 4); }
AVX2_FN void Store16(uint8_t* p, int x) {
  const uint16_t v = uint16_t(x);
  std::memcpy(p, &v, 2);
}

template <int W, int... M>
AVX2_FN __m128i RowsLoadOf(const uint8_t* dst, std::ptrdiff_t s, std::integer_sequence<int, M...>) {
  if constexpr (W == 8) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
    if constexpr (sizeof...(M) == 0)
      return v;
    else
      return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(v), reinterpret_cast<const double*>(dst + s)));
  } else if constexpr (W == 4) {
    __m128i v = _mm_cvtsi32_si128(Load32(dst));
    ((v = _mm_insert_epi32(v, Load32(dst + (M + 1) * s), M + 1)), ...);
    return v;
  } else {
    __m128i v = _mm_cvtsi32_si128(Load16(dst));
    ((v = _mm_insert_epi16(v, Load16(dst + (M + 1) * s), M + 1)), ...);
    return v;
  }
}

template <int W, int... M>
AVX2_FN void RowsStoreOf(uint8_t* dst, std::ptrdiff_t s, __m128i v, std::integer_sequence<int, M...>) {
  if constexpr (W == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), v);
    if constexpr (sizeof...(M) > 1) StoreHigh8(dst + s, v);
  } else if constexpr (W == 4) {
    (Store32(dst + M * s, _mm_extract_epi32(v, M)), ...);
  } else {
    (Store16(dst + M * s, _mm_extract_epi16(v, M)), ...);
  }
}

template <int W, int H>
AVX2_FN __m128i RowsLoad(const uint8_t* dst, int stride) {
  return RowsLoadOf<W>(dst, stride, std::make_integer_sequence<int, H - 1>());
}

template <int W, int H>
AVX2_FN void RowsStore(uint8_t* dst, int stride, __m128i v) {
  RowsStoreOf<W>(dst, stride, v, std::make_integer_sequence<int, H>());
}

// The product form: the nonzero coefficient pairs found with one compare
// per eight pairs and one mask for all, each broadcast and multiplied with its table entry.
template <int W, int H>
AVX2_FN void Product(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  constexpr int N = W * H;
  __m256i* in = reinterpret_cast<__m256i*>(block);
  const __m256i zero = _mm256_setzero_si256();
  // The compares packed to a byte per pair (the packs interleave the
  // halves; the permute puts the pairs back in order) for one mask.
  const __m256i c01 = _mm256_packs_epi32(_mm256_cmpeq_epi32(_mm256_loadu_si256(in), zero),
                                         _mm256_cmpeq_epi32(_mm256_loadu_si256(in + 1), zero));
  const __m256i c23 = _mm256_packs_epi32(_mm256_cmpeq_epi32(_mm256_loadu_si256(in + 2), zero),
                                         _mm256_cmpeq_epi32(_mm256_loadu_si256(in + 3), zero));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const uint32_t empty =
      uint32_t(_mm256_movemask_epi8(_mm256_permutevar8x32_epi32(_mm256_packs_epi16(c01, c23), order)));
  const auto& t = kReducedProductTables.p[horizontal][vertical];
  __m256i acc0 = zero, acc1 = zero;
  for (uint32_t mask = ~empty; mask; mask &= mask - 1) {
    const size_t j = size_t(__builtin_ctz(mask));  // unsigned: no sign extension per pair
    int32_t pair;
    std::memcpy(&pair, block + 2 * j, 4);
    const __m256i c = _mm256_set1_epi32(pair);
    const __m256i* e = reinterpret_cast<const __m256i*>(t[j]);
    acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(c, _mm256_load_si256(e)));
    if constexpr (N > 8) acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(c, _mm256_load_si256(e + 1)));
  }
  for (int q = 0; q < 4; ++q) _mm256_storeu_si256(in + q, zero);
  const __m256i round = _mm256_set1_epi32(1 << (kProductShift - 1));
  acc0 = _mm256_srai_epi32(_mm256_add_epi32(acc0, round), kProductShift);
  acc1 = _mm256_srai_epi32(_mm256_add_epi32(acc1, round), kProductShift);
  // Outputs 0-15 in order, 16 bits.
  const __m256i y = _mm256_permute4x64_epi64(_mm256_packs_epi32(acc0, acc1), 0xD8);
  __m128i bytes;
  if constexpr (N > 8) {
    __m256i v = y;
    if (add) v = _mm256_adds_epi16(v, _mm256_cvtepu8_epi16(RowsLoad<W, H>(dst, stride)));
    bytes = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  } else {
    __m128i v = _mm256_castsi256_si128(y);
    if (add) v = _mm_adds_epi16(v, _mm_cvtepu8_epi16(RowsLoad<W, H>(dst, stride)));
    bytes = _mm_packus_epi16(v, v);
  }
  RowsStore<W, H>(dst, stride, bytes);
}

template <int W, int H>
AVX2_FN void Reduce(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  if constexpr (ReducedIsProduct(W, H))
    Product<W, H>(block, horizontal, vertical, dst, stride, add);
  else if constexpr (W == 8 && H == 4)
    Mirrored8x4(block, vertical, dst, stride, add);
  else
    Transform<W, H>(block, horizontal, vertical, dst, stride, add);
}

template <int outW>
AVX2_FN void Rows(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  switch (ReducedBasisSize(ReducedBasis(vertical))) {
    case 8: Reduce<outW, 8>(block, horizontal, vertical, dst, stride, add); break;
    case 4: Reduce<outW, 4>(block, horizontal, vertical, dst, stride, add); break;
    default: Reduce<outW, 2>(block, horizontal, vertical, dst, stride, add); break;
  }
}

// A macroblock's blocks at one output width: the size switch once for
// the width, per block for the height.
template <int outW>
AVX2_FN void Blocks(const ReducedIdctBlock* blocks, int count, int horizontal, bool add) {
  for (int i = 0; i < count; ++i) {
    const ReducedIdctBlock& b = blocks[i];
    if (b.dcOnly)
      ReducedIdctFlat(b.block, horizontal, b.vertical, b.dst, b.stride, add);
    else
      Rows<outW>(b.block, horizontal, b.vertical, b.dst, b.stride, add);
  }
}

AVX2_ENTRY void ReducedIdctAvx2(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  switch (ReducedBasisSize(ReducedBasis(horizontal))) {
    case 8: Rows<8>(block, horizontal, vertical, dst, stride, add); break;
    case 4: Rows<4>(block, horizontal, vertical, dst, stride, add); break;
    default: Rows<2>(block, horizontal, vertical, dst, stride, add); break;
  }
}

AVX2_ENTRY void ReducedIdctBlocksAvx2(const ReducedIdctBlock* blocks, int count, int horizontal, bool add) {
  switch (ReducedBasisSize(ReducedBasis(horizontal))) {
    case 8: Blocks<8>(blocks, count, horizontal, add); break;
    case 4: Blocks<4>(blocks, count, horizontal, add); break;
    default: Blocks<2>(blocks, count, horizontal, add); break;
  }
}

}  // namespace

void InitReducedIdctKernelsAvx2(ReducedIdctKernels& k) {
  k = ReducedIdctKernels{.block = ReducedIdctAvx2, .macroblock = ReducedIdctBlocksAvx2};
}

}  // namespace StreamDecoder
