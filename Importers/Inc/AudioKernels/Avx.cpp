// AVX variants: 256-bit float work. AVX has no 256-bit integer operations,
// so integer unpacking is done in 128-bit halves and joined for the
// conversion.
#include <immintrin.h>

#include "AudioKernels/Variants.h"

#define QX_TARGET __attribute__((target("avx")))
#define QX_TARGET_256

namespace Importer {
namespace AudioKernels {
namespace avx {
namespace {

#include "AudioKernels/VariantHelpers.h"

QX_TARGET inline __m256i Join(__m128i lo, __m128i hi) {
  return _mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
template <bool S>
QX_TARGET inline void Store8(float* dst, __m128i lo, __m128i hi, __m256 scale) {
  Put<S>(dst, _mm256_mul_ps(_mm256_cvtepi32_ps(Join(lo, hi)), scale));
}

template <bool S>
QX_TARGET inline void Bytes16(float* dst, __m128i x) {
  const __m256 scale = _mm256_set1_ps(1.0f / 128.0f);
  Store8<S>(dst, _mm_cvtepi8_epi32(x), _mm_cvtepi8_epi32(_mm_srli_si128(x, 4)), scale);
  Store8<S>(dst + 8, _mm_cvtepi8_epi32(_mm_srli_si128(x, 8)), _mm_cvtepi8_epi32(_mm_srli_si128(x, 12)), scale);
}

template <bool S>
QX_TARGET inline void Convert24(float* dst, const uint8_t* src, uint32_t samples, bool bigEndian) {
  const __m128i m = Mask24(bigEndian, 0);
  const __m128i mLast = Mask24(bigEndian, 4);  // group loaded 4 bytes early, to stay inside the run
  const __m256 scale = _mm256_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 16) {
    const uint8_t* s = src + 3 * i;
    Store8<S>(dst + i, _mm_shuffle_epi8(Load(s), m), _mm_shuffle_epi8(Load(s + 12), m), scale);
    Store8<S>(dst + i + 8, _mm_shuffle_epi8(Load(s + 24), m), _mm_shuffle_epi8(Load(s + 32), mLast), scale);
  }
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
  const __m256 scale = _mm256_set1_ps(1.0f / 32768.0f);
  for (uint32_t i = 0; i < samples; i += 8) {
    const __m128i x = Load(src + 2 * i);
    Store8<S>(dst + i, _mm_cvtepi16_epi32(x), _mm_cvtepi16_epi32(_mm_srli_si128(x, 8)), scale);
  }
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS16LE)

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

template <bool S>
QX_TARGET void ConvertS32LET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m256 scale = _mm256_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 8)
    Put<S>(dst + i,
           _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i))),
                         scale));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS32LE)

template <bool S>
QX_TARGET void ConvertS32BET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m128i m = Swap32Mask();
  const __m256 scale = _mm256_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 8)
    Store8<S>(dst + i, _mm_shuffle_epi8(Load(src + 4 * i), m), _mm_shuffle_epi8(Load(src + 4 * i + 16), m), scale);
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS32BE)

template <bool S>
QX_TARGET void ConvertF32LET(float* dst, const uint8_t* src, uint32_t samples) {
  for (uint32_t i = 0; i < samples; i += 8)
    Put<S>(dst + i, _mm256_loadu_ps(reinterpret_cast<const float*>(src + 4 * i)));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertF32LE)

template <bool S>
QX_TARGET void ConvertF64LET(float* dst, const uint8_t* src, uint32_t samples) {
  const double* d = reinterpret_cast<const double*>(src);
  for (uint32_t i = 0; i < samples; i += 8) {
    const __m128 a = _mm256_cvtpd_ps(_mm256_loadu_pd(d + i));
    const __m128 b = _mm256_cvtpd_ps(_mm256_loadu_pd(d + i + 4));
    Put<S>(dst + i, _mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1));
  }
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertF64LE)

QX_TARGET QX_PACKED_VARIANT(Packed1) {
  float* out = channels[0] + written;
  for (uint32_t i = 0; i < frames; i += 16) {
    _mm256_storeu_ps(out + i, _mm256_loadu_ps(src + i));
    _mm256_storeu_ps(out + i + 8, _mm256_loadu_ps(src + i + 8));
  }
}

namespace {

// Rows r0..r3 each hold one frame's four channels in the low lane and the
// frame four later in the high lane; stores eight frames of each channel.
QX_TARGET inline void Split4x2(float* const* c, uint32_t at, __m256 r0, __m256 r1, __m256 r2, __m256 r3) {
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
  const __m256 t1 = _mm256_unpacklo_ps(r2, r3);
  const __m256 t2 = _mm256_unpackhi_ps(r0, r1);
  const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
  _mm256_storeu_ps(c[0] + at, _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1))));
  _mm256_storeu_ps(c[1] + at, _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1))));
  _mm256_storeu_ps(c[2] + at, _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3))));
  _mm256_storeu_ps(c[3] + at, _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3))));
}

QX_TARGET inline __m256 Rows(const float* lo, const float* hi) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(hi), 1);
}

// Eight frames, one per row, of eight channels to eight arrays.
QX_TARGET inline void Split8(float* const* c, uint32_t at, const __m256 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
  const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
  const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
  const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
  const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44);
  const __m256 s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44);
  const __m256 s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44);
  const __m256 s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44);
  const __m256 s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  _mm256_storeu_ps(c[0] + at, _mm256_permute2f128_ps(s0, s4, 0x20));
  _mm256_storeu_ps(c[1] + at, _mm256_permute2f128_ps(s1, s5, 0x20));
  _mm256_storeu_ps(c[2] + at, _mm256_permute2f128_ps(s2, s6, 0x20));
  _mm256_storeu_ps(c[3] + at, _mm256_permute2f128_ps(s3, s7, 0x20));
  _mm256_storeu_ps(c[4] + at, _mm256_permute2f128_ps(s0, s4, 0x31));
  _mm256_storeu_ps(c[5] + at, _mm256_permute2f128_ps(s1, s5, 0x31));
  _mm256_storeu_ps(c[6] + at, _mm256_permute2f128_ps(s2, s6, 0x31));
  _mm256_storeu_ps(c[7] + at, _mm256_permute2f128_ps(s3, s7, 0x31));
}

}  // namespace

QX_TARGET QX_PACKED_VARIANT(Packed4) {
  for (uint32_t i = 0; i < frames; i += 8) {
    const float* f = src + 4 * i;
    Split4x2(channels, written + i, Rows(f, f + 16), Rows(f + 4, f + 20), Rows(f + 8, f + 24), Rows(f + 12, f + 28));
  }
}

QX_TARGET QX_PACKED_VARIANT(Packed6) {
  for (uint32_t i = 0; i < frames; i += 8) {
    const float* f = src + 6 * i;
    Split4x2(channels, written + i, Rows(f, f + 24), Rows(f + 6, f + 30), Rows(f + 12, f + 36), Rows(f + 18, f + 42));
    // Channels 4 and 5: pairs of frames 0,1 | 4,5 and 2,3 | 6,7.
    const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(Pairs(f + 4, f + 10)), Pairs(f + 28, f + 34), 1);
    const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(Pairs(f + 16, f + 22)), Pairs(f + 40, f + 46), 1);
    _mm256_storeu_ps(channels[4] + written + i, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm256_storeu_ps(channels[5] + written + i, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  }
}

QX_TARGET QX_PACKED_VARIANT(Packed8) {
  for (uint32_t i = 0; i < frames; i += 8) {
    const float* f = src + 8 * i;
    __m256 r[8];
    for (int k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(f + 8 * k);
    Split8(channels, written + i, r);
  }
}

QX_TARGET QX_STRIDED_VARIANT(Strided8) {
  for (uint32_t i = 0; i < frames; i += 8) {
    __m256 r[8];
    for (uint32_t k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(Frame(src, i + k, strideBytes));
    Split8(channels, written + i, r);
  }
}

}  // namespace avx
}  // namespace AudioKernels
}  // namespace Importer
