// SSE2 form of the reduced prediction passes: eight (or four, two rows to a
// register) outputs per register, each tap a 16-bit multiply of the widened
// samples.
#include <emmintrin.h>

#include <cstring>

#include "ReducedMc.h"
#include "x86/KernelInit.h"
#include "x86/NarrowLoads.h"

namespace StreamDecoder {

namespace {

inline __m128i Bytes8(const uint8_t* p) { return LoadBytes8(p); }
inline __m128i Bytes4(const uint8_t* p) { return LoadBytes4(p); }
inline __m128i Bytes2(const uint8_t* p) { return LoadBytes2(p); }

// N bytes (8, 4 or 2) at p, averaged with v first when asked.
template <int N>
inline void Put(uint8_t* p, __m128i v, bool average) {
  if constexpr (N == 8) {
    if (average) v = _mm_avg_epu8(v, Bytes8(p));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  } else if constexpr (N == 4) {
    if (average) v = _mm_avg_epu8(v, Bytes4(p));
    const int x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, 4);
  } else {
    if (average) v = _mm_avg_epu8(v, Bytes2(p));
    const uint16_t x = uint16_t(_mm_cvtsi128_si32(v));
    std::memcpy(p, &x, 2);
  }
}

// Eight samples widened: a row of 8 at p, or rows of 4 at p and p + s.
struct Load8 {
  static __m128i At(const uint8_t* p, std::ptrdiff_t) { return _mm_unpacklo_epi8(Bytes8(p), _mm_setzero_si128()); }
};
struct Load4x2 {
  static __m128i At(const uint8_t* p, std::ptrdiff_t s) {
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(Bytes4(p), Bytes4(p + s)), _mm_setzero_si128());
  }
};

// The taps' sum over samples p[j * step], rounded and packed to bytes.
template <typename L>
inline __m128i Filter(const uint8_t* p, std::ptrdiff_t step, std::ptrdiff_t rows, const __m128i* t) {
  __m128i acc = _mm_add_epi16(_mm_set1_epi16(32), _mm_mullo_epi16(L::At(p, rows), t[0]));
  for (int j = 1; j < kReducedTaps; ++j) acc = _mm_add_epi16(acc, _mm_mullo_epi16(L::At(p + j * step, rows), t[j]));
  acc = _mm_srai_epi16(acc, 6);
  return _mm_packus_epi16(acc, acc);
}

// h rows of W outputs (16, 8 or 4) from taps stepping `step` at src;
// with Split, each row's halves go to a and b.
template <int W, bool Split>
void Pass(uint8_t* a, uint8_t* b, int dstStride, const uint8_t* src, int srcStride, std::ptrdiff_t step,
          const ReducedFilter& f, int h, bool average) {
  __m128i t[kReducedTaps];
  for (int j = 0; j < kReducedTaps; ++j) t[j] = _mm_set1_epi16(f.t[j]);
  if constexpr (W == 16 || W == 8) {
    for (int r = 0; r < h; ++r, a += dstStride, b += dstStride, src += srcStride) {
      const __m128i lo = Filter<Load8>(src, step, 0, t);
      if constexpr (W == 8) {
        if (Split) {
          Put<4>(a, lo, average);
          Put<4>(b, _mm_srli_si128(lo, 4), average);
        } else {
          Put<8>(a, lo, average);
        }
      } else {
        const __m128i hi = Filter<Load8>(src + 8, step, 0, t);
        Put<8>(a, lo, average);
        Put<8>(Split ? b : a + 8, hi, average);
      }
    }
  } else {
    int r = 0;
    for (; r + 1 < h; r += 2, a += 2 * dstStride, b += 2 * dstStride, src += 2 * srcStride) {
      const __m128i v = Filter<Load4x2>(src, step, srcStride, t);
      if (Split) {
        Put<2>(a, v, average);
        Put<2>(b, _mm_srli_si128(v, 2), average);
        Put<2>(a + dstStride, _mm_srli_si128(v, 4), average);
        Put<2>(b + dstStride, _mm_srli_si128(v, 6), average);
      } else {
        Put<4>(a, v, average);
        Put<4>(a + dstStride, _mm_srli_si128(v, 4), average);
      }
    }
    if (r < h) {  // an odd last row alone
      const __m128i v = Filter<Load4x2>(src, step, 0, t);
      if (Split) {
        Put<2>(a, v, average);
        Put<2>(b, _mm_srli_si128(v, 2), average);
      } else {
        Put<4>(a, v, average);
      }
    }
  }
}

void ReducedAcrossSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const ReducedFilter& f, int w,
                       int h, bool average) {
  switch (w) {
    case 16: Pass<16, false>(dst, dst, dstStride, src, srcStride, 1, f, h, average); break;
    case 8: Pass<8, false>(dst, dst, dstStride, src, srcStride, 1, f, h, average); break;
    case 4: Pass<4, false>(dst, dst, dstStride, src, srcStride, 1, f, h, average); break;
    default: ReducedAcrossC(dst, dstStride, src, srcStride, f, w, h, average); break;
  }
}

void ReducedDownSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const ReducedFilter& f, int w,
                     int h, bool average) {
  switch (w) {
    case 16: Pass<16, false>(dst, dst, dstStride, src, srcStride, srcStride, f, h, average); break;
    case 8: Pass<8, false>(dst, dst, dstStride, src, srcStride, srcStride, f, h, average); break;
    case 4: Pass<4, false>(dst, dst, dstStride, src, srcStride, srcStride, f, h, average); break;
    default: ReducedDownC(dst, dstStride, src, srcStride, f, w, h, average); break;
  }
}

void ReducedAcrossPairSse2(uint8_t* dst, int dstStride, const uint8_t* srcCb, const uint8_t* srcCr, int srcStride,
                           const ReducedFilter& f, int w, int h) {
  if (w != 8 && w != 4) {
    ReducedAcrossPairC(dst, dstStride, srcCb, srcCr, srcStride, f, w, h);
    return;
  }
  ReducedAcrossSse2(dst, dstStride, srcCb, srcStride, f, w, h, false);
  ReducedAcrossSse2(dst + w, dstStride, srcCr, srcStride, f, w, h, false);
}

void ReducedDownPairSse2(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* src, int srcStride,
                         const ReducedFilter& f, int w, int h, bool average) {
  switch (w) {
    case 8: Pass<16, true>(dstCb, dstCr, dstStride, src, srcStride, srcStride, f, h, average); break;
    case 4: Pass<8, true>(dstCb, dstCr, dstStride, src, srcStride, srcStride, f, h, average); break;
    case 2: Pass<4, true>(dstCb, dstCr, dstStride, src, srcStride, srcStride, f, h, average); break;
    default: ReducedDownPairC(dstCb, dstCr, dstStride, src, srcStride, f, w, h, average); break;
  }
}

// The fields' downs, each through the pass above.
void ReducedFieldsDownSse2(uint8_t* dst, int dstStride, const ReducedFieldParts& parts, int srcStride, int w, int n) {
  for (int p = 0; p < 2; ++p)
    for (int k = 0; k < parts.count; ++k)
      ReducedDownSse2(dst + p * dstStride, 2 * dstStride, parts.src[p + k], srcStride, *parts.f[p + k], w, n, k == 1);
}

void ReducedFieldsDownPairSse2(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const ReducedFieldParts& parts,
                               int srcStride, int w, int n) {
  for (int p = 0; p < 2; ++p)
    for (int k = 0; k < parts.count; ++k)
      ReducedDownPairSse2(dstCb + p * dstStride, dstCr + p * dstStride, 2 * dstStride, parts.src[p + k], srcStride,
                          *parts.f[p + k], w, n, k == 1);
}

}  // namespace

void InitReducedMcKernelsSse2(ReducedMcKernels& k) {
  k = ReducedMcKernels{.across = ReducedAcrossSse2,
                       .down = ReducedDownSse2,
                       .acrossPair = ReducedAcrossPairSse2,
                       .downPair = ReducedDownPairSse2,
                       .fieldsDown = ReducedFieldsDownSse2,
                       .fieldsDownPair = ReducedFieldsDownPairSse2};
}

}  // namespace StreamDecoder
