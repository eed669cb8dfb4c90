// SSE2 prediction kernels: the portable rounding, sixteen or eight samples a row.
#include <emmintrin.h>

#include <cstdint>

#include "Dsp.h"
#include "x86/KernelInit.h"

namespace StreamDecoder {

namespace {

template <int W>
inline __m128i Load(const uint8_t* p) {
  if constexpr (W == 16)
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  else
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <int W>
inline void Store(uint8_t* p, __m128i v) {
  if constexpr (W == 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  else
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// (a + b + c + d + 2) >> 2 on sixteen bytes, through 16-bit sums.
inline __m128i Avg4(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i z = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z)),
                             _mm_add_epi16(_mm_unpacklo_epi8(c, z), _mm_unpacklo_epi8(d, z)));
  __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z)),
                             _mm_add_epi16(_mm_unpackhi_epi8(c, z), _mm_unpackhi_epi8(d, z)));
  lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
  hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
  return _mm_packus_epi16(lo, hi);
}

// Horizontal pair sums of sixteen bytes a and b (b = a shifted by one
// sample), 16-bit, low and high halves.
struct PairSums {
  __m128i lo, hi;
};
inline PairSums Sums(__m128i a, __m128i b) {
  const __m128i z = _mm_setzero_si128();
  return {_mm_add_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z)),
          _mm_add_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z))};
}

// (upper + lower + 2) >> 2 of two rows' pair sums, packed to bytes.
inline __m128i Average(PairSums u, PairSums l) {
  const __m128i two = _mm_set1_epi16(2);
  return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(u.lo, l.lo), two), 2),
                          _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(u.hi, l.hi), two), 2));
}

template <int W, int HX, int HY, bool AVG>
void Kernel(uint8_t* dst, int ds, const uint8_t* src, int ss, int h) {
  if constexpr (HX && HY) {
    // Each row's pair sums serve the row above it and the row below.
    PairSums upper = Sums(Load<W>(src), Load<W>(src + 1));
    for (int r = 0; r < h; ++r, dst += ds, src += ss) {
      const PairSums lower = Sums(Load<W>(src + ss), Load<W>(src + ss + 1));
      __m128i p = Average(upper, lower);
      if (AVG) p = _mm_avg_epu8(Load<W>(dst), p);
      Store<W>(dst, p);
      upper = lower;
    }
    return;
  }
  for (int r = 0; r < h; ++r, dst += ds, src += ss) {
    __m128i p;
    if (!HX && !HY)
      p = Load<W>(src);
    else if (HX && !HY)
      p = _mm_avg_epu8(Load<W>(src), Load<W>(src + 1));
    else if (!HX && HY)
      p = _mm_avg_epu8(Load<W>(src), Load<W>(src + ss));
    else
      p = Avg4(Load<W>(src), Load<W>(src + 1), Load<W>(src + ss), Load<W>(src + ss + 1));
    if (AVG) p = _mm_avg_epu8(Load<W>(dst), p);
    Store<W>(dst, p);
  }
}

// Both chroma planes' rows side by side in one register.
inline __m128i LoadPair(const uint8_t* a, const uint8_t* b) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
}

template <int HX, int HY, bool AVG>
void PairKernel(uint8_t* dcb, uint8_t* dcr, int ds, const uint8_t* scb, const uint8_t* scr, int ss, int h) {
  for (int r = 0; r < h; ++r, dcb += ds, dcr += ds, scb += ss, scr += ss) {
    __m128i p;
    if (!HX && !HY)
      p = LoadPair(scb, scr);
    else if (HX && !HY)
      p = _mm_avg_epu8(LoadPair(scb, scr), LoadPair(scb + 1, scr + 1));
    else if (!HX && HY)
      p = _mm_avg_epu8(LoadPair(scb, scr), LoadPair(scb + ss, scr + ss));
    else
      p = Avg4(LoadPair(scb, scr), LoadPair(scb + 1, scr + 1), LoadPair(scb + ss, scr + ss),
               LoadPair(scb + ss + 1, scr + ss + 1));
    if (AVG) p = _mm_avg_epu8(LoadPair(dcb, dcr), p);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dcb), p);
    _mm_storeh_pi(reinterpret_cast<__m64*>(dcr), _mm_castsi128_ps(p));
  }
}

const McPairKernel kMcPairSse2[2][4] = {
    {PairKernel<0, 0, false>, PairKernel<0, 1, false>, PairKernel<1, 0, false>, PairKernel<1, 1, false>},
    {PairKernel<0, 0, true>, PairKernel<0, 1, true>, PairKernel<1, 0, true>, PairKernel<1, 1, true>},
};

// Indexed [average][width 16 / 8][hx * 2 + hy].
const McKernel kMcSse2[2][2][4] = {
    {{Kernel<16, 0, 0, false>, Kernel<16, 0, 1, false>, Kernel<16, 1, 0, false>, Kernel<16, 1, 1, false>},
     {Kernel<8, 0, 0, false>, Kernel<8, 0, 1, false>, Kernel<8, 1, 0, false>, Kernel<8, 1, 1, false>}},
    {{Kernel<16, 0, 0, true>, Kernel<16, 0, 1, true>, Kernel<16, 1, 0, true>, Kernel<16, 1, 1, true>},
     {Kernel<8, 0, 0, true>, Kernel<8, 0, 1, true>, Kernel<8, 1, 0, true>, Kernel<8, 1, 1, true>}},
};

}  // namespace

void InitMcKernelsSse2(McKernels& k) { k = McKernels{.block = kMcSse2, .pair = kMcPairSse2}; }

}  // namespace StreamDecoder
