// The one place where kernels are bound to variants: the preference lists
// as data, and the process-wide pointers that start at a resolver.
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "AudioKernels/AudioKernels.h"
#include "AudioKernels/SampleRules.h"
#include "AudioKernels/Variants.h"
#include "tessel/CpuFeatures.h"

namespace Importer {
namespace AudioKernels {
namespace {

using tessel::kCpuAVX;
using tessel::kCpuAVX2;
using tessel::kCpuFMA;
using tessel::kCpuSSE2;
using tessel::kCpuSSE41;
using tessel::kCpuSSSE3;
using tessel::kCpuXOP;

template <class Fn>
KernelVariant V(const char* isa, uint32_t required, Fn fn, Fn stream = nullptr) {
  return KernelVariant{isa, required, reinterpret_cast<GenericKernel>(fn), reinterpret_cast<GenericKernel>(stream)};
}
// A conversion variant with its streaming form.
#define C(isa, required, ns, name) V(isa, required, ns::name, ns::name##Stream)

// Preference order: first usable wins.
const KernelVariant kFormat1[] = {C("avx2", kCpuAVX2, avx2, ConvertS8), C("avx", kCpuAVX, avx, ConvertS8),
                                  C("sse4.1", kCpuSSE41, sse41, ConvertS8), C("sse2", kCpuSSE2, sse2, ConvertS8)};
const KernelVariant kFormat2[] = {C("avx2", kCpuAVX2 | kCpuFMA, avx2, ConvertU8), C("avx", kCpuAVX, avx, ConvertU8),
                                  C("sse4.1", kCpuSSE41, sse41, ConvertU8), C("sse2", kCpuSSE2, sse2, ConvertU8)};
const KernelVariant kFormat3[] = {C("avx2", kCpuAVX2, avx2, ConvertS16LE), C("avx", kCpuAVX, avx, ConvertS16LE),
                                  C("sse4.1", kCpuSSE41, sse41, ConvertS16LE),
                                  C("sse2", kCpuSSE2, sse2, ConvertS16LE)};
const KernelVariant kFormat4[] = {C("xop", kCpuXOP, xop, ConvertS24LE), C("avx2", kCpuAVX2, avx2, ConvertS24LE),
                                  C("avx", kCpuAVX, avx, ConvertS24LE), C("ssse3", kCpuSSSE3, ssse3, ConvertS24LE),
                                  C("sse2", kCpuSSE2, sse2, ConvertS24LE)};
const KernelVariant kFormat5[] = {C("avx", kCpuAVX, avx, ConvertS32LE), C("sse2", kCpuSSE2, sse2, ConvertS32LE)};
const KernelVariant kFormat6[] = {C("avx", kCpuAVX, avx, ConvertF32LE), C("sse2", kCpuSSE2, sse2, ConvertF32LE)};
const KernelVariant kFormat7[] = {C("avx", kCpuAVX, avx, ConvertF64LE), C("sse2", kCpuSSE2, sse2, ConvertF64LE)};
const KernelVariant kFormat8[] = {
    C("avx2", kCpuAVX2, avx2, ConvertS16BE), C("sse4.1", kCpuSSE41, sse41, ConvertS16BE),
    C("ssse3", kCpuSSSE3, ssse3, ConvertS16BE), C("sse2", kCpuSSE2, sse2, ConvertS16BE)};
const KernelVariant kFormat9[] = {C("xop", kCpuXOP, xop, ConvertS24BE), C("avx2", kCpuAVX2, avx2, ConvertS24BE),
                                  C("avx", kCpuAVX, avx, ConvertS24BE), C("ssse3", kCpuSSSE3, ssse3, ConvertS24BE),
                                  C("sse2", kCpuSSE2, sse2, ConvertS24BE)};
const KernelVariant kFormat10[] = {C("avx2", kCpuAVX2, avx2, ConvertS32BE), C("avx", kCpuAVX, avx, ConvertS32BE),
                                   C("ssse3", kCpuSSSE3, ssse3, ConvertS32BE),
                                   C("sse2", kCpuSSE2, sse2, ConvertS32BE)};
const KernelVariant kFormat11[] = {C("avx2", kCpuAVX2, avx2, ConvertF32BE),
                                   C("ssse3", kCpuSSSE3, ssse3, ConvertF32BE),
                                   C("sse2", kCpuSSE2, sse2, ConvertF32BE)};
const KernelVariant kPacked1V[] = {V("avx", kCpuAVX, avx::Packed1), V("sse2", kCpuSSE2, sse2::Packed1)};
const KernelVariant kStrided1V[] = {V("sse4.1", kCpuSSE41, sse41::Strided1), V("sse2", kCpuSSE2, sse2::Strided1)};
const KernelVariant kPacked2V[] = {V("xop", kCpuXOP, xop::Packed2), V("avx2", kCpuAVX2, avx2::Packed2),
                                   V("sse2", kCpuSSE2, sse2::Packed2)};
const KernelVariant kStrided2V[] = {V("sse2", kCpuSSE2, sse2::Strided2)};
const KernelVariant kPacked4V[] = {V("avx", kCpuAVX, avx::Packed4), V("sse2", kCpuSSE2, sse2::Packed4)};
const KernelVariant kStrided4V[] = {V("sse2", kCpuSSE2, sse2::Strided4)};
const KernelVariant kPacked6V[] = {V("avx", kCpuAVX, avx::Packed6), V("sse2", kCpuSSE2, sse2::Packed6)};
const KernelVariant kPacked8V[] = {V("avx", kCpuAVX, avx::Packed8), V("sse2", kCpuSSE2, sse2::Packed8)};
const KernelVariant kStrided8V[] = {V("avx", kCpuAVX, avx::Strided8), V("sse2", kCpuSSE2, sse2::Strided8)};

struct KernelEntry {
  const char* name;
  std::span<const KernelVariant> variants;
};

const KernelEntry kKernels[kKernelCount] = {
    {"format 1", kFormat1},
    {"format 2", kFormat2},
    {"format 3", kFormat3},
    {"format 4", kFormat4},
    {"format 5", kFormat5},
    {"format 6", kFormat6},
    {"format 7", kFormat7},
    {"format 8", kFormat8},
    {"format 9", kFormat9},
    {"format 10", kFormat10},
    {"format 11", kFormat11},
    {"1 channel, packed", kPacked1V},
    {"1 channel, strided", kStrided1V},
    {"2 channels, packed", kPacked2V},
    {"2 channels, strided", kStrided2V},
    {"4 channels, packed", kPacked4V},
    {"4 channels, strided", kStrided4V},
    {"6 channels, packed", kPacked6V},
    {"8 channels, packed", kPacked8V},
    {"8 channels, strided", kStrided8V},
};

std::atomic<uint32_t> gLimit{~0u};

const KernelVariant& Best(KernelId k) {
  const uint32_t usable = UsableCpuFeatures();
  for (const KernelVariant& v : kKernels[k].variants)
    if ((v.required & usable) == v.required) return v;
  return kKernels[k].variants.back();  // the SSE2 baseline
}

// One pointer per kernel, typed, each starting at its resolver.
template <uint32_t K>
void ResolveConversion(float* dst, const uint8_t* src, uint32_t samples);
template <uint32_t K>
void ResolvePacked(float* const* channels, const float* src, uint32_t frames, uint32_t written);
template <uint32_t K>
void ResolveStrided(float* const* channels, const float* src, uint32_t frames, uint32_t strideBytes,
                    uint32_t written);

constexpr ConversionKernel kConversionResolvers[11] = {
    ResolveConversion<0>, ResolveConversion<1>, ResolveConversion<2>, ResolveConversion<3>,
    ResolveConversion<4>, ResolveConversion<5>, ResolveConversion<6>, ResolveConversion<7>,
    ResolveConversion<8>, ResolveConversion<9>, ResolveConversion<10>};

std::atomic<ConversionKernel> gConversion[11] = {
    kConversionResolvers[0], kConversionResolvers[1], kConversionResolvers[2], kConversionResolvers[3],
    kConversionResolvers[4], kConversionResolvers[5], kConversionResolvers[6], kConversionResolvers[7],
    kConversionResolvers[8], kConversionResolvers[9], kConversionResolvers[10]};
// The streaming forms of the chosen conversion variants; empty until the
// kernel is resolved.
std::atomic<ConversionKernel> gConversionStream[11] = {};
// Packed: 1, 2, 4, 6, 8 channels. Strided: 1, 2, 4, 8.
constexpr DeinterleaveKernel kPackedResolvers[5] = {ResolvePacked<kPacked1>, ResolvePacked<kPacked2>,
                                                    ResolvePacked<kPacked4>, ResolvePacked<kPacked6>,
                                                    ResolvePacked<kPacked8>};
constexpr StridedDeinterleaveKernel kStridedResolvers[4] = {ResolveStrided<kStrided1>, ResolveStrided<kStrided2>,
                                                            ResolveStrided<kStrided4>, ResolveStrided<kStrided8>};
std::atomic<DeinterleaveKernel> gPacked[5] = {kPackedResolvers[0], kPackedResolvers[1], kPackedResolvers[2],
                                              kPackedResolvers[3], kPackedResolvers[4]};
std::atomic<StridedDeinterleaveKernel> gStrided[4] = {kStridedResolvers[0], kStridedResolvers[1],
                                                      kStridedResolvers[2], kStridedResolvers[3]};

int PackedSlot(KernelId k) {
  switch (k) {
    case kPacked1: return 0;
    case kPacked2: return 1;
    case kPacked4: return 2;
    case kPacked6: return 3;
    case kPacked8: return 4;
    default: return -1;
  }
}
int StridedSlot(KernelId k) {
  switch (k) {
    case kStrided1: return 0;
    case kStrided2: return 1;
    case kStrided4: return 2;
    case kStrided8: return 3;
    default: return -1;
  }
}

GenericKernel Resolve(KernelId k) {
  const KernelVariant& best = Best(k);
  const GenericKernel fn = best.fn;
  if (k <= kConvertFormat11) {
    gConversionStream[k].store(reinterpret_cast<ConversionKernel>(best.stream), std::memory_order_relaxed);
    gConversion[k].store(reinterpret_cast<ConversionKernel>(fn), std::memory_order_relaxed);
  } else if (PackedSlot(k) >= 0)
    gPacked[PackedSlot(k)].store(reinterpret_cast<DeinterleaveKernel>(fn), std::memory_order_relaxed);
  else
    gStrided[StridedSlot(k)].store(reinterpret_cast<StridedDeinterleaveKernel>(fn), std::memory_order_relaxed);
  return fn;
}

template <uint32_t K>
void ResolveConversion(float* dst, const uint8_t* src, uint32_t samples) {
  reinterpret_cast<ConversionKernel>(Resolve(KernelId(K)))(dst, src, samples);
}
template <uint32_t K>
void ResolvePacked(float* const* channels, const float* src, uint32_t frames, uint32_t written) {
  reinterpret_cast<DeinterleaveKernel>(Resolve(KernelId(K)))(channels, src, frames, written);
}
template <uint32_t K>
void ResolveStrided(float* const* channels, const float* src, uint32_t frames, uint32_t strideBytes,
                    uint32_t written) {
  reinterpret_cast<StridedDeinterleaveKernel>(Resolve(KernelId(K)))(channels, src, frames, strideBytes, written);
}

GenericKernel Current(KernelId k, bool& unresolved) {
  if (k <= kConvertFormat11) {
    const ConversionKernel fn = gConversion[k].load(std::memory_order_relaxed);
    unresolved = fn == kConversionResolvers[k];
    return reinterpret_cast<GenericKernel>(fn);
  }
  if (const int slot = PackedSlot(k); slot >= 0) {
    const DeinterleaveKernel fn = gPacked[slot].load(std::memory_order_relaxed);
    unresolved = fn == kPackedResolvers[slot];
    return reinterpret_cast<GenericKernel>(fn);
  }
  const int slot = StridedSlot(k);
  const StridedDeinterleaveKernel fn = gStrided[slot].load(std::memory_order_relaxed);
  unresolved = fn == kStridedResolvers[slot];
  return reinterpret_cast<GenericKernel>(fn);
}

void ResetEntries() {
  for (uint32_t k = 0; k < 11; ++k) {
    gConversion[k].store(kConversionResolvers[k], std::memory_order_relaxed);
    gConversionStream[k].store(nullptr, std::memory_order_relaxed);
  }
  for (uint32_t s = 0; s < 5; ++s) gPacked[s].store(kPackedResolvers[s], std::memory_order_relaxed);
  for (uint32_t s = 0; s < 4; ++s) gStrided[s].store(kStridedResolvers[s], std::memory_order_relaxed);
}

int PackedSlotFor(uint32_t channelCount) {
  switch (channelCount) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 6: return 3;
    default: return 4;
  }
}

int StridedSlotFor(uint32_t groupChannels) {
  switch (groupChannels) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return 3;
  }
}

// Conversions this long write their output past the caches with
// non-temporal stores: otherwise every output line is first read into the
// cache only to be overwritten, and a long conversion evicts everything
// else. The input is asked for into the second-level cache a fixed distance
// ahead; on a loaded machine that kept the 24-bit conversion about 6% faster
// than a nearer first-level prefetch or the hardware prefetcher alone. The
// audio handler's refills are shorter and never take this path.
constexpr uint32_t kStreamFrom = 1u << 16;
constexpr uint32_t kStreamPiece = 256;       // a multiple of every conversion block
constexpr size_t kPrefetchDistance = 12288;  // bytes of input ahead of the piece being converted

void ConvertStreaming(ConversionKernel stream, uint32_t format, float* dst, const uint8_t* src, uint32_t samples) {
  const uint32_t width = StoredSampleBytes(format);
  const uint32_t block = ConversionBlock(format);
  // The streaming forms need a 32-byte aligned destination: the samples
  // before it go one by one, as do those after the last whole block.
  const uint32_t head = std::min(samples, uint32_t((32 - (reinterpret_cast<uintptr_t>(dst) & 31)) & 31) / 4);
  ConvertSamplesScalar(format, dst, src, head);
  dst += head;
  src += size_t(head) * width;
  samples -= head;
  const uint32_t body = samples - samples % block;
  const size_t bodyBytes = size_t(body) * width;
  for (uint32_t done = 0; done < body;) {
    const uint32_t n = std::min(kStreamPiece, body - done);
    // Offsets, not pointers, until they are known to lie inside the input.
    const size_t from = size_t(done) * width + kPrefetchDistance;
    const size_t to = std::min(from + size_t(n) * width, bodyBytes);
    for (size_t at = from; at < to; at += 64) _mm_prefetch(reinterpret_cast<const char*>(src + at), _MM_HINT_T1);
    stream(dst + done, src + size_t(done) * width, n);
    done += n;
  }
  _mm_sfence();
  ConvertSamplesScalar(format, dst + body, src + size_t(body) * width, samples - body);
}

}  // namespace

void Convert(uint32_t format, float* dst, const uint8_t* src, uint32_t samples) {
  const uint32_t k = format - 1;
  if (samples < kStreamFrom || (reinterpret_cast<uintptr_t>(dst) & 3) != 0) {
    gConversion[k].load(std::memory_order_relaxed)(dst, src, samples);
    return;
  }
  ConversionKernel stream = gConversionStream[k].load(std::memory_order_relaxed);
  if (!stream) {
    Resolve(KernelId(k));
    stream = gConversionStream[k].load(std::memory_order_relaxed);
  }
  ConvertStreaming(stream, format, dst, src, samples);
}

void DeinterleavePacked(uint32_t channelCount, float* const* channels, const float* src, uint32_t frames,
                        uint32_t written) {
  gPacked[PackedSlotFor(channelCount)].load(std::memory_order_relaxed)(channels, src, frames, written);
}

void DeinterleaveStrided(uint32_t groupChannels, float* const* channels, const float* src, uint32_t frames,
                         uint32_t strideBytes, uint32_t written) {
  gStrided[StridedSlotFor(groupChannels)].load(std::memory_order_relaxed)(channels, src, frames, strideBytes,
                                                                          written);
}

std::span<const KernelVariant> Variants(KernelId kernel) { return kKernels[kernel].variants; }
const char* KernelName(KernelId kernel) { return kKernels[kernel].name; }

uint32_t UsableCpuFeatures() {
  return (tessel::GetCpuFeatures().Mask() & gLimit.load(std::memory_order_relaxed)) | kCpuSSE2;
}

void LimitCpuFeatures(uint32_t mask) {
  gLimit.store(mask, std::memory_order_relaxed);
  ResetEntries();
}

const char* SelectedVariant(KernelId kernel) {
  bool unresolved = false;
  GenericKernel fn = Current(kernel, unresolved);
  if (unresolved) fn = Resolve(kernel);
  for (const KernelVariant& v : kKernels[kernel].variants)
    if (v.fn == fn) return v.isa;
  return "?";
}

}  // namespace AudioKernels
}  // namespace Importer
