// Shared helpers of the audio kernel and handler tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "AudioKernels/AudioKernels.h"
#include "tessel/CpuFeatures.h"

namespace audiotest {

inline bool CanRun(const Importer::AudioKernels::KernelVariant& v) {
  return (v.required & tessel::GetCpuFeatures().Mask()) == v.required;
}

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = uint8_t(rng());
  return out;
}

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Index of the first element whose bit pattern differs, or -1.
inline long FirstBitDifference(const float* a, const float* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Bits(a[i]) != Bits(b[i])) return long(i);
  return -1;
}

// Restores the kernel selection to the full CPU when a test ends.
struct FeatureLimit {
  explicit FeatureLimit(uint32_t mask) { Importer::AudioKernels::LimitCpuFeatures(mask); }
  ~FeatureLimit() { Importer::AudioKernels::LimitCpuFeatures(~0u); }
};

}  // namespace audiotest
