// AVX2 prediction kernels: the portable rounding. The four-sample average
// works two rows per register (sixteen-wide rows in the two halves of a
// 256-bit register, eight-wide rows in the two halves of a 128-bit one) and
// keeps each row's horizontal sums for the next row; the copies and two-sample
// averages take one row per 128-bit register, which is as fast and needs no
// lane crossing.
#include <immintrin.h>

#include <cstdint>

#include "Dsp.h"
#include "x86/KernelInit.h"

#define AVX2_FN __attribute__((target("avx2"), always_inline)) inline
#define AVX2_ENTRY __attribute__((target("avx2")))

namespace StreamDecoder {

namespace {

AVX2_FN __m128i L16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
AVX2_FN __m128i L8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// Rows p and p + s.
AVX2_FN __m256i Rows16(const uint8_t* p, int s) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(L16(p)), L16(p + s), 1);
}
AVX2_FN __m128i Rows8(const uint8_t* p, int s) { return _mm_unpacklo_epi64(L8(p), L8(p + s)); }

AVX2_FN void Store16(uint8_t* p, int s, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + s), _mm256_extracti128_si256(v, 1));
}
AVX2_FN void Store8(uint8_t* p, int s, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  _mm_storeh_pi(reinterpret_cast<__m64*>(p + s), _mm_castsi128_ps(v));
}

// Horizontal pair sums of one row, 16-bit.
AVX2_FN __m256i Sum16(const uint8_t* p) {
  return _mm256_add_epi16(_mm256_cvtepu8_epi16(L16(p)), _mm256_cvtepu8_epi16(L16(p + 1)));
}
AVX2_FN __m128i Sum8(const uint8_t* p) {
  return _mm_add_epi16(_mm_cvtepu8_epi16(L8(p)), _mm_cvtepu8_epi16(L8(p + 1)));
}

// One row at a time: the copies and two-sample averages.
template <int HX, int HY, bool AVG>
AVX2_FN void ByRow16(uint8_t* dst, int ds, const uint8_t* src, int ss, int h) {
  for (int r = 0; r < h; ++r, dst += ds, src += ss) {
    __m128i p = L16(src);
    if constexpr (HX) p = _mm_avg_epu8(p, L16(src + 1));
    if constexpr (HY) p = _mm_avg_epu8(p, L16(src + ss));
    if constexpr (AVG) p = _mm_avg_epu8(L16(dst), p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), p);
  }
}

template <int HX, int HY, bool AVG>
AVX2_ENTRY void Kernel16(uint8_t* dst, int ds, const uint8_t* src, int ss, int h) {
  if constexpr (!(HX && HY)) {
    ByRow16<HX, HY, AVG>(dst, ds, src, ss, h);
    return;
  }
  const __m256i two = _mm256_set1_epi16(2);
  __m256i sum = HX && HY ? Sum16(src) : _mm256_setzero_si256();
  int r = 0;
  for (; r + 2 <= h; r += 2, dst += 2 * ds, src += 2 * ss) {
    __m256i p;
    if constexpr (!HX && !HY) {
      p = Rows16(src, ss);
    } else if constexpr (HX && !HY) {
      p = _mm256_avg_epu8(Rows16(src, ss), Rows16(src + 1, ss));
    } else if constexpr (!HX && HY) {
      p = _mm256_avg_epu8(Rows16(src, ss), Rows16(src + ss, ss));
    } else {
      const __m256i s1 = Sum16(src + ss), s2 = Sum16(src + 2 * ss);
      const __m256i a = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(sum, s1), two), 2);
      const __m256i b = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(s1, s2), two), 2);
      p = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
      sum = s2;
    }
    if constexpr (AVG) p = _mm256_avg_epu8(Rows16(dst, ds), p);
    Store16(dst, ds, p);
  }
  if (r < h) {
    __m128i p;
    if constexpr (!HX && !HY) {
      p = L16(src);
    } else if constexpr (HX && !HY) {
      p = _mm_avg_epu8(L16(src), L16(src + 1));
    } else if constexpr (!HX && HY) {
      p = _mm_avg_epu8(L16(src), L16(src + ss));
    } else {
      const __m256i a = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(sum, Sum16(src + ss)), two), 2);
      p = _mm_packus_epi16(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    }
    if constexpr (AVG) p = _mm_avg_epu8(L16(dst), p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), p);
  }
}

template <int HX, int HY, bool AVG>
AVX2_FN void ByRow8(uint8_t* dst, int ds, const uint8_t* src, int ss, int h) {
  for (int r = 0; r < h; ++r, dst += ds, src += ss) {
    __m128i p = L8(src);
    if constexpr (HX) p = _mm_avg_epu8(p, L8(src + 1));
    if constexpr (HY) p = _mm_avg_epu8(p, L8(src + ss));
    if constexpr (AVG) p = _mm_avg_epu8(L8(dst), p);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
  }
}

template <int HX, int HY, bool AVG>
AVX2_ENTRY void Kernel8(uint8_t* dst, int ds, const uint8_t* src, int ss, int h) {
  if constexpr (!(HX && HY)) {
    ByRow8<HX, HY, AVG>(dst, ds, src, ss, h);
    return;
  }
  const __m128i two = _mm_set1_epi16(2);
  __m128i sum = HX && HY ? Sum8(src) : _mm_setzero_si128();
  int r = 0;
  for (; r + 2 <= h; r += 2, dst += 2 * ds, src += 2 * ss) {
    __m128i p;
    if constexpr (!HX && !HY) {
      p = Rows8(src, ss);
    } else if constexpr (HX && !HY) {
      p = _mm_avg_epu8(Rows8(src, ss), Rows8(src + 1, ss));
    } else if constexpr (!HX && HY) {
      p = _mm_avg_epu8(Rows8(src, ss), Rows8(src + ss, ss));
    } else {
      const __m128i s1 = Sum8(src + ss), s2 = Sum8(src + 2 * ss);
      const __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sum, s1), two), 2);
      const __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s1, s2), two), 2);
      p = _mm_packus_epi16(a, b);
      sum = s2;
    }
    if constexpr (AVG) p = _mm_avg_epu8(Rows8(dst, ds), p);
    Store8(dst, ds, p);
  }
  if (r < h) {
    __m128i p;
    if constexpr (!HX && !HY) {
      p = L8(src);
    } else if constexpr (HX && !HY) {
      p = _mm_avg_epu8(L8(src), L8(src + 1));
    } else if constexpr (!HX && HY) {
      p = _mm_avg_epu8(L8(src), L8(src + ss));
    } else {
      const __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sum, Sum8(src + ss)), two), 2);
      p = _mm_packus_epi16(a, a);
    }
    if constexpr (AVG) p = _mm_avg_epu8(L8(dst), p);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
  }
}

// Both chroma planes' rows side by side: Cb then Cr, row r in the low half
// of a 256-bit register and row r + 1 in the high half.
AVX2_FN __m128i Pair(const uint8_t* a, const uint8_t* b) { return _mm_unpacklo_epi64(L8(a), L8(b)); }
AVX2_FN __m256i PairRows(const uint8_t* a, const uint8_t* b, int s) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Pair(a, b)), Pair(a + s, b + s), 1);
}
AVX2_FN __m256i PairSum(const uint8_t* a, const uint8_t* b) {
  return _mm256_add_epi16(_mm256_cvtepu8_epi16(Pair(a, b)), _mm256_cvtepu8_epi16(Pair(a + 1, b + 1)));
}
AVX2_FN void StorePair(uint8_t* a, uint8_t* b, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(a), v);
  _mm_storeh_pi(reinterpret_cast<__m64*>(b), _mm_castsi128_ps(v));
}

template <int HX, int HY, bool AVG>
AVX2_ENTRY void PairKernel(uint8_t* dcb, uint8_t* dcr, int ds, const uint8_t* scb, const uint8_t* scr, int ss,
                           int h) {
  if constexpr (!(HX && HY)) {
    for (int r = 0; r < h; ++r, dcb += ds, dcr += ds, scb += ss, scr += ss) {
      __m128i p = Pair(scb, scr);
      if constexpr (HX) p = _mm_avg_epu8(p, Pair(scb + 1, scr + 1));
      if constexpr (HY) p = _mm_avg_epu8(p, Pair(scb + ss, scr + ss));
      if constexpr (AVG) p = _mm_avg_epu8(Pair(dcb, dcr), p);
      StorePair(dcb, dcr, p);
    }
    return;
  }
  const __m256i two = _mm256_set1_epi16(2);
  __m256i sum = HX && HY ? PairSum(scb, scr) : _mm256_setzero_si256();
  int r = 0;
  for (; r + 2 <= h; r += 2, dcb += 2 * ds, dcr += 2 * ds, scb += 2 * ss, scr += 2 * ss) {
    __m256i p;
    if constexpr (!HX && !HY) {
      p = PairRows(scb, scr, ss);
    } else if constexpr (HX && !HY) {
      p = _mm256_avg_epu8(PairRows(scb, scr, ss), PairRows(scb + 1, scr + 1, ss));
    } else if constexpr (!HX && HY) {
      p = _mm256_avg_epu8(PairRows(scb, scr, ss), PairRows(scb + ss, scr + ss, ss));
    } else {
      const __m256i s1 = PairSum(scb + ss, scr + ss), s2 = PairSum(scb + 2 * ss, scr + 2 * ss);
      const __m256i a = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(sum, s1), two), 2);
      const __m256i b = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(s1, s2), two), 2);
      p = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
      sum = s2;
    }
    if constexpr (AVG) p = _mm256_avg_epu8(PairRows(dcb, dcr, ds), p);
    StorePair(dcb, dcr, _mm256_castsi256_si128(p));
    StorePair(dcb + ds, dcr + ds, _mm256_extracti128_si256(p, 1));
  }
  if (r < h) {
    __m128i p;
    if constexpr (!HX && !HY) {
      p = Pair(scb, scr);
    } else if constexpr (HX && !HY) {
      p = _mm_avg_epu8(Pair(scb, scr), Pair(scb + 1, scr + 1));
    } else if constexpr (!HX && HY) {
      p = _mm_avg_epu8(Pair(scb, scr), Pair(scb + ss, scr + ss));
    } else {
      const __m256i a =
          _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(sum, PairSum(scb + ss, scr + ss)), two), 2);
      p = _mm_packus_epi16(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    }
    if constexpr (AVG) p = _mm_avg_epu8(Pair(dcb, dcr), p);
    StorePair(dcb, dcr, p);
  }
}

const McPairKernel kMcPairAvx2[2][4] = {
    {PairKernel<0, 0, false>, PairKernel<0, 1, false>, PairKernel<1, 0, false>, PairKernel<1, 1, false>},
    {PairKernel<0, 0, true>, PairKernel<0, 1, true>, PairKernel<1, 0, true>, PairKernel<1, 1, true>},
};

// Indexed [average][width 16 / 8][hx * 2 + hy].
const McKernel kMcAvx2[2][2][4] = {
    {{Kernel16<0, 0, false>, Kernel16<0, 1, false>, Kernel16<1, 0, false>, Kernel16<1, 1, false>},
     {Kernel8<0, 0, false>, Kernel8<0, 1, false>, Kernel8<1, 0, false>, Kernel8<1, 1, false>}},
    {{Kernel16<0, 0, true>, Kernel16<0, 1, true>, Kernel16<1, 0, true>, Kernel16<1, 1, true>},
     {Kernel8<0, 0, true>, Kernel8<0, 1, true>, Kernel8<1, 0, true>, Kernel8<1, 1, true>}},
};

}  // namespace

void InitMcKernelsAvx2(McKernels& k) { k = McKernels{.block = kMcAvx2, .pair = kMcPairAvx2}; }

}  // namespace StreamDecoder
