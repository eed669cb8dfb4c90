// SSE2 form of the reduced inverse DCT: the pass down works on whole
// coefficient rows, pairs of rows at a time through multiply-add (stopping
// at the last pair with a coded row: most blocks end early); the pass
// across forms each output as a multiply-add of a row with one basis row
// and sums the lanes.
#include <emmintrin.h>

#include <cstring>

#include "ReducedIdct.h"
#include "x86/KernelInit.h"

namespace StreamDecoder {

namespace {

// Lane sums of four vectors of four 32-bit values: {sum p0, sum p1, sum p2, sum p3}.
inline __m128i Sum4(__m128i p0, __m128i p1, __m128i p2, __m128i p3) {
  const __m128i t0 = _mm_add_epi32(_mm_unpacklo_epi32(p0, p1), _mm_unpackhi_epi32(p0, p1));
  const __m128i t1 = _mm_add_epi32(_mm_unpacklo_epi32(p2, p3), _mm_unpackhi_epi32(p2, p3));
  return _mm_add_epi32(_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1));
}

// The first N bytes of dst widened to 16 bits (N = 8, 4 or 2).
template <int N>
inline __m128i LoadDst(const uint8_t* dst) {
  __m128i v;
  if constexpr (N == 8) {
    v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
  } else {
    int x = 0;
    std::memcpy(&x, dst, N);
    v = _mm_cvtsi32_si128(x);
  }
  return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

template <int N>
inline void StoreDst(uint8_t* dst, __m128i bytes) {
  if constexpr (N == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
  } else {
    const int x = _mm_cvtsi128_si32(bytes);
    std::memcpy(dst, &x, N);
  }
}

template <int outW, int outH>
void Transform(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  const ReducedIdctTables& t = kReducedIdctTables;
  __m128i* in = reinterpret_cast<__m128i*>(block);
  __m128i x[8];
  for (int k = 0; k < 8; ++k) x[k] = _mm_load_si128(in + k);
  const __m128i zero = _mm_setzero_si128();
  for (int k = 0; k < 8; ++k) _mm_store_si128(in + k, zero);
  // Pairs of rows down to the last coded one.
  int pairs = 4;
  while (pairs > 1 &&
         _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(x[2 * pairs - 2], x[2 * pairs - 1]), zero)) == 0xFFFF)
    --pairs;
  __m128i lo[4], hi[4];
  for (int j = 0; j < pairs; ++j) {
    lo[j] = _mm_unpacklo_epi16(x[2 * j], x[2 * j + 1]);
    hi[j] = _mm_unpackhi_epi16(x[2 * j], x[2 * j + 1]);
  }
  const __m128i roundDown = _mm_set1_epi32(1 << (kDownShift - 1));
  const __m128i roundAcross = _mm_set1_epi32(1 << (kAcrossShift - 1));
  const int16_t(*bh)[8] = t.b[horizontal];
  const __m128i h0 = _mm_load_si128(reinterpret_cast<const __m128i*>(bh[0]));
  const __m128i h1 = _mm_load_si128(reinterpret_cast<const __m128i*>(bh[1]));
  for (int m = 0; m < outH; ++m, dst += stride) {
    // Down: row m of Z, eight columns.
    const int32_t* c = t.pairs[vertical][m];
    __m128i c0 = _mm_set1_epi32(c[0]);
    __m128i accLo = _mm_madd_epi16(lo[0], c0), accHi = _mm_madd_epi16(hi[0], c0);
    for (int j = 1; j < pairs; ++j) {
      const __m128i cj = _mm_set1_epi32(c[j]);
      accLo = _mm_add_epi32(accLo, _mm_madd_epi16(lo[j], cj));
      accHi = _mm_add_epi32(accHi, _mm_madd_epi16(hi[j], cj));
    }
    const __m128i z = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(accLo, roundDown), kDownShift),
                                      _mm_srai_epi32(_mm_add_epi32(accHi, roundDown), kDownShift));
    // Across: the row's outputs.
    __m128i y;
    if constexpr (outW == 2) {
      const __m128i p0 = _mm_madd_epi16(z, h0), p1 = _mm_madd_epi16(z, h1);
      const __m128i s = Sum4(p0, p1, zero, zero);
      y = _mm_srai_epi32(_mm_add_epi32(s, roundAcross), kAcrossShift);
      y = _mm_packs_epi32(y, y);
    } else {
      const __m128i h2 = _mm_load_si128(reinterpret_cast<const __m128i*>(bh[2]));
      const __m128i h3 = _mm_load_si128(reinterpret_cast<const __m128i*>(bh[3]));
      __m128i s = Sum4(_mm_madd_epi16(z, h0), _mm_madd_epi16(z, h1), _mm_madd_epi16(z, h2), _mm_madd_epi16(z, h3));
      __m128i yLo = _mm_srai_epi32(_mm_add_epi32(s, roundAcross), kAcrossShift), yHi = yLo;
      if constexpr (outW == 8) {
        const __m128i* b4 = reinterpret_cast<const __m128i*>(bh[4]);
        s = Sum4(_mm_madd_epi16(z, _mm_load_si128(b4)), _mm_madd_epi16(z, _mm_load_si128(b4 + 1)),
                 _mm_madd_epi16(z, _mm_load_si128(b4 + 2)), _mm_madd_epi16(z, _mm_load_si128(b4 + 3)));
        yHi = _mm_srai_epi32(_mm_add_epi32(s, roundAcross), kAcrossShift);
      }
      y = _mm_packs_epi32(yLo, yHi);
    }
    if (add) y = _mm_add_epi16(y, LoadDst<outW>(dst));
    StoreDst<outW>(dst, _mm_packus_epi16(y, y));
  }
}

// The product form: the nonzero coefficient pairs found with one compare
// per four pairs, each broadcast and multiplied with its table entry.
template <int W, int H>
void Product(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  constexpr int N = W * H, Q = (N + 3) / 4;  // registers of four outputs
  __m128i* in = reinterpret_cast<__m128i*>(block);
  const __m128i zero = _mm_setzero_si128();
  uint32_t empty = 0;
  for (int q = 0; q < 8; ++q)
    empty |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(in + q), zero)))) << (4 * q);
  const auto& t = kReducedProductTables.p[horizontal][vertical];
  __m128i acc[Q];
  for (int q = 0; q < Q; ++q) acc[q] = zero;
  for (uint32_t mask = ~empty; mask; mask &= mask - 1) {
    const int j = __builtin_ctz(mask);
    int32_t pair;
    std::memcpy(&pair, block + 2 * j, 4);
    const __m128i c = _mm_set1_epi32(pair);
    const __m128i* e = reinterpret_cast<const __m128i*>(t[j]);
    for (int q = 0; q < Q; ++q) acc[q] = _mm_add_epi32(acc[q], _mm_madd_epi16(c, _mm_load_si128(e + q)));
  }
  for (int q = 0; q < 8; ++q) _mm_storeu_si128(in + q, zero);
  const __m128i round = _mm_set1_epi32(1 << (kProductShift - 1));
  for (int q = 0; q < Q; ++q) acc[q] = _mm_srai_epi32(_mm_add_epi32(acc[q], round), kProductShift);
  __m128i y0 = _mm_packs_epi32(acc[0], Q > 1 ? acc[1] : zero), y1 = zero;
  if constexpr (Q > 2) y1 = _mm_packs_epi32(acc[2], acc[3]);
  if (add) {
    uint64_t lo, hi;
    ReducedRowsLoad<W, H>(dst, stride, lo, hi);
    const __m128i d = _mm_set_epi64x(int64_t(hi), int64_t(lo));
    y0 = _mm_adds_epi16(y0, _mm_unpacklo_epi8(d, zero));
    y1 = _mm_adds_epi16(y1, _mm_unpackhi_epi8(d, zero));
  }
  const __m128i bytes = _mm_packus_epi16(y0, y1);
  ReducedRowsStore<W, H>(dst, stride, uint64_t(_mm_cvtsi128_si64(bytes)),
                         uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes))));
}

template <int W, int H>
void Reduce(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  if constexpr (ReducedIsProduct(W, H))
    Product<W, H>(block, horizontal, vertical, dst, stride, add);
  else
    Transform<W, H>(block, horizontal, vertical, dst, stride, add);
}

template <int outW>
void Rows(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  switch (ReducedBasisSize(ReducedBasis(vertical))) {
    case 8: Reduce<outW, 8>(block, horizontal, vertical, dst, stride, add); break;
    case 4: Reduce<outW, 4>(block, horizontal, vertical, dst, stride, add); break;
    default: Reduce<outW, 2>(block, horizontal, vertical, dst, stride, add); break;
  }
}

void ReducedIdctSse2(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  switch (ReducedBasisSize(ReducedBasis(horizontal))) {
    case 8: Rows<8>(block, horizontal, vertical, dst, stride, add); break;
    case 4: Rows<4>(block, horizontal, vertical, dst, stride, add); break;
    default: Rows<2>(block, horizontal, vertical, dst, stride, add); break;
  }
}

void ReducedIdctBlocksSse2(const ReducedIdctBlock* blocks, int count, int horizontal, bool add) {
  for (int i = 0; i < count; ++i) {
    const ReducedIdctBlock& b = blocks[i];
    if (b.dcOnly)
      ReducedIdctFlat(b.block, horizontal, b.vertical, b.dst, b.stride, add);
    else
      ReducedIdctSse2(b.block, horizontal, b.vertical, b.dst, b.stride, add);
  }
}

}  // namespace

void InitReducedIdctKernelsSse2(ReducedIdctKernels& k) {
  k = ReducedIdctKernels{.block = ReducedIdctSse2, .macroblock = ReducedIdctBlocksSse2};
}

}  // namespace StreamDecoder
