// SSE2 variants: the baseline every x86-64 processor runs.
#include <emmintrin.h>

#include "AudioKernels/Variants.h"

#define QX_TARGET __attribute__((target("sse2")))

namespace Importer {
namespace AudioKernels {
namespace sse2 {
namespace {

#include "AudioKernels/VariantHelpers.h"

// Sixteen signed bytes to sixteen floats scaled by 2^-7.
template <bool S>
QX_TARGET inline void Bytes16(float* dst, __m128i x) {
  const __m128 scale = _mm_set1_ps(1.0f / 128.0f);
  // Duplicating each byte and shifting arithmetically sign-extends it.
  const __m128i lo = _mm_srai_epi16(_mm_unpacklo_epi8(x, x), 8);
  const __m128i hi = _mm_srai_epi16(_mm_unpackhi_epi8(x, x), 8);
  Put<S>(dst + 0, ToFloat(_mm_srai_epi32(_mm_unpacklo_epi16(lo, lo), 16), scale));
  Put<S>(dst + 4, ToFloat(_mm_srai_epi32(_mm_unpackhi_epi16(lo, lo), 16), scale));
  Put<S>(dst + 8, ToFloat(_mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16), scale));
  Put<S>(dst + 12, ToFloat(_mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16), scale));
}

// Eight 16-bit samples (already in native order) to floats. Each sample goes
// to the top half of a 32-bit word, so the scale is 2^-31; the product equals
// s * 2^-15 exactly.
template <bool S>
QX_TARGET inline void Words8(float* dst, __m128i w) {
  const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
  const __m128i zero = _mm_setzero_si128();
  Put<S>(dst + 0, ToFloat(_mm_unpacklo_epi16(zero, w), scale));
  Put<S>(dst + 4, ToFloat(_mm_unpackhi_epi16(zero, w), scale));
}

QX_TARGET inline __m128i SwapBytes16(__m128i x) { return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8)); }

QX_TARGET inline __m128i SwapBytes32(__m128i x) {
  const __m128i w = SwapBytes16(x);
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
}

// The four 3-byte samples in bytes 0-11 of v, one per 32-bit word, in the
// word's low three bytes (the top byte is left over from the neighbour).
QX_TARGET inline __m128i Spread24(__m128i v) {
  const __m128i q = _mm_unpacklo_epi64(v, _mm_srli_si128(v, 6));  // samples 0,1 | samples 2,3
  const __m128i even = _mm_set_epi32(0, -1, 0, -1);
  const __m128i odd = _mm_set_epi32(-1, 0, -1, 0);
  return _mm_or_si128(_mm_and_si128(q, even), _mm_and_si128(_mm_slli_epi64(q, 8), odd));
}

// Loads the four groups of 12 bytes of a 48-byte run without reading past it:
// the last group is taken from a load at byte 32.
QX_TARGET inline void Load24x16(const uint8_t* s, __m128i g[4]) {
  g[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  g[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12));
  g[2] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 24));
  g[3] = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), 4);
}

}  // namespace

template <bool S>
QX_TARGET void ConvertS8T(float* dst, const uint8_t* src, uint32_t samples) {
  for (uint32_t i = 0; i < samples; i += 16) Bytes16<S>(dst + i, Load(src + i));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS8)

template <bool S>
QX_TARGET void ConvertU8T(float* dst, const uint8_t* src, uint32_t samples) {
  // u - 128 is u with its top bit flipped, read as signed.
  const __m128i flip = _mm_set1_epi8(char(0x80));
  for (uint32_t i = 0; i < samples; i += 16) Bytes16<S>(dst + i, _mm_xor_si128(Load(src + i), flip));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertU8)

template <bool S>
QX_TARGET void ConvertS16LET(float* dst, const uint8_t* src, uint32_t samples) {
  for (uint32_t i = 0; i < samples; i += 8) Words8<S>(dst + i, Load(src + 2 * i));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS16LE)

template <bool S>
QX_TARGET void ConvertS16BET(float* dst, const uint8_t* src, uint32_t samples) {
  for (uint32_t i = 0; i < samples; i += 8) Words8<S>(dst + i, SwapBytes16(Load(src + 2 * i)));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS16BE)

template <bool S>
QX_TARGET void ConvertS24LET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 16) {
    __m128i g[4];
    Load24x16(src + 3 * i, g);
    for (int k = 0; k < 4; ++k) Put<S>(dst + i + 4 * k, ToFloat(_mm_slli_epi32(Spread24(g[k]), 8), scale));
  }
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS24LE)

template <bool S>
QX_TARGET void ConvertS24BET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
  const __m128i mid = _mm_set1_epi32(0x00FF0000);
  const __m128i low = _mm_set1_epi32(0x0000FF00);
  for (uint32_t i = 0; i < samples; i += 16) {
    __m128i g[4];
    Load24x16(src + 3 * i, g);
    for (int k = 0; k < 4; ++k) {
      // bytes b0 b1 b2 -> word b0<<24 | b1<<16 | b2<<8
      const __m128i v = Spread24(g[k]);
      const __m128i w = _mm_or_si128(_mm_slli_epi32(v, 24), _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, 8), mid),
                                                                         _mm_and_si128(_mm_srli_epi32(v, 8), low)));
      Put<S>(dst + i + 4 * k, ToFloat(w, scale));
    }
  }
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS24BE)

template <bool S>
QX_TARGET void ConvertS32LET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 4) Put<S>(dst + i, ToFloat(Load(src + 4 * i), scale));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS32LE)

template <bool S>
QX_TARGET void ConvertS32BET(float* dst, const uint8_t* src, uint32_t samples) {
  const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
  for (uint32_t i = 0; i < samples; i += 4) Put<S>(dst + i, ToFloat(SwapBytes32(Load(src + 4 * i)), scale));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertS32BE)

template <bool S>
QX_TARGET void ConvertF32LET(float* dst, const uint8_t* src, uint32_t samples) {
  for (uint32_t i = 0; i < samples; i += 4) Put<S>(dst + i, Load(src + 4 * i));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertF32LE)

template <bool S>
QX_TARGET void ConvertF32BET(float* dst, const uint8_t* src, uint32_t samples) {
  for (uint32_t i = 0; i < samples; i += 4) Put<S>(dst + i, SwapBytes32(Load(src + 4 * i)));
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertF32BE)

template <bool S>
QX_TARGET void ConvertF64LET(float* dst, const uint8_t* src, uint32_t samples) {
  const double* d = reinterpret_cast<const double*>(src);
  for (uint32_t i = 0; i < samples; i += 4) {
    const __m128 a = _mm_cvtpd_ps(_mm_loadu_pd(d + i));
    const __m128 b = _mm_cvtpd_ps(_mm_loadu_pd(d + i + 2));
    Put<S>(dst + i, _mm_movelh_ps(a, b));
  }
}
QX_DEFINE_CONVERSION(QX_TARGET, ConvertF64LE)

QX_TARGET QX_PACKED_VARIANT(Packed1) {
  float* out = channels[0] + written;
  for (uint32_t i = 0; i < frames; i += 8) {
    _mm_storeu_ps(out + i, _mm_loadu_ps(src + i));
    _mm_storeu_ps(out + i + 4, _mm_loadu_ps(src + i + 4));
  }
}

namespace {

// Four frames of two channels (each frame's pair at p[k]) to the two arrays.
QX_TARGET inline void Split2(float* c0, float* c1, __m128 f01, __m128 f23) {
  _mm_storeu_ps(c0, _mm_shuffle_ps(f01, f23, _MM_SHUFFLE(2, 0, 2, 0)));
  _mm_storeu_ps(c1, _mm_shuffle_ps(f01, f23, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Four frames of four channels (rows) to four arrays.
QX_TARGET inline void Split4(float* const* c, uint32_t at, __m128 r0, __m128 r1, __m128 r2, __m128 r3) {
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  _mm_storeu_ps(c[0] + at, r0);
  _mm_storeu_ps(c[1] + at, r1);
  _mm_storeu_ps(c[2] + at, r2);
  _mm_storeu_ps(c[3] + at, r3);
}

}  // namespace

QX_TARGET QX_STRIDED_VARIANT(Strided1) {
  float* out = channels[0] + written;
  for (uint32_t i = 0; i < frames; i += 4) {
    const __m128 a =
        _mm_unpacklo_ps(_mm_load_ss(Frame(src, i, strideBytes)), _mm_load_ss(Frame(src, i + 1, strideBytes)));
    const __m128 b =
        _mm_unpacklo_ps(_mm_load_ss(Frame(src, i + 2, strideBytes)), _mm_load_ss(Frame(src, i + 3, strideBytes)));
    _mm_storeu_ps(out + i, _mm_movelh_ps(a, b));
  }
}

QX_TARGET QX_PACKED_VARIANT(Packed2) {
  float* c0 = channels[0] + written;
  float* c1 = channels[1] + written;
  for (uint32_t i = 0; i < frames; i += 4)
    Split2(c0 + i, c1 + i, _mm_loadu_ps(src + 2 * i), _mm_loadu_ps(src + 2 * i + 4));
}

QX_TARGET QX_STRIDED_VARIANT(Strided2) {
  float* c0 = channels[0] + written;
  float* c1 = channels[1] + written;
  for (uint32_t i = 0; i < frames; i += 4)
    Split2(c0 + i, c1 + i, Pairs(Frame(src, i, strideBytes), Frame(src, i + 1, strideBytes)),
           Pairs(Frame(src, i + 2, strideBytes), Frame(src, i + 3, strideBytes)));
}

QX_TARGET QX_PACKED_VARIANT(Packed4) {
  for (uint32_t i = 0; i < frames; i += 4) {
    const float* f = src + 4 * i;
    Split4(channels, written + i, _mm_loadu_ps(f), _mm_loadu_ps(f + 4), _mm_loadu_ps(f + 8), _mm_loadu_ps(f + 12));
  }
}

QX_TARGET QX_STRIDED_VARIANT(Strided4) {
  for (uint32_t i = 0; i < frames; i += 4)
    Split4(channels, written + i, _mm_loadu_ps(Frame(src, i, strideBytes)),
           _mm_loadu_ps(Frame(src, i + 1, strideBytes)), _mm_loadu_ps(Frame(src, i + 2, strideBytes)),
           _mm_loadu_ps(Frame(src, i + 3, strideBytes)));
}

QX_TARGET QX_PACKED_VARIANT(Packed6) {
  for (uint32_t i = 0; i < frames; i += 4) {
    const float* f = src + 6 * i;
    Split4(channels, written + i, _mm_loadu_ps(f), _mm_loadu_ps(f + 6), _mm_loadu_ps(f + 12), _mm_loadu_ps(f + 18));
    Split2(channels[4] + written + i, channels[5] + written + i, Pairs(f + 4, f + 10), Pairs(f + 16, f + 22));
  }
}

QX_TARGET QX_PACKED_VARIANT(Packed8) {
  for (uint32_t i = 0; i < frames; i += 4) {
    const float* f = src + 8 * i;
    Split4(channels, written + i, _mm_loadu_ps(f), _mm_loadu_ps(f + 8), _mm_loadu_ps(f + 16), _mm_loadu_ps(f + 24));
    Split4(channels + 4, written + i, _mm_loadu_ps(f + 4), _mm_loadu_ps(f + 12), _mm_loadu_ps(f + 20),
           _mm_loadu_ps(f + 28));
  }
}

QX_TARGET QX_STRIDED_VARIANT(Strided8) {
  for (uint32_t i = 0; i < frames; i += 4) {
    const float* f0 = Frame(src, i, strideBytes);
    const float* f1 = Frame(src, i + 1, strideBytes);
    const float* f2 = Frame(src, i + 2, strideBytes);
    const float* f3 = Frame(src, i + 3, strideBytes);
    Split4(channels, written + i, _mm_loadu_ps(f0), _mm_loadu_ps(f1), _mm_loadu_ps(f2), _mm_loadu_ps(f3));
    Split4(channels + 4, written + i, _mm_loadu_ps(f0 + 4), _mm_loadu_ps(f1 + 4), _mm_loadu_ps(f2 + 4),
           _mm_loadu_ps(f3 + 4));
  }
}

}  // namespace sse2
}  // namespace AudioKernels
}  // namespace Importer
