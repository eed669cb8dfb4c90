// The per-sample conversion rules, one stored sample to one normalised float.
//
// These are the definition every vector kernel must reproduce bit for bit;
// the handler also uses them for the samples after the last whole vector
// block. All products are single-precision and exact for 8-, 16- and 24-bit
// input, because the scales are powers of two.
#pragma once

#include <cstdint>
#include <cstring>

namespace Importer {
namespace AudioKernels {

// Sample format codes.
enum SampleFormat : uint32_t {
  kSampleS8 = 1,
  kSampleU8 = 2,
  kSampleS16LE = 3,
  kSampleS24LE = 4,
  kSampleS32LE = 5,
  kSampleF32LE = 6,
  kSampleF64LE = 7,
  kSampleS16BE = 8,
  kSampleS24BE = 9,
  kSampleS32BE = 10,
  kSampleF32BE = 11,
  kSampleNone = 12,
};

constexpr float kScale7 = 1.0f / 128.0f;          // 2^-7
constexpr float kScale15 = 1.0f / 32768.0f;       // 2^-15
constexpr float kScale31 = 1.0f / 2147483648.0f;  // 2^-31

// Bytes one stored sample takes, 0 for the no-conversion format.
constexpr uint32_t StoredSampleBytes(uint32_t format) {
  switch (format) {
    case kSampleS8:
    case kSampleU8: return 1;
    case kSampleS16LE:
    case kSampleS16BE: return 2;
    case kSampleS24LE:
    case kSampleS24BE: return 3;
    case kSampleS32LE:
    case kSampleF32LE:
    case kSampleS32BE:
    case kSampleF32BE: return 4;
    case kSampleF64LE: return 8;
    default: return 0;
  }
}

namespace rule {

inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

inline float S8(const uint8_t* p) { return float(int8_t(p[0])) * kScale7; }
inline float U8(const uint8_t* p) { return float(int32_t(p[0]) - 128) * kScale7; }
inline float S16LE(const uint8_t* p) { return float(int16_t(uint16_t(p[0] | p[1] << 8))) * kScale15; }
inline float S16BE(const uint8_t* p) { return float(int16_t(uint16_t(p[1] | p[0] << 8))) * kScale15; }
// 24-bit samples sit in the upper three bytes of a 32-bit word, low byte zero.
inline float S24LE(const uint8_t* p) {
  return float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24)) * kScale31;
}
inline float S24BE(const uint8_t* p) {
  return float(int32_t(uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24)) * kScale31;
}
inline float S32LE(const uint8_t* p) { return float(int32_t(LoadLE32(p))) * kScale31; }
inline float S32BE(const uint8_t* p) { return float(int32_t(LoadBE32(p))) * kScale31; }
inline float F32LE(const uint8_t* p) {
  const uint32_t bits = LoadLE32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
inline float F32BE(const uint8_t* p) {
  const uint32_t bits = LoadBE32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
inline float F64LE(const uint8_t* p) {
  const uint64_t bits = uint64_t(LoadLE32(p)) | uint64_t(LoadLE32(p + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, 8);
  return float(d);
}

}  // namespace rule

namespace rule {
// One loop per rule, so that the rule is inlined into it rather than called
// through a pointer for every sample.
template <float (*One)(const uint8_t*), uint32_t kWidth>
inline void Run(float* dst, const uint8_t* src, uint32_t samples) {
  for (uint32_t i = 0; i < samples; ++i) dst[i] = One(src + size_t(i) * kWidth);
}
}  // namespace rule

// Converts `samples` stored samples one by one. Format 12 and unknown codes
// leave the destination as it is.
inline void ConvertSamplesScalar(uint32_t format, float* dst, const uint8_t* src, uint32_t samples) {
  switch (format) {
    case kSampleS8: return rule::Run<rule::S8, 1>(dst, src, samples);
    case kSampleU8: return rule::Run<rule::U8, 1>(dst, src, samples);
    case kSampleS16LE: return rule::Run<rule::S16LE, 2>(dst, src, samples);
    case kSampleS24LE: return rule::Run<rule::S24LE, 3>(dst, src, samples);
    case kSampleS32LE: return rule::Run<rule::S32LE, 4>(dst, src, samples);
    case kSampleF32LE: return rule::Run<rule::F32LE, 4>(dst, src, samples);
    case kSampleF64LE: return rule::Run<rule::F64LE, 8>(dst, src, samples);
    case kSampleS16BE: return rule::Run<rule::S16BE, 2>(dst, src, samples);
    case kSampleS24BE: return rule::Run<rule::S24BE, 3>(dst, src, samples);
    case kSampleS32BE: return rule::Run<rule::S32BE, 4>(dst, src, samples);
    case kSampleF32BE: return rule::Run<rule::F32BE, 4>(dst, src, samples);
    default: return;
  }
}

}  // namespace AudioKernels
}  // namespace Importer
