// Vector kernels of the audio handler: conversion of stored samples to
// normalised floats, and de-interleaving of normalised frames into the host's
// per-channel arrays.
//
// Each kernel has several variants, one per instruction set, each compiled
// for its own set with function target attributes (the rest of the build
// stays at the baseline x86-64 level). Every variant produces exactly what
// the per-sample rules of SampleRules.h produce.
//
// Calls go through one process-wide pointer per kernel. The pointer starts at
// a resolver that picks the first usable variant of the kernel's preference
// list from the CPU feature table, stores it in the pointer and runs it; later
// calls go straight to the variant. Two threads resolving at once store the
// same variant.
//
// Sizes: a conversion kernel takes a positive multiple of ConversionBlock()
// samples; a packed de-interleave kernel for 1 or 2 channels a positive
// multiple of 32 frames, for 4, 6 or 8 channels a multiple of 8; a strided
// kernel a positive multiple of 8 frames.
#pragma once

#include <cstdint>
#include <span>

namespace Importer {
namespace AudioKernels {

// (destination floats, stored bytes, samples)
using ConversionKernel = void (*)(float* dst, const uint8_t* src, uint32_t samples);
// (channel arrays, interleaved source, frames, index in the arrays of the first frame)
using DeinterleaveKernel = void (*)(float* const* channels, const float* src, uint32_t frames, uint32_t written);
// As above for a group of channels inside wider frames: `channels` starts at
// the group's first array, `src` at that channel's first sample, and frames
// lie `strideBytes` apart.
using StridedDeinterleaveKernel = void (*)(float* const* channels, const float* src, uint32_t frames,
                                           uint32_t strideBytes, uint32_t written);

enum KernelId : uint32_t {
  kConvertFormat1 = 0,  // formats 1..11 are kConvertFormat1 + format - 1
  kConvertFormat11 = 10,
  kPacked1,
  kStrided1,
  kPacked2,
  kStrided2,
  kPacked4,
  kStrided4,
  kPacked6,
  kPacked8,
  kStrided8,
  kKernelCount
};

constexpr KernelId ConversionKernelId(uint32_t format) { return KernelId(kConvertFormat1 + format - 1); }

// Samples per conversion block: 16 for 64-bit floats, 32 otherwise.
constexpr uint32_t ConversionBlock(uint32_t format) { return format == 7 ? 16 : 32; }

// Whether frames of `channelCount` channels have a packed kernel.
constexpr bool HasPackedKernel(uint32_t channelCount) {
  return channelCount == 1 || channelCount == 2 || channelCount == 4 || channelCount == 6 || channelCount == 8;
}
// The widest strided kernel group (1, 2, 4 or 8 channels) within `channels`.
constexpr uint32_t StridedGroup(uint32_t channels) {
  return channels >= 8 ? 8 : channels >= 4 ? 4 : channels >= 2 ? 2 : 1;
}
// Frames per de-interleave block of frames that wide, packed or strided: 32
// for 1 or 2 channels, 8 otherwise.
constexpr uint32_t DeinterleaveBlock(uint32_t channelCount) { return channelCount <= 2 ? 32 : 8; }

// Entries. The format must be 1 to 11; the channel counts those that have a
// kernel (packed 1, 2, 4, 6, 8; strided 1, 2, 4, 8). Convert writes runs of
// 65536 samples or more with non-temporal stores (past the caches), any
// shorter run with ordinary stores.
void Convert(uint32_t format, float* dst, const uint8_t* src, uint32_t samples);
void DeinterleavePacked(uint32_t channelCount, float* const* channels, const float* src, uint32_t frames,
                        uint32_t written);
void DeinterleaveStrided(uint32_t groupChannels, float* const* channels, const float* src, uint32_t frames,
                         uint32_t strideBytes, uint32_t written);

// The variants of a kernel in order of preference, for tests and benchmarks.
using GenericKernel = void (*)();
struct KernelVariant {
  const char* isa;    // "sse2", "ssse3", "sse4.1", "avx", "avx2", "xop"
  uint32_t required;  // tessel::kCpu* bits the variant needs
  GenericKernel fn;   // cast to the kernel's type with AsKernel
  // Conversions only: the same with non-temporal stores, for long runs into
  // a 32-byte aligned destination; none for de-interleave kernels.
  GenericKernel stream = nullptr;
};
std::span<const KernelVariant> Variants(KernelId kernel);
const char* KernelName(KernelId kernel);

template <class Kernel>
Kernel AsKernel(const KernelVariant& v) {
  return reinterpret_cast<Kernel>(v.fn);
}

// Features the resolvers may use: the CPU's, cut down by the limit.
uint32_t UsableCpuFeatures();
// Restricts the resolvers to `mask` (tessel::kCpu* bits; SSE2 is always
// allowed) and sends every kernel through its resolver again, so a test can
// run the handler on a lower variant. ~0u lifts the limit. Not for use while
// another thread is converting.
void LimitCpuFeatures(uint32_t mask);
// The variant the kernel's pointer uses now (resolving it if need be).
const char* SelectedVariant(KernelId kernel);

}  // namespace AudioKernels
}  // namespace Importer
