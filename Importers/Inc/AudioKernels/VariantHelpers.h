// Small helpers every variant file uses, compiled for that file's own
// instruction set. The file defines QX_TARGET (its function target
// attribute), and QX_TARGET_256 as well when it has 256-bit registers,
// includes its intrinsics header, and includes this one inside its own
// anonymous namespace, so that each file gets a copy built for its set and
// inlined into its kernels. Hence no include guard.
#ifndef QX_TARGET
#error "define QX_TARGET before including VariantHelpers.h"
#endif

// One result vector stored: ordinary stores, or non-temporal ones (S) for
// long runs into an aligned destination.
template <bool S>
QX_TARGET inline void Put(float* p, __m128 v) {
  if constexpr (S)
    _mm_stream_ps(p, v);
  else
    _mm_storeu_ps(p, v);
}
template <bool S>
QX_TARGET inline void Put(float* p, __m128i v) {
  Put<S>(p, _mm_castsi128_ps(v));
}
#ifdef QX_TARGET_256
template <bool S>
QX_TARGET inline void Put(float* p, __m256 v) {
  if constexpr (S)
    _mm256_stream_ps(p, v);
  else
    _mm256_storeu_ps(p, v);
}
template <bool S>
QX_TARGET inline void Put(float* p, __m256i v) {
  Put<S>(p, _mm256_castsi256_ps(v));
}
#endif

QX_TARGET inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
QX_TARGET inline __m128 ToFloat(__m128i v, __m128 scale) { return _mm_mul_ps(_mm_cvtepi32_ps(v), scale); }

// Byte-shuffle selectors (for SSSE3 and later) that put four 3-byte samples
// into the top three bytes of each 32-bit word (-1 gives a zero byte).
// `shift` serves a group loaded that many bytes early, so that the last
// group of a 48-byte run does not read past it.
QX_TARGET inline __m128i Mask24(bool bigEndian, int shift) {
  return bigEndian ? _mm_setr_epi8(-1, char(2 + shift), char(1 + shift), char(0 + shift), -1, char(5 + shift),
                                   char(4 + shift), char(3 + shift), -1, char(8 + shift), char(7 + shift),
                                   char(6 + shift), -1, char(11 + shift), char(10 + shift), char(9 + shift))
                   : _mm_setr_epi8(-1, char(0 + shift), char(1 + shift), char(2 + shift), -1, char(3 + shift),
                                   char(4 + shift), char(5 + shift), -1, char(6 + shift), char(7 + shift),
                                   char(8 + shift), -1, char(9 + shift), char(10 + shift), char(11 + shift));
}
// The byte-shuffle selector that reverses each 32-bit word.
QX_TARGET inline __m128i Swap32Mask() { return _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12); }

// Frame i of a de-interleave source whose frames lie strideBytes apart.
QX_TARGET inline const float* Frame(const float* src, uint32_t i, uint32_t strideBytes) {
  return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(src) + size_t(i) * strideBytes);
}

// Two floats at a, then two at b.
QX_TARGET inline __m128 Pairs(const float* a, const float* b) {
  return _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                      reinterpret_cast<const __m64*>(b));
}
