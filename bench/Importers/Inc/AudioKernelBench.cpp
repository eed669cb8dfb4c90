// Conversion of big-endian 16- and 24-bit audio (the formats the camera
// writes) with every variant this processor runs, beside memcpy of the same
// amount of data and beside the per-sample rule, on buffers larger than the
// caches.
//
//   Convert/<format>/<isa>     the conversion entry over the whole buffer,
//                              restricted to that instruction set and below
//                              (long conversions stream their output)
//   Kernel/<format>/<isa>      one call of the variant with ordinary stores
//   Pipeline/<format>/<ch>/<isa>  what a refill and a delivery do: convert
//                              32 KiB of stored bytes at a time into the
//                              normalised buffer, then de-interleave into the
//                              host's channel arrays
//   Handler/<format>/<ch>/<isa>  the audio handler itself on a 10-second clip
//                              held in memory, asked for 1602 frames at a
//                              time as a host plays it (everything stays in
//                              the caches, as in real use)
//   Scalar/<format>            the per-sample rule over the whole buffer
//   Memcpy/in/<format>         memcpy of the stored bytes
//   Memcpy/out                 memcpy of the float bytes
//   Cached/<format>/<isa>, Cached/<format>/scalar, Cached/<format>/memcpy
//                              one refill's worth (32 KiB of stored bytes)
//                              converted over and over inside the caches, as
//                              the handler does it: what the instructions
//                              themselves cost once memory is not the limit
// Items are samples; bytes are stored plus float bytes (memcpy: twice the
// bytes copied), so bytes_per_second compares memory traffic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "AudioHandler.h"
#include "AudioKernels/AudioKernels.h"
#include "AudioKernels/SampleRules.h"
#include "tessel/CpuFeatures.h"

namespace {

using namespace Importer::AudioKernels;

constexpr size_t kSamples = size_t(64) << 20;  // 64 Mi samples: 128-192 MiB in, 256 MiB out
constexpr uint32_t kRawBytes = 32768;

const std::vector<uint8_t>& Source() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(kSamples * 3);
    std::mt19937 rng(1);
    for (auto& x : b) x = uint8_t(rng());
    return b;
  }();
  return bytes;
}

std::vector<float>& Floats() {
  static std::vector<float> f(kSamples, 1.0f);
  return f;
}

void Account(benchmark::State& state, size_t samples, size_t bytes) {
  state.SetItemsProcessed(int64_t(state.iterations() * samples));
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

// The variant's instruction set and every set below it, as a processor with
// that set has them.
uint32_t Level(uint32_t required) {
  uint32_t mask = 0;
  for (uint32_t bit = 1; bit && bit <= required; bit <<= 1) mask |= bit;
  return mask;
}

void BM_Convert(benchmark::State& state, uint32_t format, uint32_t limit) {
  LimitCpuFeatures(limit);
  const uint8_t* src = Source().data();
  float* dst = Floats().data();
  for (auto _ : state) {
    Convert(format, dst, src, uint32_t(kSamples));
    benchmark::ClobberMemory();
  }
  state.SetLabel(SelectedVariant(ConversionKernelId(format)));
  LimitCpuFeatures(~0u);
  Account(state, kSamples, kSamples * (StoredSampleBytes(format) + 4));
}

// One kernel call over the whole buffer, with ordinary stores.
void BM_Kernel(benchmark::State& state, uint32_t format, ConversionKernel kernel) {
  const uint8_t* src = Source().data();
  float* dst = Floats().data();
  for (auto _ : state) {
    kernel(dst, src, uint32_t(kSamples));
    benchmark::ClobberMemory();
  }
  Account(state, kSamples, kSamples * (StoredSampleBytes(format) + 4));
}

void BM_Pipeline(benchmark::State& state, uint32_t format, uint32_t channels, uint32_t limit) {
  LimitCpuFeatures(limit);
  const uint32_t width = StoredSampleBytes(format);
  const uint32_t chunkFrames = kRawBytes / (width * channels);
  const uint32_t chunkSamples = chunkFrames * channels;
  const size_t frames = kSamples / channels;
  std::vector<float> normalised(chunkSamples);
  std::vector<float*> out;
  for (uint32_t c = 0; c < channels; ++c) out.push_back(Floats().data() + c * frames);
  const uint8_t* src = Source().data();
  for (auto _ : state) {
    for (size_t f = 0; f + chunkFrames <= frames; f += chunkFrames) {
      const uint32_t block = chunkSamples - chunkSamples % ConversionBlock(format);
      Convert(format, normalised.data(), src + f * channels * width, block);
      ConvertSamplesScalar(format, normalised.data() + block, src + (f * channels + block) * width,
                           chunkSamples - block);
      const uint32_t moved = chunkFrames & ~31u;
      DeinterleavePacked(channels, out.data(), normalised.data(), moved, uint32_t(f));
      for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = moved; i < chunkFrames; ++i) out[c][f + i] = normalised[size_t(i) * channels + c];
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(SelectedVariant(ConversionKernelId(format))) + "+" +
                 SelectedVariant(channels == 1 ? kPacked1 : kPacked2));
  LimitCpuFeatures(~0u);
  Account(state, frames / chunkFrames * chunkSamples, frames / chunkFrames * chunkSamples * (width + 4));
}

struct MemoryClip {
  const uint8_t* bytes;
  uint32_t frameBytes;
  int64_t frames;
};

int32_t ReadMemory(void* context, Importer::AudioHandler*, int64_t position, uint32_t wanted, uint8_t* dst,
                   uint32_t* read) {
  const auto* clip = static_cast<const MemoryClip*>(context);
  const int64_t n = std::max<int64_t>(0, std::min<int64_t>(wanted, clip->frames - position));
  std::memcpy(dst, clip->bytes + size_t(position) * clip->frameBytes, size_t(n) * clip->frameBytes);
  *read = uint32_t(n);
  return n == wanted ? 0 : Importer::kAudioDataEnded;
}

void BM_Handler(benchmark::State& state, uint32_t format, uint32_t channels, uint32_t limit) {
  LimitCpuFeatures(limit);
  const uint32_t width = StoredSampleBytes(format);
  MemoryClip clip{Source().data(), width * channels, 480000};
  Importer::AudioHandler h;
  h.SetChannelCounts(channels, channels);
  h.SetBytesPerSample(width);
  h.SetRawBufferSize(kRawBytes);
  h.SetSampleType(3);
  h.SetTotalFrames(clip.frames);
  h.SetReadFunction(ReadMemory);
  constexpr uint32_t kRequest = 1602;
  std::vector<std::vector<float>> arrays(channels, std::vector<float>(kRequest));
  std::vector<float*> out;
  for (auto& a : arrays) out.push_back(a.data());
  for (auto _ : state) {
    for (int64_t at = 0; at + kRequest <= clip.frames;) {
      uint32_t remaining = kRequest, written = 0;
      while (remaining) {
        h.TransferFromAudioBuffer(out.data(), at, remaining, written);
        if (remaining && h.TransferToAudioBuffer(at, &clip) != 0) break;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(SelectedVariant(ConversionKernelId(format)));
  LimitCpuFeatures(~0u);
  const size_t samples = size_t(clip.frames / kRequest * kRequest) * channels;
  Account(state, samples, samples * (width + 4));
}

void BM_Scalar(benchmark::State& state, uint32_t format) {
  const uint8_t* src = Source().data();
  float* dst = Floats().data();
  for (auto _ : state) {
    ConvertSamplesScalar(format, dst, src, uint32_t(kSamples));
    benchmark::ClobberMemory();
  }
  Account(state, kSamples, kSamples * (StoredSampleBytes(format) + 4));
}

void BM_Memcpy(benchmark::State& state, size_t bytesPerSample) {
  static std::vector<uint8_t> target(kSamples * 4);
  const void* from = bytesPerSample == 4 ? static_cast<const void*>(Floats().data()) : Source().data();
  for (auto _ : state) {
    std::memcpy(target.data(), from, kSamples * bytesPerSample);
    benchmark::ClobberMemory();
  }
  Account(state, kSamples, 2 * kSamples * bytesPerSample);
}

// One refill's samples, converted again and again while source and
// destination stay in the caches.
uint32_t RefillSamples(uint32_t format) {
  const uint32_t block = ConversionBlock(format);
  const uint32_t samples = kRawBytes / StoredSampleBytes(format);
  return samples - samples % block;
}

void BM_Cached(benchmark::State& state, uint32_t format, ConversionKernel kernel) {
  const uint32_t samples = RefillSamples(format);
  std::vector<float> dst(samples);
  const uint8_t* src = Source().data();
  for (auto _ : state) {
    if (kernel)
      kernel(dst.data(), src, samples);
    else
      ConvertSamplesScalar(format, dst.data(), src, samples);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  Account(state, samples, size_t(samples) * (StoredSampleBytes(format) + 4));
}

void BM_CachedMemcpy(benchmark::State& state, uint32_t format) {
  const size_t bytes = size_t(RefillSamples(format)) * StoredSampleBytes(format);
  std::vector<uint8_t> dst(bytes);
  const uint8_t* src = Source().data();
  for (auto _ : state) {
    std::memcpy(dst.data(), src, bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  Account(state, RefillSamples(format), 2 * bytes);
}

bool Usable(const KernelVariant& v) { return (v.required & tessel::GetCpuFeatures().Mask()) == v.required; }

void Register() {
  for (uint32_t format : {uint32_t(kSampleS16BE), uint32_t(kSampleS24BE)}) {
    const std::string f = std::to_string(format);
    benchmark::RegisterBenchmark(("Memcpy/in/" + f).c_str(), BM_Memcpy, size_t(StoredSampleBytes(format)));
    benchmark::RegisterBenchmark(("Scalar/" + f).c_str(), BM_Scalar, format);
    for (const KernelVariant& v : Variants(ConversionKernelId(format))) {
      if (!Usable(v)) continue;
      benchmark::RegisterBenchmark(("Convert/" + f + "/" + v.isa).c_str(), BM_Convert, format, Level(v.required));
      benchmark::RegisterBenchmark(("Kernel/" + f + "/" + v.isa).c_str(), BM_Kernel, format,
                                   AsKernel<ConversionKernel>(v));
      for (uint32_t channels : {1u, 2u})
        benchmark::RegisterBenchmark(("Pipeline/" + f + "/" + std::to_string(channels) + "ch/" + v.isa).c_str(),
                                     BM_Pipeline, format, channels, Level(v.required));
      for (uint32_t channels : {1u, 2u})
        benchmark::RegisterBenchmark(("Handler/" + f + "/" + std::to_string(channels) + "ch/" + v.isa).c_str(),
                                     BM_Handler, format, channels, Level(v.required));
    }
  }
  benchmark::RegisterBenchmark("Memcpy/out", BM_Memcpy, size_t(4));
  for (uint32_t format : {uint32_t(kSampleS16BE), uint32_t(kSampleS24BE)}) {
    const std::string f = std::to_string(format);
    benchmark::RegisterBenchmark(("Cached/" + f + "/memcpy").c_str(), BM_CachedMemcpy, format);
    benchmark::RegisterBenchmark(("Cached/" + f + "/scalar").c_str(), BM_Cached, format, ConversionKernel(nullptr));
    for (const KernelVariant& v : Variants(ConversionKernelId(format)))
      if (Usable(v))
        benchmark::RegisterBenchmark(("Cached/" + f + "/" + v.isa).c_str(), BM_Cached, format,
                                     AsKernel<ConversionKernel>(v));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
