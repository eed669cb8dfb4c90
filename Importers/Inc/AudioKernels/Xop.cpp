// XOP variants: the two-source byte permute gathers 3-byte samples that
// straddle 16-byte loads, so a 48-byte run takes exactly three loads.
#include <x86intrin.h>

#include "AudioKernels/Variants.h"

#define QX_TARGET __attribute__((target("xop")))
#define QX_TARGET_256

namespace Importer {
namespace AudioKernels {
namespace xop {
namespace {

#include "AudioKernels/VariantHelpers.h"

// Selector bytes 0-15 pick from the first source, 16-31 from the second,
// 0x80 yields a zero byte. Group g (samples 4g..4g+3) starts at byte 12g of
// the run; `first` is its first byte within the first source.
QX_TARGET inline __m128i Select24(bool bigEndian, int first) {
  char s[16];
  for (int k = 0; k < 4; ++k) {
    const int at = first + 3 * k;
    s[4 * k] = char(0x80);
    s[4 * k + 1] = char(bigEndian ? at + 2 : at);
    s[4 * k + 2] = char(at + 1);
    s[4 * k + 3] = char(bigEndian ? at : at + 2);
  }
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}

template <bool S>
QX_TARGET inline void Convert24(float* dst, const uint8_t* src, uint32_t samples, bool bigEndian) {
  const __m128i g0 = Select24(bigEndian, 0);   // bytes 0-11 of v0
  const __m128i g1 = Select24(bigEndian, 12);  // bytes 12-15 of v0, 0-7 of v1
  const __m128i g2 = Select24(bigEndian, 8);   // bytes 8-15 of v1, 0-3 of v2
  const __m128i g3 = Select24(bigEndian, 4);   // bytes 4-15 of v2
  const __m256 scale = _mm256_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 16) {
    const uint8_t* s = src + 3 * i;
    const __m128i v0 = Load(s), v1 = Load(s + 16), v2 = Load(s + 32);
    const __m256i a =
        _mm256_insertf128_si256(_mm256_castsi128_si256(_mm_perm_epi8(v0, v0, g0)), _mm_perm_epi8(v0, v1, g1), 1);
    const __m256i b =
        _mm256_insertf128_si256(_mm256_castsi128_si256(_mm_perm_epi8(v1, v2, g2)), _mm_perm_epi8(v2, v2, g3), 1);
    Put<S>(dst + i, _mm256_mul_ps(_mm256_cvtepi32_ps(a), scale));
    Put<S>(dst + i + 8, _mm256_mul_ps(_mm256_cvtepi32_ps(b), scale));
  }
}

}  // namespace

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

QX_TARGET QX_PACKED_VARIANT(Packed2) {
  const __m128i left = _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
  const __m128i right = _mm_setr_epi8(4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
  float* c0 = channels[0] + written;
  float* c1 = channels[1] + written;
  for (uint32_t i = 0; i < frames; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c0 + i), _mm_perm_epi8(a, b, left));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c1 + i), _mm_perm_epi8(a, b, right));
  }
}

}  // namespace xop
}  // namespace AudioKernels
}  // namespace Importer
