// SSSE3 variants: byte shuffles put each sample straight into place.
#include <tmmintrin.h>

#include "AudioKernels/Variants.h"

#define QX_TARGET __attribute__((target("ssse3")))

namespace Importer {
namespace AudioKernels {
namespace ssse3 {
namespace {

#include "AudioKernels/VariantHelpers.h"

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
QX_TARGET void ConvertS24LET(float* dst, const uint8_t* src, uint32_t samples) {
  Convert24<S>(dst, src, samples, Mask24(false, 0), Mask24(false, 4));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS24LE)

template <bool S>
QX_TARGET void ConvertS24BET(float* dst, const uint8_t* src, uint32_t samples) {
  Convert24<S>(dst, src, samples, Mask24(true, 0), Mask24(true, 4));
}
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
  for (uint32_t i = 0; i < samples; i += 4) Put<S>(dst + i, _mm_shuffle_epi8(Load(src + 4 * i), m));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertF32BE)

}  // namespace ssse3
}  // namespace AudioKernels
}  // namespace Importer
