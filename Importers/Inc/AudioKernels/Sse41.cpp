// SSE4.1 variants: sign and zero extension in one instruction, and inserts
// for the strided single channel.
#include <smmintrin.h>

#include "AudioKernels/Variants.h"

#define QX_TARGET __attribute__((target("sse4.1")))

namespace Importer {
namespace AudioKernels {
namespace sse41 {
namespace {

#include "AudioKernels/VariantHelpers.h"

template <bool S>
QX_TARGET inline void Bytes16(float* dst, __m128i x) {
  const __m128 scale = _mm_set1_ps(1.0f / 128.0f);
  Put<S>(dst + 0, ToFloat(_mm_cvtepi8_epi32(x), scale));
  Put<S>(dst + 4, ToFloat(_mm_cvtepi8_epi32(_mm_srli_si128(x, 4)), scale));
  Put<S>(dst + 8, ToFloat(_mm_cvtepi8_epi32(_mm_srli_si128(x, 8)), scale));
  Put<S>(dst + 12, ToFloat(_mm_cvtepi8_epi32(_mm_srli_si128(x, 12)), scale));
}

template <bool S>
QX_TARGET inline void Words8(float* dst, __m128i w) {
  const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
  Put<S>(dst + 0, ToFloat(_mm_cvtepi16_epi32(w), scale));
  Put<S>(dst + 4, ToFloat(_mm_cvtepi16_epi32(_mm_srli_si128(w, 8)), scale));
}

}  // namespace

template <bool S>
QX_TARGET void ConvertS8T(float* dst, const uint8_t* src, uint32_t samples) {
  for (uint32_t i = 0; i < samples; i += 16) Bytes16<S>(dst + i, Load(src + i));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS8)

template <bool S>
QX_TARGET void ConvertU8T(float* dst, const uint8_t* src, uint32_t samples) {
  const __m128i flip = _mm_set1_epi8(char(0x80));
  for (uint32_t i = 0; i < samples; i += 16) Bytes16<S>(dst + i, _mm_xor_si128(Load(src + i), flip));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertU8)

template <bool S>
QX_TARGET void ConvertS16LET(float* dst, const uint8_t* src, uint32_t samples) {
  for (uint32_t i = 0; i < samples; i += 8) Words8<S>(dst + i, Load(src + 2 * i));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS16LE)

// The byte shuffle (every SSE4.1 processor has SSSE3) puts each big-endian
// pair straight into the top half of a word, s << 16, scaled by 2^-31: two
// shuffles per 8 samples instead of a swap and two sign extensions.
template <bool S>
QX_TARGET void ConvertS16BET(float* dst, const uint8_t* src, uint32_t samples) {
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

QX_TARGET QX_STRIDED_VARIANT(Strided1) {
  float* out = channels[0] + written;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
  const size_t stride = strideBytes;
  for (uint32_t i = 0; i < frames; i += 4) {
    const uint8_t* f = s + i * stride;
    __m128 v = _mm_load_ss(reinterpret_cast<const float*>(f));
    v = _mm_insert_ps(v, _mm_load_ss(reinterpret_cast<const float*>(f + stride)), 0x10);
    v = _mm_insert_ps(v, _mm_load_ss(reinterpret_cast<const float*>(f + 2 * stride)), 0x20);
    v = _mm_insert_ps(v, _mm_load_ss(reinterpret_cast<const float*>(f + 3 * stride)), 0x30);
    _mm_storeu_ps(out + i, v);
  }
}

}  // namespace sse41
}  // namespace AudioKernels
}  // namespace Importer
