// AVX2 variants: 256-bit integer widening and in-lane byte shuffles. The
// unsigned 8-bit conversion also uses FMA and is chosen only when the
// processor has both.
#include <immintrin.h>

#include "AudioKernels/Variants.h"

#define QX_TARGET __attribute__((target("avx2")))
#define QX_TARGET_256
#define QX_TARGET_FMA __attribute__((target("avx2,fma")))

namespace Importer {
namespace AudioKernels {
namespace avx2 {
namespace {

#include "AudioKernels/VariantHelpers.h"

QX_TARGET inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
QX_TARGET inline __m256i Load2x128(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Load(lo)), Load(hi), 1);
}
QX_TARGET inline __m256 ToFloat(__m256i v, __m256 scale) { return _mm256_mul_ps(_mm256_cvtepi32_ps(v), scale); }

// The 3-byte selectors of both lanes, the high lane's loaded shiftHigh bytes early.
QX_TARGET inline __m256i Mask24x2(bool bigEndian, int shiftHigh) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Mask24(bigEndian, 0)), Mask24(bigEndian, shiftHigh), 1);
}

template <bool S>
QX_TARGET inline void Convert24(float* dst, const uint8_t* src, uint32_t samples, bool bigEndian) {
  const __m256i m = Mask24x2(bigEndian, 0);
  const __m256i mLast = Mask24x2(bigEndian, 4);  // high lane loaded 4 bytes early, to stay inside the run
  const __m256 scale = _mm256_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 16) {
    const uint8_t* s = src + 3 * i;
    Put<S>(dst + i, ToFloat(_mm256_shuffle_epi8(Load2x128(s, s + 12), m), scale));
    Put<S>(dst + i + 8, ToFloat(_mm256_shuffle_epi8(Load2x128(s + 24, s + 32), mLast), scale));
  }
}

}  // namespace

template <bool S>
QX_TARGET void ConvertS8T(float* dst, const uint8_t* src, uint32_t samples) {
  const __m256 scale = _mm256_set1_ps(1.0f / 128.0f);
  for (uint32_t i = 0; i < samples; i += 16) {
    Put<S>(dst + i, ToFloat(_mm256_cvtepi8_epi32(Load8(src + i)), scale));
    Put<S>(dst + i + 8, ToFloat(_mm256_cvtepi8_epi32(Load8(src + i + 8)), scale));
  }
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS8)

// (u - 128) * 2^-7 as u * 2^-7 - 1: both steps are exact, so the fused
// result is the same value.
template <bool S>
QX_TARGET_FMA void ConvertU8T(float* dst, const uint8_t* src, uint32_t samples) {
  const __m256 scale = _mm256_set1_ps(1.0f / 128.0f);
  const __m256 minusOne = _mm256_set1_ps(-1.0f);
  for (uint32_t i = 0; i < samples; i += 16) {
    Put<S>(dst + i, _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(Load8(src + i))), scale, minusOne));
    Put<S>(dst + i + 8,
           _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(Load8(src + i + 8))), scale, minusOne));
  }
}
QX_DEFINE_CONVERSION(QX_TARGET_FMA, ConvertU8)

template <bool S>
QX_TARGET void ConvertS16LET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m256 scale = _mm256_set1_ps(1.0f / 32768.0f);
  for (uint32_t i = 0; i < samples; i += 8) Put<S>(dst + i, ToFloat(_mm256_cvtepi16_epi32(Load(src + 2 * i)), scale));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS16LE)

// Both lanes get the same 16 stored bytes (a broadcast load, no shuffle
// unit); the low lane's shuffle takes samples 0-3, the high lane's 4-7, each
// big-endian pair into the top half of its word, s << 16, scaled by 2^-31.
// One shuffle per 8 samples, where a swap and a sign extension across lanes
// would take two.
template <bool S>
QX_TARGET void ConvertS16BET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m256i m = _mm256_setr_epi8(-1, -1, 1, 0, -1, -1, 3, 2, -1, -1, 5, 4, -1, -1, 7, 6,  //
                                     -1, -1, 9, 8, -1, -1, 11, 10, -1, -1, 13, 12, -1, -1, 15, 14);
  const __m256 scale = _mm256_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 16) {
    const uint8_t* s = src + 2 * i;
    Put<S>(dst + i, ToFloat(_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(Load(s)), m), scale));
    Put<S>(dst + i + 8, ToFloat(_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(Load(s + 16)), m), scale));
  }
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS16BE)

template <bool S>
QX_TARGET void ConvertS24LET(float* dst, const uint8_t* src, uint32_t samples) {
  Convert24<S>(dst, src, samples, false);
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS24LE)
template <bool S>
QX_TARGET void ConvertS24BET(float* dst, const uint8_t* src, uint32_t samples) {
  Convert24<S>(dst, src, samples, true);
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS24BE)

namespace {
// Swap32Mask in both lanes.
QX_TARGET inline __m256i Swap32Mask2x() {
  return _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8,
                          15, 14, 13, 12);
}
QX_TARGET inline __m256i Load256(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
}  // namespace

template <bool S>
QX_TARGET void ConvertS32BET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m256i m = Swap32Mask2x();
  const __m256 scale = _mm256_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 8)
    Put<S>(dst + i, ToFloat(_mm256_shuffle_epi8(Load256(src + 4 * i), m), scale));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS32BE)

template <bool S>
QX_TARGET void ConvertF32BET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m256i m = Swap32Mask2x();
  for (uint32_t i = 0; i < samples; i += 8) Put<S>(dst + i, _mm256_shuffle_epi8(Load256(src + 4 * i), m));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertF32BE)

// Frames 0-1 and 4-5 are loaded into one register, 2-3 and 6-7 into the
// other (the high halves straight from memory), so that in-lane picks give
// both channels in order with no permute across lanes.
QX_TARGET QX_PACKED_VARIANT(Packed2) {
  float* c0 = channels[0] + written;
  float* c1 = channels[1] + written;
  for (uint32_t i = 0; i < frames; i += 8) {
    const float* f = src + 2 * i;
    const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f)), _mm_loadu_ps(f + 8), 1);
    const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 4)), _mm_loadu_ps(f + 12), 1);
    _mm256_storeu_ps(c0 + i, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm256_storeu_ps(c1 + i, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  }
}

}  // namespace avx2
}  // namespace AudioKernels
}  // namespace Importer
