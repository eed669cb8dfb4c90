// AVX2 inverse DCT: the portable transform's operations eight lanes at a
// time (a whole row or column per register), in the same order, so the
// results are identical. Only this file's functions use AVX2; the caller
// picks them after checking the processor.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#define AVX2_FN __attribute__((target("avx2"), always_inline)) inline
#define AVX2_ENTRY __attribute__((target("avx2")))

namespace StreamDecoder {

namespace {

const float kC1 = 0.4903926402f;
const float kC2 = 0.4619397663f;
const float kC3 = 0.4157348062f;
const float kC4 = 0.3535533906f;
const float kC5 = 0.2777851165f;
const float kC6 = 0.1913417162f;
const float kC7 = 0.0975451610f;

AVX2_FN __m256 Mul(float k, __m256 a) { return _mm256_mul_ps(_mm256_set1_ps(k), a); }

// x[4..7] are zero when fourInputs is set; dropping their terms changes no
// sum (adding an exact zero), so both forms agree with the portable one.
template <bool fourInputs>
AVX2_FN void Transform8(const __m256* x, __m256* y) {
  __m256 a0, a1, b0, b1, o0, o1, o2, o3;
  if constexpr (fourInputs) {
    a0 = a1 = Mul(kC4, x[0]);
    b0 = Mul(kC2, x[2]);
    b1 = Mul(kC6, x[2]);
    o0 = _mm256_add_ps(Mul(kC1, x[1]), Mul(kC3, x[3]));
    o1 = _mm256_sub_ps(Mul(kC3, x[1]), Mul(kC7, x[3]));
    o2 = _mm256_sub_ps(Mul(kC5, x[1]), Mul(kC1, x[3]));
    o3 = _mm256_sub_ps(Mul(kC7, x[1]), Mul(kC5, x[3]));
  } else {
    a0 = Mul(kC4, _mm256_add_ps(x[0], x[4]));
    a1 = Mul(kC4, _mm256_sub_ps(x[0], x[4]));
    b0 = _mm256_add_ps(Mul(kC2, x[2]), Mul(kC6, x[6]));
    b1 = _mm256_sub_ps(Mul(kC6, x[2]), Mul(kC2, x[6]));
    o0 = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(Mul(kC1, x[1]), Mul(kC3, x[3])), Mul(kC5, x[5])), Mul(kC7, x[7]));
    o1 = _mm256_sub_ps(_mm256_sub_ps(_mm256_sub_ps(Mul(kC3, x[1]), Mul(kC7, x[3])), Mul(kC1, x[5])), Mul(kC5, x[7]));
    o2 = _mm256_add_ps(_mm256_add_ps(_mm256_sub_ps(Mul(kC5, x[1]), Mul(kC1, x[3])), Mul(kC7, x[5])), Mul(kC3, x[7]));
    o3 = _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(Mul(kC7, x[1]), Mul(kC5, x[3])), Mul(kC3, x[5])), Mul(kC1, x[7]));
  }
  // b1 = kC6 * x2 - kC2 * x6 with x6 zero is kC6 * x2 - 0: the same value.
  const __m256 e0 = _mm256_add_ps(a0, b0), e3 = _mm256_sub_ps(a0, b0);
  const __m256 e1 = _mm256_add_ps(a1, b1), e2 = _mm256_sub_ps(a1, b1);
  y[0] = _mm256_add_ps(e0, o0);
  y[7] = _mm256_sub_ps(e0, o0);
  y[1] = _mm256_add_ps(e1, o1);
  y[6] = _mm256_sub_ps(e1, o1);
  y[2] = _mm256_add_ps(e2, o2);
  y[5] = _mm256_sub_ps(e2, o2);
  y[3] = _mm256_add_ps(e3, o3);
  y[4] = _mm256_sub_ps(e3, o3);
}

AVX2_FN void Transpose(__m256* m) {
  __m256 t0 = _mm256_unpacklo_ps(m[0], m[1]), t1 = _mm256_unpackhi_ps(m[0], m[1]);
  __m256 t2 = _mm256_unpacklo_ps(m[2], m[3]), t3 = _mm256_unpackhi_ps(m[2], m[3]);
  __m256 t4 = _mm256_unpacklo_ps(m[4], m[5]), t5 = _mm256_unpackhi_ps(m[4], m[5]);
  __m256 t6 = _mm256_unpacklo_ps(m[6], m[7]), t7 = _mm256_unpackhi_ps(m[6], m[7]);
  __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  m[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  m[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  m[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  m[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  m[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  m[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  m[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  m[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// Round half away from zero, to int32.
AVX2_FN __m256i Round(__m256 v) {
  const __m256 sign = _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(int(0x80000000u))));
  return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_or_ps(sign, _mm256_set1_ps(0.5f))));
}

// The transform of block as four registers of two 16-bit output rows each
// (rows 2i and 2i + 1); clears block.
AVX2_FN void Transform(int16_t* block, __m256i* pairs) {
  __m128i in[8];
  __m128i any = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r) in[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * r));
  const __m256i zero = _mm256_setzero_si256();
  for (int r = 0; r < 8; r += 2) _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 8 * r), zero);
  // Which of rows 4-7 and columns 4-7 hold anything.
  for (int r = 4; r < 8; ++r) any = _mm_or_si128(any, in[r]);
  const bool lowerRows = !_mm_testz_si128(any, any);
  __m128i right = _mm_or_si128(_mm_or_si128(in[0], in[1]), _mm_or_si128(in[2], in[3]));
  right = _mm_or_si128(right, any);
  const bool rightCols = !_mm_testz_si128(right, _mm_set_epi64x(-1, 0));

  __m256 m[8];
  for (int r = 0; r < 8; ++r) m[r] = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(in[r]));
  // Row pass: lanes must run over rows, so transpose first; the inputs are
  // then the columns, of which 4-7 may all be zero.
  Transpose(m);
  __m256 t[8];
  if (rightCols) Transform8<false>(m, t);
  else Transform8<true>(m, t);
  // Column pass: rows 4-7 of the row pass are zero when the input's were.
  Transpose(t);
  __m256 y[8];
  if (lowerRows) Transform8<false>(t, y);
  else Transform8<true>(t, y);
  for (int i = 0; i < 4; ++i)
    pairs[i] = _mm256_permute4x64_epi64(_mm256_packs_epi32(Round(y[2 * i]), Round(y[2 * i + 1])), 0xD8);
}

}  // namespace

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

}  // namespace StreamDecoder
#endif
