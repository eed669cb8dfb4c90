// SSSE3 variants: byte shuffles put each sample straight into place.
#include <tmmintrin.h>

#include "AudioKernels/Variants.h"

#define QX_TARGET __attribute__((target("ssse3")))

namespace Importer {
namespace AudioKernels {
namespace ssse3 {
namespace {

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

QX_TARGET inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
QX_TARGET inline __m128 ToFloat(__m128i v, __m128 scale) { return _mm_mul_ps(_mm_cvtepi32_ps(v), scale); }

// 24-bit samples into the top three bytes of each word (-1 gives a zero byte).
// The second mask of each pair serves a group loaded 4 bytes early, so that
// the last group of a 48-byte run does not read past it.
QX_TARGET inline __m128i Mask24LE(int shift) {
  return _mm_setr_epi8(-1, char(0 + shift), char(1 + shift), char(2 + shift), -1, char(3 + shift), char(4 + shift),
                       char(5 + shift), -1, char(6 + shift), char(7 + shift), char(8 + shift), -1, char(9 + shift),
                       char(10 + shift), char(11 + shift));
}
QX_TARGET inline __m128i Mask24BE(int shift) {
  return _mm_setr_epi8(-1, char(2 + shift), char(1 + shift), char(0 + shift), -1, char(5 + shift), char(4 + shift),
                       char(3 + shift), -1, char(8 + shift), char(7 + shift), char(6 + shift), -1, char(11 + shift),
                       char(10 + shift), char(9 + shift));
}

template <bool S>
QX_TARGET inline void Convert24(float* dst, const uint8_t* src, uint32_t samples, __m128i m, __m128i mLast) {
  const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 16) {
    const uint8_t* s = src + 3 * i;
    Put<S>(dst + i + 0, ToFloat(_mm_shuffle_epi8(Load(s), m), scale));
    Put<S>(dst + i + 4, ToFloat(_mm_shuffle_epi8(Load(s + 12), m), scale));
    Put<S>(dst + i + 8, ToFloat(_mm_shuffle_epi8(Load(s + 24), m), scale));
    Put<S>(dst + i + 12, ToFloat(_mm_shuffle_epi8(Load(s + 32), mLast), scale));
  }
}

}  // namespace

template <bool S>
QX_TARGET void ConvertS24LET(float* dst, const uint8_t* src, uint32_t samples) { Convert24<S>(dst, src, samples, Mask24LE(0), Mask24LE(4)); }
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS24LE)

template <bool S>
QX_TARGET void ConvertS24BET(float* dst, const uint8_t* src, uint32_t samples) { Convert24<S>(dst, src, samples, Mask24BE(0), Mask24BE(4)); }
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS24BE)

template <bool S>
QX_TARGET void ConvertS16BET(float* dst, const uint8_t* src, uint32_t samples) {
  // Big-endian pairs into the top half of each word: s << 16, scaled by 2^-31.
  const __m128i lo = _mm_setr_epi8(-1, -1, 1, 0, -1, -1, 3, 2, -1, -1, 5, 4, -1, -1, 7, 6);
  const __m128i hi = _mm_setr_epi8(-1, -1, 9, 8, -1, -1, 11, 10, -1, -1, 13, 12, -1, -1, 15, 14);
  const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 8) {
    const __m128i x = Load(src + 2 * i);
    Put<S>(dst + i, ToFloat(_mm_shuffle_epi8(x, lo), scale));
    Put<S>(dst + i + 4, ToFloat(_mm_shuffle_epi8(x, hi), scale));
  }
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS16BE)

namespace {
QX_TARGET inline __m128i Swap32Mask() { return _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12); }
}  // namespace

template <bool S>
QX_TARGET void ConvertS32BET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m128i m = Swap32Mask();
  const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 4) Put<S>(dst + i, ToFloat(_mm_shuffle_epi8(Load(src + 4 * i), m), scale));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS32BE)

template <bool S>
QX_TARGET void ConvertF32BET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m128i m = Swap32Mask();
  for (uint32_t i = 0; i < samples; i += 4)
    Put<S>(dst + i, _mm_shuffle_epi8(Load(src + 4 * i), m));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertF32BE)

}  // namespace ssse3
}  // namespace AudioKernels
}  // namespace Importer
