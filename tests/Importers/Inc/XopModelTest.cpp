// The XOP variants cannot run on processors without XOP. Here their source
// is compiled once more with the two-source byte permute replaced by a model
// of its documented behaviour and the instruction set lowered to AVX2, so
// the selectors and data flow are checked against the per-sample rule on any
// machine that has AVX2. The real variants run in the other kernel tests
// wherever the processor has XOP.
#include <gtest/gtest.h>

#include <x86intrin.h>

#include <cstring>

#include "AudioKernels/SampleRules.h"
#include "KernelTestSupport.h"

namespace {

// vpperm: selector bits 4-0 pick a byte of a (0-15) or b (16-31); bits 7-5
// choose what is done to it (0: as is, 4: zero, 5: all ones, ...).
__attribute__((target("avx2"))) inline __m128i PermuteModel(__m128i a, __m128i b, __m128i selector) {
  uint8_t x[32], s[16], r[16];
  std::memcpy(x, &a, 16);
  std::memcpy(x + 16, &b, 16);
  std::memcpy(s, &selector, 16);
  for (int i = 0; i < 16; ++i) {
    const uint8_t v = x[s[i] & 31];
    uint8_t rev = 0;
    for (int bit = 0; bit < 8; ++bit) rev |= uint8_t(((v >> bit) & 1) << (7 - bit));
    switch (s[i] >> 5) {
      case 0: r[i] = v; break;
      case 1: r[i] = uint8_t(~v); break;
      case 2: r[i] = rev; break;
      case 3: r[i] = uint8_t(~rev); break;
      case 4: r[i] = 0; break;
      case 5: r[i] = 0xFF; break;
      case 6: r[i] = (v & 0x80) ? 0xFF : 0; break;
      default: r[i] = (v & 0x80) ? 0 : 0xFF; break;
    }
  }
  __m128i out;
  std::memcpy(&out, r, 16);
  return out;
}

}  // namespace

// The variant file, with its own namespace renamed so that its functions do
// not clash with the library's.
#define _mm_perm_epi8 PermuteModel
#define target(isa) target("avx2")
#define xop xop_model
#include "../../../Importers/Inc/AudioKernels/Xop.cpp"
#undef xop
#undef target
#undef _mm_perm_epi8

namespace {

using namespace Importer::AudioKernels;

bool HasAvx2() { return (tessel::GetCpuFeatures().Mask() & tessel::kCpuAVX2) != 0; }

TEST(XopModel, ConversionsMatchTheRule) {
  if (!HasAvx2()) GTEST_SKIP() << "the model runs on AVX2";
  const struct {
    uint32_t format;
    ConversionKernel plain, stream;
  } kernels[] = {
      {kSampleS24LE, xop_model::ConvertS24LE, xop_model::ConvertS24LEStream},
      {kSampleS24BE, xop_model::ConvertS24BE, xop_model::ConvertS24BEStream},
  };
  for (const auto& k : kernels)
    for (uint32_t samples : {32u, 320u}) {
      const auto src = audiotest::RandomBytes(size_t(samples) * 3, samples + k.format);
      std::vector<float> want(samples);
      ConvertSamplesScalar(k.format, want.data(), src.data(), samples);
      for (ConversionKernel fn : {k.plain, k.stream}) {
        std::vector<float> storage(samples + 8);
        float* got = storage.data();
        while (reinterpret_cast<uintptr_t>(got) & 31) ++got;
        fn(got, src.data(), samples);
        EXPECT_EQ(audiotest::FirstBitDifference(got, want.data(), samples), -1) << "format " << k.format;
      }
    }
}

TEST(XopModel, TwoChannelSplit) {
  if (!HasAvx2()) GTEST_SKIP() << "the model runs on AVX2";
  const uint32_t frames = 64;
  std::vector<float> src(frames * 2);
  for (uint32_t i = 0; i < src.size(); ++i) src[i] = float(i) * 0.5f - 7.0f;
  std::vector<float> left(frames + 3, 9.0f), right(frames + 3, 9.0f);
  float* channels[2] = {left.data(), right.data()};
  xop_model::Packed2(channels, src.data(), frames, 3);
  for (uint32_t i = 0; i < frames; ++i) {
    ASSERT_EQ(left[3 + i], src[2 * i]);
    ASSERT_EQ(right[3 + i], src[2 * i + 1]);
  }
  EXPECT_EQ(left[0], 9.0f);
}

}  // namespace
