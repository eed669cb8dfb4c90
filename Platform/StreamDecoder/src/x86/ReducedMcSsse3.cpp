// SSSE3 form of the reduced prediction passes: samples paired with their
// neighbours by byte shuffles (across) or by interleaving rows (down), each
// pair of taps one byte multiply-add (the pair sums stay far inside 16 bits
// and the four taps' sum fits them exactly), then the rounding shift as a
// rounding multiply: (x * 512 + 2^14) >> 15 = (x + 32) >> 6.
#include <tmmintrin.h>

#include <cstring>

#include "ReducedMc.h"
#include "x86/KernelInit.h"
#include "x86/NarrowLoads.h"

#define SSSE3_FN __attribute__((target("ssse3"), always_inline)) inline
#define SSSE3_ENTRY __attribute__((target("ssse3")))

namespace StreamDecoder {

namespace {

SSSE3_FN __m128i L16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
SSSE3_FN __m128i L8(const uint8_t* p) { return LoadBytes8(p); }
SSSE3_FN __m128i L4(const uint8_t* p) { return LoadBytes4(p); }
SSSE3_FN __m128i L2(const uint8_t* p) { return LoadBytes2(p); }
SSSE3_FN void S16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
SSSE3_FN void S8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
SSSE3_FN void S4(uint8_t* p, __m128i v) {
  const int x = _mm_cvtsi128_si32(v);
  std::memcpy(p, &x, 4);
}
SSSE3_FN void S2(uint8_t* p, __m128i v) {
  const uint16_t x = uint16_t(_mm_cvtsi128_si32(v));
  std::memcpy(p, &x, 2);
}

// n bytes (16, 8, 4 or 2) at p, averaged with v first when asked.
template <int N>
SSSE3_FN void Put(uint8_t* p, __m128i v, bool average) {
  if constexpr (N == 16) {
    if (average) v = _mm_avg_epu8(v, L16(p));
    S16(p, v);
  } else if constexpr (N == 8) {
    if (average) v = _mm_avg_epu8(v, L8(p));
    S8(p, v);
  } else if constexpr (N == 4) {
    if (average) v = _mm_avg_epu8(v, L4(p));
    S4(p, v);
  } else {
    if (average) v = _mm_avg_epu8(v, L2(p));
    S2(p, v);
  }
}

struct Taps {
  __m128i t01, t23;
};

SSSE3_FN Taps TapsOf(const ReducedFilter& f) {
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(f.pairs[0])),
          _mm_load_si128(reinterpret_cast<const __m128i*>(f.pairs[1]))};
}

// (x + 32) >> 6 of two sums, packed to bytes with clipping.
SSSE3_FN __m128i Round(__m128i lo, __m128i hi) {
  const __m128i k = _mm_set1_epi16(512);
  return _mm_packus_epi16(_mm_mulhrs_epi16(lo, k), _mm_mulhrs_epi16(hi, k));
}

// Shuffles pairing sample c with c + 1 (first) and c + 2 with c + 3
// (second) for eight outputs, from registers laid out as the loads below.
#define SHUF(...) _mm_setr_epi8(__VA_ARGS__)
// 16 samples at p (0..15): outputs 0..7.
SSSE3_FN __m128i Pair01x16() { return SHUF(0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8); }
SSSE3_FN __m128i Pair23x16() { return SHUF(2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10); }
// 16 samples at p + 3: outputs 8..15.
SSSE3_FN __m128i Pair01x16b() { return SHUF(5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13); }
SSSE3_FN __m128i Pair23x16b() { return SHUF(7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15); }
// 8 at p, then 8 at p + 3 (sample k >= 3 also at k + 5): outputs 0..7.
SSSE3_FN __m128i Pair01x8() { return SHUF(0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 13); }
SSSE3_FN __m128i Pair23x8() { return SHUF(2, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15); }
// Twice (4 at p, 4 at p + 3): outputs 0..3 of two rows.
SSSE3_FN __m128i Pair01x4() { return SHUF(0, 1, 1, 2, 2, 3, 3, 5, 8, 9, 9, 10, 10, 11, 11, 13); }
SSSE3_FN __m128i Pair23x4() { return SHUF(2, 3, 4, 5, 5, 6, 6, 7, 10, 11, 12, 13, 13, 14, 14, 15); }
// Twice (4 at p, 2 at p + 3): outputs 0..1 of two rows, side by side.
SSSE3_FN __m128i Pair01x2() { return SHUF(0, 1, 1, 2, 8, 9, 9, 10, 0, 1, 1, 2, 8, 9, 9, 10); }
SSSE3_FN __m128i Pair23x2() { return SHUF(2, 3, 4, 5, 10, 11, 12, 13, 2, 3, 4, 5, 10, 11, 12, 13); }

SSSE3_FN __m128i Sum(__m128i v, __m128i s01, __m128i s23, const Taps& t) {
  return _mm_add_epi16(_mm_maddubs_epi16(_mm_shuffle_epi8(v, s01), t.t01),
                       _mm_maddubs_epi16(_mm_shuffle_epi8(v, s23), t.t23));
}

// The w + 3 samples a row of W outputs reads, for the shuffles above.
SSSE3_FN __m128i Row8(const uint8_t* p) {
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(L8(p)), reinterpret_cast<const double*>(p + 3)));
}
SSSE3_FN __m128i Row4(const uint8_t* p) { return _mm_unpacklo_epi32(L4(p), L4(p + 3)); }
SSSE3_FN __m128i Row2(const uint8_t* p) { return _mm_unpacklo_epi32(L4(p), L2(p + 3)); }

// Four sums across of each of the rows at cb and cr, side by side.
SSSE3_FN __m128i PairSums4(const uint8_t* cb, const uint8_t* cr, const Taps& t) {
  return Sum(_mm_unpacklo_epi64(Row4(cb), Row4(cr)), Pair01x4(), Pair23x4(), t);
}

// Eight sums across of the row at p (16-bit, unrounded).
SSSE3_FN __m128i Across8(const uint8_t* p, const Taps& t) { return Sum(Row8(p), Pair01x8(), Pair23x8(), t); }

template <int W>
SSSE3_ENTRY void Across(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const Taps& t, int h,
                        bool average) {
  if constexpr (W == 16) {
    for (int r = 0; r < h; ++r, dst += dstStride, src += srcStride) {
      const __m128i a = L16(src), b = L16(src + 3);
      Put<16>(dst, Round(Sum(a, Pair01x16(), Pair23x16(), t), Sum(b, Pair01x16b(), Pair23x16b(), t)), average);
    }
  } else if constexpr (W == 8) {
    int r = 0;
    for (; r + 1 < h; r += 2, dst += 2 * dstStride, src += 2 * srcStride) {
      const __m128i v = Round(Across8(src, t), Across8(src + srcStride, t));
      Put<8>(dst, v, average);
      Put<8>(dst + dstStride, _mm_unpackhi_epi64(v, v), average);
    }
    if (r < h) Put<8>(dst, Round(Across8(src, t), _mm_setzero_si128()), average);
  } else {
    int r = 0;
    for (; r + 1 < h; r += 2, dst += 2 * dstStride, src += 2 * srcStride) {
      const __m128i v = _mm_unpacklo_epi64(Row4(src), Row4(src + srcStride));
      const __m128i s = Round(Sum(v, Pair01x4(), Pair23x4(), t), _mm_setzero_si128());
      Put<4>(dst, s, average);
      Put<4>(dst + dstStride, _mm_srli_si128(s, 4), average);
    }
    if (r < h) Put<4>(dst, Round(Sum(Row4(src), Pair01x4(), Pair23x4(), t), _mm_setzero_si128()), average);
  }
}

// Down: rows r and r + 1 interleaved byte by byte, so that one multiply-add
// applies taps (0, 1) and the pair two rows further taps (2, 3).
template <int W>
SSSE3_FN __m128i LoadRow(const uint8_t* p) {
  if constexpr (W == 16)
    return L16(p);
  else if constexpr (W == 8)
    return L8(p);
  else if constexpr (W == 4)
    return L4(p);
  else
    return L2(p);
}

// Where a row of W down outputs goes: one plane, or split in halves
// between Cb and Cr.
template <int W, bool Split>
SSSE3_FN void Store(uint8_t* a, uint8_t* b, __m128i v, bool average) {
  if constexpr (!Split) {
    Put<W>(a, v, average);
  } else {
    Put<W / 2>(a, v, average);
    Put<W / 2>(b, _mm_srli_si128(v, W / 2), average);
  }
}

template <int W, bool Split>
SSSE3_FN void Down(uint8_t* a, uint8_t* b, int dstStride, const uint8_t* src, int srcStride, const ReducedFilter& f,
                   int h, bool average) {
  if (f.identity) {
    src += srcStride;
    for (int r = 0; r < h; ++r, a += dstStride, b += dstStride, src += srcStride)
      Store<W, Split>(a, b, LoadRow<W>(src), average);
    return;
  }
  const Taps t = TapsOf(f);
  const std::ptrdiff_t s = srcStride;
  if constexpr (W == 16) {
    __m128i r1 = L16(src + s), r2 = L16(src + 2 * s);
    const __m128i r0 = L16(src);
    __m128i u0l = _mm_unpacklo_epi8(r0, r1), u0h = _mm_unpackhi_epi8(r0, r1);
    __m128i u1l = _mm_unpacklo_epi8(r1, r2), u1h = _mm_unpackhi_epi8(r1, r2);
    src += 3 * s;
    for (int r = 0; r < h; ++r, a += dstStride, b += dstStride, src += s) {
      const __m128i r3 = L16(src);
      const __m128i u2l = _mm_unpacklo_epi8(r2, r3), u2h = _mm_unpackhi_epi8(r2, r3);
      const __m128i lo = _mm_add_epi16(_mm_maddubs_epi16(u0l, t.t01), _mm_maddubs_epi16(u2l, t.t23));
      const __m128i hi = _mm_add_epi16(_mm_maddubs_epi16(u0h, t.t01), _mm_maddubs_epi16(u2h, t.t23));
      Store<16, Split>(a, b, Round(lo, hi), average);
      u0l = u1l;
      u0h = u1h;
      u1l = u2l;
      u1h = u2h;
      r2 = r3;
    }
  } else if constexpr (W == 8) {
    __m128i r2 = L8(src + 2 * s);
    __m128i u0 = _mm_unpacklo_epi8(L8(src), L8(src + s)), u1 = _mm_unpacklo_epi8(L8(src + s), r2);
    src += 3 * s;
    int r = 0;
    for (; r + 1 < h; r += 2, a += 2 * dstStride, b += 2 * dstStride, src += 2 * s) {
      const __m128i r3 = L8(src), r4 = L8(src + s);
      const __m128i u2 = _mm_unpacklo_epi8(r2, r3), u3 = _mm_unpacklo_epi8(r3, r4);
      const __m128i v0 = _mm_add_epi16(_mm_maddubs_epi16(u0, t.t01), _mm_maddubs_epi16(u2, t.t23));
      const __m128i v1 = _mm_add_epi16(_mm_maddubs_epi16(u1, t.t01), _mm_maddubs_epi16(u3, t.t23));
      const __m128i v = Round(v0, v1);
      Store<8, Split>(a, b, v, average);
      Store<8, Split>(a + dstStride, b + dstStride, _mm_unpackhi_epi64(v, v), average);
      u0 = u2;
      u1 = u3;
      r2 = r4;
    }
    if (r < h) {
      const __m128i u2 = _mm_unpacklo_epi8(r2, L8(src));
      Store<8, Split>(a, b,
                      Round(_mm_add_epi16(_mm_maddubs_epi16(u0, t.t01), _mm_maddubs_epi16(u2, t.t23)),
                            _mm_setzero_si128()),
                      average);
    }
  } else {
    // Two rows of outputs per register: the pairs of rows r, r + 1 low,
    // those of r + 1, r + 2 high (output row r + 1 from byte 4 on).
    __m128i r0 = LoadRow<W>(src), r1 = LoadRow<W>(src + s);
    int r = 0;
    for (; r + 1 < h; r += 2, a += 2 * dstStride, b += 2 * dstStride, src += 2 * s) {
      const __m128i r2 = LoadRow<W>(src + 2 * s), r3 = LoadRow<W>(src + 3 * s), r4 = LoadRow<W>(src + 4 * s);
      const __m128i x0 = _mm_unpacklo_epi64(_mm_unpacklo_epi8(r0, r1), _mm_unpacklo_epi8(r1, r2));
      const __m128i x2 = _mm_unpacklo_epi64(_mm_unpacklo_epi8(r2, r3), _mm_unpacklo_epi8(r3, r4));
      const __m128i v =
          Round(_mm_add_epi16(_mm_maddubs_epi16(x0, t.t01), _mm_maddubs_epi16(x2, t.t23)), _mm_setzero_si128());
      Store<W, Split>(a, b, v, average);
      Store<W, Split>(a + dstStride, b + dstStride, _mm_srli_si128(v, 4), average);
      r0 = r2;
      r1 = r3;
    }
    if (r < h) {
      const __m128i r2 = LoadRow<W>(src + 2 * s), r3 = LoadRow<W>(src + 3 * s);
      const __m128i x0 = _mm_unpacklo_epi8(r0, r1), x2 = _mm_unpacklo_epi8(r2, r3);
      Store<W, Split>(a, b,
                      Round(_mm_add_epi16(_mm_maddubs_epi16(x0, t.t01), _mm_maddubs_epi16(x2, t.t23)),
                            _mm_setzero_si128()),
                      average);
    }
  }
}

// Both fields' downs, the parts in turn (a second part averaged in).
template <int W, bool Split>
SSSE3_FN void FieldsDown(uint8_t* a, uint8_t* b, int dstStride, const ReducedFieldParts& parts, int srcStride,
                         int n) {
  const std::ptrdiff_t ds = dstStride;
  const int s2 = 2 * dstStride;
  if (parts.count == 1) {
    Down<W, Split>(a, b, s2, parts.src[0], srcStride, *parts.f[0], n, false);
    Down<W, Split>(a + ds, b + ds, s2, parts.src[1], srcStride, *parts.f[1], n, false);
    return;
  }
  Down<W, Split>(a, b, s2, parts.src[0], srcStride, *parts.f[0], n, false);
  Down<W, Split>(a, b, s2, parts.src[1], srcStride, *parts.f[1], n, true);
  Down<W, Split>(a + ds, b + ds, s2, parts.src[1], srcStride, *parts.f[1], n, false);
  Down<W, Split>(a + ds, b + ds, s2, parts.src[2], srcStride, *parts.f[2], n, true);
}

SSSE3_ENTRY void ReducedAcrossSsse3(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride,
                                    const ReducedFilter& f, int w, int h, bool average) {
  const Taps t = TapsOf(f);
  switch (w) {
    case 16: Across<16>(dst, dstStride, src, srcStride, t, h, average); break;
    case 8: Across<8>(dst, dstStride, src, srcStride, t, h, average); break;
    case 4: Across<4>(dst, dstStride, src, srcStride, t, h, average); break;
    default: ReducedAcrossC(dst, dstStride, src, srcStride, f, w, h, average); break;
  }
}

SSSE3_ENTRY void ReducedDownSsse3(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride,
                                  const ReducedFilter& f, int w, int h, bool average) {
  switch (w) {
    case 16: Down<16, false>(dst, dst, dstStride, src, srcStride, f, h, average); break;
    case 8: Down<8, false>(dst, dst, dstStride, src, srcStride, f, h, average); break;
    case 4: Down<4, false>(dst, dst, dstStride, src, srcStride, f, h, average); break;
    default: Down<2, false>(dst, dst, dstStride, src, srcStride, f, h, average); break;
  }
}

SSSE3_ENTRY void ReducedAcrossPairSsse3(uint8_t* dst, int dstStride, const uint8_t* srcCb, const uint8_t* srcCr,
                                        int srcStride, const ReducedFilter& f, int w, int h) {
  const Taps t = TapsOf(f);
  switch (w) {
    case 8:
      for (int r = 0; r < h; ++r, dst += dstStride, srcCb += srcStride, srcCr += srcStride)
        S16(dst, Round(Across8(srcCb, t), Across8(srcCr, t)));
      break;
    case 4:
      for (int r = 0; r < h; ++r, dst += dstStride, srcCb += srcStride, srcCr += srcStride)
        S8(dst, Round(PairSums4(srcCb, srcCr, t), _mm_setzero_si128()));
      break;
    case 2:
      for (int r = 0; r < h; ++r, dst += dstStride, srcCb += srcStride, srcCr += srcStride)
        S4(dst,
           Round(Sum(_mm_unpacklo_epi64(Row2(srcCb), Row2(srcCr)), Pair01x2(), Pair23x2(), t), _mm_setzero_si128()));
      break;
    default: ReducedAcrossPairC(dst, dstStride, srcCb, srcCr, srcStride, f, w, h); break;
  }
}

SSSE3_ENTRY void ReducedDownPairSsse3(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* src,
                                      int srcStride, const ReducedFilter& f, int w, int h, bool average) {
  switch (w) {
    case 8: Down<16, true>(dstCb, dstCr, dstStride, src, srcStride, f, h, average); break;
    case 4: Down<8, true>(dstCb, dstCr, dstStride, src, srcStride, f, h, average); break;
    case 2: Down<4, true>(dstCb, dstCr, dstStride, src, srcStride, f, h, average); break;
    default: ReducedDownPairC(dstCb, dstCr, dstStride, src, srcStride, f, w, h, average); break;
  }
}

SSSE3_ENTRY void ReducedFieldsDownSsse3(uint8_t* dst, int dstStride, const ReducedFieldParts& parts, int srcStride,
                                        int w, int n) {
  switch (w) {
    case 16: FieldsDown<16, false>(dst, dst, dstStride, parts, srcStride, n); break;
    case 8: FieldsDown<8, false>(dst, dst, dstStride, parts, srcStride, n); break;
    case 4: FieldsDown<4, false>(dst, dst, dstStride, parts, srcStride, n); break;
    default: FieldsDown<2, false>(dst, dst, dstStride, parts, srcStride, n); break;
  }
}

SSSE3_ENTRY void ReducedFieldsDownPairSsse3(uint8_t* dstCb, uint8_t* dstCr, int dstStride,
                                            const ReducedFieldParts& parts, int srcStride, int w, int n) {
  switch (w) {
    case 8: FieldsDown<16, true>(dstCb, dstCr, dstStride, parts, srcStride, n); break;
    case 4: FieldsDown<8, true>(dstCb, dstCr, dstStride, parts, srcStride, n); break;
    case 2: FieldsDown<4, true>(dstCb, dstCr, dstStride, parts, srcStride, n); break;
    default: ReducedFieldsDownPairC(dstCb, dstCr, dstStride, parts, srcStride, w, n); break;
  }
}

}  // namespace

void InitReducedMcKernelsSsse3(ReducedMcKernels& k) {
  k = ReducedMcKernels{.across = ReducedAcrossSsse3,
                       .down = ReducedDownSsse3,
                       .acrossPair = ReducedAcrossPairSsse3,
                       .downPair = ReducedDownPairSsse3,
                       .fieldsDown = ReducedFieldsDownSsse3,
                       .fieldsDownPair = ReducedFieldsDownPairSsse3};
}

}  // namespace StreamDecoder
