// SSE2 inverse DCT: the portable transform's operations four lanes at a
// time, in the same order, so the results are identical.
#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace StreamDecoder {

namespace {

struct V8 {
  __m128 lo, hi;  // lanes 0-3, 4-7
};

inline V8 Mul(float k, V8 a) {
  __m128 kk = _mm_set1_ps(k);
  return {_mm_mul_ps(kk, a.lo), _mm_mul_ps(kk, a.hi)};
}
inline V8 Add(V8 a, V8 b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
inline V8 Sub(V8 a, V8 b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }

const float kC1 = 0.4903926402f;
const float kC2 = 0.4619397663f;
const float kC3 = 0.4157348062f;
const float kC4 = 0.3535533906f;
const float kC5 = 0.2777851165f;
const float kC6 = 0.1913417162f;
const float kC7 = 0.0975451610f;

inline void Transform8(const V8* x, V8* y) {
  V8 a0 = Mul(kC4, Add(x[0], x[4]));
  V8 a1 = Mul(kC4, Sub(x[0], x[4]));
  V8 b0 = Add(Mul(kC2, x[2]), Mul(kC6, x[6]));
  V8 b1 = Sub(Mul(kC6, x[2]), Mul(kC2, x[6]));
  V8 e0 = Add(a0, b0), e3 = Sub(a0, b0), e1 = Add(a1, b1), e2 = Sub(a1, b1);
  V8 o0 = Add(Add(Add(Mul(kC1, x[1]), Mul(kC3, x[3])), Mul(kC5, x[5])), Mul(kC7, x[7]));
  V8 o1 = Sub(Sub(Sub(Mul(kC3, x[1]), Mul(kC7, x[3])), Mul(kC1, x[5])), Mul(kC5, x[7]));
  V8 o2 = Add(Add(Sub(Mul(kC5, x[1]), Mul(kC1, x[3])), Mul(kC7, x[5])), Mul(kC3, x[7]));
  V8 o3 = Sub(Add(Sub(Mul(kC7, x[1]), Mul(kC5, x[3])), Mul(kC3, x[5])), Mul(kC1, x[7]));
  y[0] = Add(e0, o0);
  y[7] = Sub(e0, o0);
  y[1] = Add(e1, o1);
  y[6] = Sub(e1, o1);
  y[2] = Add(e2, o2);
  y[5] = Sub(e2, o2);
  y[3] = Add(e3, o3);
  y[4] = Sub(e3, o3);
}

// m[i] holds row i (lanes = columns); afterwards m[j] holds column j.
inline void Transpose(V8* m) {
  __m128 a0 = m[0].lo, a1 = m[1].lo, a2 = m[2].lo, a3 = m[3].lo;
  __m128 b0 = m[0].hi, b1 = m[1].hi, b2 = m[2].hi, b3 = m[3].hi;
  __m128 c0 = m[4].lo, c1 = m[5].lo, c2 = m[6].lo, c3 = m[7].lo;
  __m128 d0 = m[4].hi, d1 = m[5].hi, d2 = m[6].hi, d3 = m[7].hi;
  _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
  _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
  _MM_TRANSPOSE4_PS(d0, d1, d2, d3);
  m[0] = {a0, c0};
  m[1] = {a1, c1};
  m[2] = {a2, c2};
  m[3] = {a3, c3};
  m[4] = {b0, d0};
  m[5] = {b1, d1};
  m[6] = {b2, d2};
  m[7] = {b3, d3};
}

// Round half away from zero, to int32.
inline __m128i Round(__m128 v) {
  const __m128 sign = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(int(0x80000000u))));
  return _mm_cvttps_epi32(_mm_add_ps(v, _mm_or_ps(sign, _mm_set1_ps(0.5f))));
}

// The transform of block into eight rows of 16-bit results; clears block.
inline void Transform(int16_t* block, __m128i* rows) {
  V8 m[8];
  const __m128i zero = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r) {
    __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * r));
    __m128i sign = _mm_cmpgt_epi16(zero, v);
    m[r] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(v, sign)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, sign))};
    _mm_store_si128(reinterpret_cast<__m128i*>(block + 8 * r), zero);
  }
  // Rows: lanes must run over rows, so transpose first.
  Transpose(m);
  V8 t[8];
  Transform8(m, t);  // t[j]: spatial column j, lanes over rows
  Transpose(t);      // t[r]: row r, lanes over columns
  V8 y[8];
  Transform8(t, y);  // y[i]: output row i
  for (int i = 0; i < 8; ++i) rows[i] = _mm_packs_epi32(Round(y[i].lo), Round(y[i].hi));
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

// A flat block: the value the full transform computes for a lone DC term
// (see Idct.cpp), put or added with clipping eight samples a row.
static inline int DcValue(int f) {
  const float v = kC4 * (kC4 * static_cast<float>(f));
  return static_cast<int>(v + (v < 0 ? -0.5f : 0.5f));
}

void IdctPutDcSse2(int16_t* block, uint8_t* dst, int stride) {
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(DcValue(block[0])));
  block[0] = 0;
  const __m128i b = _mm_packus_epi16(v, v);
  for (int i = 0; i < 8; ++i, dst += stride) _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), b);
}

void IdctAddDcSse2(int16_t* block, uint8_t* dst, int stride) {
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(DcValue(block[0])));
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

}  // namespace StreamDecoder
#endif
