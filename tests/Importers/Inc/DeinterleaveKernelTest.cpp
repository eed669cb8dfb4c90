// Every de-interleave variant this processor can run against a plain copy,
// including groups of channels inside wider frames, a non-zero start index
// in the host arrays, and guards on both sides of every array.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AudioKernels/AudioKernels.h"
#include "AudioKernels/SampleRules.h"
#include "KernelTestSupport.h"

namespace {

using namespace Importer::AudioKernels;

constexpr uint32_t kGuard = 8;
constexpr float kUntouched = -3.5f;

std::vector<float> RandomFrames(uint32_t frames, uint32_t channels, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(size_t(frames) * channels);
  for (auto& f : v) f = d(rng);
  return v;
}

struct Outputs {
  std::vector<std::vector<float>> storage;
  std::vector<float*> arrays;  // each points past its leading guard
  Outputs(uint32_t channels, uint32_t length)
      : storage(channels, std::vector<float>(length + 2 * kGuard, kUntouched)) {
    for (auto& s : storage) arrays.push_back(s.data() + kGuard);
  }
};

// Checks that channel c of frames [0, frames) of `src` (frames `stride`
// floats apart, group starting at `first`) landed at [written, written +
// frames) of each array and that nothing else changed.
void ExpectGroup(const Outputs& out, const std::vector<float>& src, uint32_t stride, uint32_t first, uint32_t group,
                 uint32_t frames, uint32_t written, const std::string& what) {
  for (uint32_t c = 0; c < group; ++c) {
    const std::vector<float>& a = out.storage[c];
    for (size_t i = 0; i < a.size(); ++i) {
      const long frame = long(i) - long(kGuard) - long(written);
      const float want = frame >= 0 && frame < long(frames) ? src[size_t(frame) * stride + first + c] : kUntouched;
      ASSERT_EQ(audiotest::Bits(a[i]), audiotest::Bits(want)) << what << " channel " << c << " index " << i;
    }
  }
}

TEST(DeinterleaveKernels, PackedVariantsCopyEachChannel) {
  const struct {
    KernelId kernel;
    uint32_t channels;
    uint32_t granule;
  } kernels[] = {{kPacked1, 1, 32}, {kPacked2, 2, 32}, {kPacked4, 4, 8}, {kPacked6, 6, 8}, {kPacked8, 8, 8}};
  int ran = 0;
  for (const auto& k : kernels) {
    for (const KernelVariant& v : Variants(k.kernel)) {
      if (!audiotest::CanRun(v)) continue;
      ++ran;
      for (uint32_t frames : {k.granule, 4 * k.granule}) {
        for (uint32_t written : {0u, 5u}) {
          const auto src = RandomFrames(frames, k.channels, frames * 31 + k.channels);
          Outputs out(k.channels, frames + written);
          AsKernel<DeinterleaveKernel>(v)(out.arrays.data(), src.data(), frames, written);
          ExpectGroup(out, src, k.channels, 0, k.channels, frames, written,
                      std::string(KernelName(k.kernel)) + " " + v.isa);
        }
      }
    }
  }
  EXPECT_GE(ran, 10);
}

TEST(DeinterleaveKernels, StridedVariantsPickTheirGroupOutOfWiderFrames) {
  // (group, frame width, first channel of the group)
  const struct {
    KernelId kernel;
    uint32_t group;
    uint32_t stride;
    uint32_t first;
  } cases[] = {{kStrided1, 1, 3, 2},  {kStrided1, 1, 7, 6},  {kStrided1, 1, 5, 0},  {kStrided2, 2, 3, 0},
               {kStrided2, 2, 7, 4},  {kStrided2, 2, 10, 8}, {kStrided4, 4, 7, 0},  {kStrided4, 4, 5, 0},
               {kStrided4, 4, 12, 8}, {kStrided8, 8, 9, 0},  {kStrided8, 8, 15, 0}, {kStrided8, 8, 16, 8}};
  int ran = 0;
  for (const auto& c : cases) {
    for (const KernelVariant& v : Variants(c.kernel)) {
      if (!audiotest::CanRun(v)) continue;
      ++ran;
      for (uint32_t frames : {8u, 40u}) {
        const uint32_t written = 3;
        const auto src = RandomFrames(frames, c.stride, frames + c.stride * 7 + c.first);
        Outputs out(c.group, frames + written);
        AsKernel<StridedDeinterleaveKernel>(v)(out.arrays.data(), src.data() + c.first, frames, c.stride * 4,
                                               written);
        ExpectGroup(out, src, c.stride, c.first, c.group, frames, written,
                    std::string(KernelName(c.kernel)) + " " + v.isa + " stride " + std::to_string(c.stride));
      }
    }
  }
  EXPECT_GE(ran, 12);
}

// Limiting the features sends every kernel back through its resolver, which
// then picks the best variant within the limit.
TEST(KernelDispatch, ResolversPickTheBestVariantWithinTheLimit) {
  const uint32_t cpu = tessel::GetCpuFeatures().Mask();
  const uint32_t limits[] = {0,
                             tessel::kCpuSSSE3,
                             tessel::kCpuSSSE3 | tessel::kCpuSSE41,
                             tessel::kCpuSSSE3 | tessel::kCpuSSE41 | tessel::kCpuAVX,
                             tessel::kCpuSSSE3 | tessel::kCpuSSE41 | tessel::kCpuAVX | tessel::kCpuAVX2,
                             ~0u};
  for (uint32_t limit : limits) {
    audiotest::FeatureLimit hold(limit);
    const uint32_t usable = (cpu & limit) | tessel::kCpuSSE2;
    EXPECT_EQ(UsableCpuFeatures(), usable);
    for (uint32_t k = 0; k < kKernelCount; ++k) {
      const char* want = nullptr;
      for (const KernelVariant& v : Variants(KernelId(k)))
        if ((v.required & usable) == v.required) {
          want = v.isa;
          break;
        }
      EXPECT_STREQ(SelectedVariant(KernelId(k)), want) << KernelName(KernelId(k)) << " limit " << limit;
    }
  }
  // With SSE2 only, the unsigned 8-bit kernel must not pick the FMA variant
  // even on a processor that has AVX2 without FMA.
  audiotest::FeatureLimit hold(tessel::kCpuSSSE3 | tessel::kCpuSSE41 | tessel::kCpuAVX | tessel::kCpuAVX2);
  EXPECT_STRNE(SelectedVariant(ConversionKernelId(2)), "avx2");
}

// Calls through the entries after a limit change run the newly chosen
// variant and still give the rule's results.
TEST(KernelDispatch, EntriesConvertCorrectlyAfterEachLimitChange) {
  const auto src = audiotest::RandomBytes(64 * 3, 11);
  std::vector<float> want(64), got(64);
  ConvertSamplesScalar(kSampleS24BE, want.data(), src.data(), 64);
  for (uint32_t limit : {0u, tessel::kCpuSSSE3, ~0u}) {
    audiotest::FeatureLimit hold(limit);
    std::fill(got.begin(), got.end(), 0.0f);
    Convert(kSampleS24BE, got.data(), src.data(), 64);
    EXPECT_EQ(audiotest::FirstBitDifference(got.data(), want.data(), 64), -1)
        << SelectedVariant(ConversionKernelId(9));
  }
}

// Long conversions take the streaming path; its head, pieces and tail must
// give the same samples at any destination alignment.
TEST(KernelDispatch, LongConversionsStreamTheSameSamples) {
  for (uint32_t format : {uint32_t(kSampleS16BE), uint32_t(kSampleS24BE), uint32_t(kSampleF64LE)}) {
    const uint32_t samples = (1u << 16) + 2048 * 3 + 32;
    const auto src = audiotest::RandomBytes(size_t(samples) * StoredSampleBytes(format), format);
    std::vector<float> want(samples);
    ConvertSamplesScalar(format, want.data(), src.data(), samples);
    for (uint32_t offset : {0u, 1u, 3u}) {
      std::vector<float> got(samples + offset + 4, -2.0f);
      Convert(format, got.data() + offset, src.data(), samples);
      EXPECT_EQ(audiotest::FirstBitDifference(got.data() + offset, want.data(), samples), -1)
          << "format " << format << " offset " << offset;
      for (uint32_t i = 0; i < offset; ++i) EXPECT_EQ(got[i], -2.0f);
      EXPECT_EQ(got[samples + offset], -2.0f);
    }
  }
}

// Threads that meet an unresolved kernel resolve it at the same time; each
// must still run a correct variant.
TEST(KernelDispatch, ThreadsResolvingAtOnceAllConvertCorrectly) {
  const auto src = audiotest::RandomBytes(256 * 2, 5);
  std::vector<float> want(256);
  ConvertSamplesScalar(kSampleS16BE, want.data(), src.data(), 256);
  for (int round = 0; round < 20; ++round) {
    LimitCpuFeatures(~0u);  // back to the resolvers
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        std::vector<float> got(256);
        Convert(kSampleS16BE, got.data(), src.data(), 256);
        if (audiotest::FirstBitDifference(got.data(), want.data(), 256) != -1) ++bad;
      });
    for (auto& t : threads) t.join();
    ASSERT_EQ(bad.load(), 0) << "round " << round;
  }
}

}  // namespace
