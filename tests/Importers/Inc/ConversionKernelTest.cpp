// Every conversion variant this processor can run against the per-sample
// rule, bit for bit, on random data and on each format's extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AudioKernels/AudioKernels.h"
#include "AudioKernels/SampleRules.h"
#include "KernelTestSupport.h"

namespace {

using namespace Importer::AudioKernels;
using audiotest::Bits;

std::vector<uint8_t> LE(uint64_t v, int n) {
  std::vector<uint8_t> b;
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}
std::vector<uint8_t> BE(uint64_t v, int n) {
  std::vector<uint8_t> b = LE(v, n);
  return {b.rbegin(), b.rend()};
}
uint64_t DoubleBits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

// Stored samples at the edges of each format: full-scale values, values
// that round (32-bit integers, doubles), NaNs, infinities, signed zero and
// denormals.
std::vector<std::vector<uint8_t>> Extremes(uint32_t format) {
  const uint64_t ints32[] = {0x80000000u, 0x7FFFFFFFu, 1, 0xFFFFFFFFu, 0x01000001u, 0x7FFFFFC0u, 0x7FFFFF40u, 0};
  const uint64_t floats32[] = {0x7FC00001u, 0x7F800001u, 0x7F800000u, 0xFF800000u,
                               0x80000000u, 0x00000001u, 0x807FFFFFu, 0x3F800000u};
  const double doubles[] = {1e300,
                            -1e300,
                            1e-310,
                            1.0 + std::ldexp(1.0, -24),
                            1.0 + 3 * std::ldexp(1.0, -24),
                            -0.0,
                            std::numeric_limits<double>::quiet_NaN(),
                            3.4028235677973366e38};
  std::vector<std::vector<uint8_t>> out;
  switch (format) {
    case kSampleS8:
    case kSampleU8:
      for (uint64_t v : {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF}) out.push_back(LE(v, 1));
      break;
    case kSampleS16LE:
    case kSampleS16BE:
      for (uint64_t v : {0x8000, 0x7FFF, 0x0001, 0xFFFF, 0x0000, 0x8001})
        out.push_back(format == kSampleS16LE ? LE(v, 2) : BE(v, 2));
      break;
    case kSampleS24LE:
    case kSampleS24BE:
      for (uint64_t v : {0x800000, 0x7FFFFF, 0x000001, 0xFFFFFF, 0x000000, 0x800001})
        out.push_back(format == kSampleS24LE ? LE(v, 3) : BE(v, 3));
      break;
    case kSampleS32LE:
    case kSampleS32BE:
      for (uint64_t v : ints32) out.push_back(format == kSampleS32LE ? LE(v, 4) : BE(v, 4));
      break;
    case kSampleF32LE:
    case kSampleF32BE:
      for (uint64_t v : floats32) out.push_back(format == kSampleF32LE ? LE(v, 4) : BE(v, 4));
      break;
    case kSampleF64LE:
      for (double d : doubles) out.push_back(LE(DoubleBits(d), 8));
      out.push_back(LE(0x7FF0000000000001ull, 8));  // signalling NaN
      break;
  }
  return out;
}

// Runs the variant, and its streaming form into a 32-byte aligned
// destination, and compares both with the rule.
void ExpectVariantMatchesRule(uint32_t format, const KernelVariant& v, const std::vector<uint8_t>& src,
                              uint32_t samples, const char* what) {
  // The destination ends in guard values that a kernel must not touch.
  constexpr uint32_t kGuard = 8;
  std::vector<float> want(samples);
  ConvertSamplesScalar(format, want.data(), src.data(), samples);
  for (const bool stream : {false, true}) {
    std::vector<float> storage(samples + kGuard + 8, -7.0f);
    float* got = storage.data();
    while (reinterpret_cast<uintptr_t>(got) & 31) ++got;
    ASSERT_NE(stream ? v.stream : v.fn, nullptr) << v.isa;
    reinterpret_cast<ConversionKernel>(stream ? v.stream : v.fn)(got, src.data(), samples);
    const long at = audiotest::FirstBitDifference(got, want.data(), samples);
    EXPECT_EQ(at, -1) << "format " << format << " " << v.isa << (stream ? " streaming " : " ") << what << " sample "
                      << at << ": got 0x" << std::hex << Bits(got[at < 0 ? 0 : at]) << " want 0x"
                      << Bits(want[at < 0 ? 0 : at]);
    for (uint32_t i = 0; i < kGuard; ++i) ASSERT_EQ(got[samples + i], -7.0f) << v.isa << " wrote past the block";
  }
}

TEST(ConversionKernels, EveryVariantMatchesTheRuleBitForBit) {
  int ran = 0;
  for (uint32_t format = 1; format <= 11; ++format) {
    const uint32_t width = StoredSampleBytes(format);
    const uint32_t block = ConversionBlock(format);
    const auto extremes = Extremes(format);
    for (const KernelVariant& v : Variants(ConversionKernelId(format))) {
      if (!audiotest::CanRun(v)) continue;
      ++ran;
      for (uint32_t samples : {block, 2 * block, 9 * block}) {
        // The source is exactly as long as the block, so an over-read shows
        // under the address sanitizer.
        const auto random = audiotest::RandomBytes(size_t(samples) * width, format * 977 + samples);
        ExpectVariantMatchesRule(format, v, random, samples, "random");
        std::vector<uint8_t> edge;
        for (uint32_t i = 0; i < samples; ++i) {
          const auto& e = extremes[i % extremes.size()];
          edge.insert(edge.end(), e.begin(), e.end());
        }
        ExpectVariantMatchesRule(format, v, edge, samples, "extremes");
      }
    }
  }
  EXPECT_GT(ran, 11);
}

// The rule itself, on the values a reader of the stored formats relies on.
TEST(ConversionKernels, RuleGivesTheDocumentedValues) {
  struct Case {
    uint32_t format;
    std::vector<uint8_t> bytes;
    float value;
  };
  const Case cases[] = {
      {kSampleS16BE, {0x80, 0x00}, -1.0f},
      {kSampleS16BE, {0x7F, 0xFF}, 32767.0f / 32768.0f},
      {kSampleS16BE, {0x00, 0x01}, 1.0f / 32768.0f},
      {kSampleS16LE, {0x00, 0x80}, -1.0f},
      {kSampleS24BE, {0x80, 0x00, 0x00}, -1.0f},
      {kSampleS24BE, {0x7F, 0xFF, 0xFF}, 8388607.0f / 8388608.0f},
      {kSampleS24BE, {0x00, 0x00, 0x01}, 1.0f / 8388608.0f},
      {kSampleS24LE, {0x01, 0x00, 0x00}, 1.0f / 8388608.0f},
      {kSampleU8, {0x00}, -1.0f},
      {kSampleU8, {0x80}, 0.0f},
      {kSampleU8, {0xFF}, 127.0f / 128.0f},
      {kSampleS8, {0x80}, -1.0f},
      {kSampleS32BE, {0x80, 0, 0, 0}, -1.0f},
      {kSampleS32LE, {0xFF, 0xFF, 0xFF, 0x7F}, 1.0f},  // rounds to nearest: 2^31 - 1 becomes 2^31
      {kSampleF32BE, {0x3F, 0x80, 0, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    float got = 0;
    ConvertSamplesScalar(c.format, &got, c.bytes.data(), 1);
    EXPECT_EQ(Bits(got), Bits(c.value)) << "format " << c.format;
  }
  EXPECT_EQ(Bits(kScale7), 0x3C000000u);
  EXPECT_EQ(Bits(kScale15), 0x38000000u);
  EXPECT_EQ(Bits(kScale31), 0x30000000u);
}

}  // namespace
