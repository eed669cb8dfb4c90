#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tessel/CpuFeatures.h"

namespace {

constexpr uint32_t kEdxSSE2 = 1u << 26;
constexpr uint32_t kEcxSSSE3 = 1u << 9, kEcxFMA = 1u << 12, kEcxSSE41 = 1u << 19, kEcxOSXSAVE = 1u << 27,
                   kEcxAVX = 1u << 28;
constexpr uint32_t kEbxAVX2 = 1u << 5;
constexpr uint32_t kEbxAVX512 = (1u << 16) | (1u << 30) | (1u << 31);  // F, BW, VL
constexpr uint32_t kEcx7VNNI = 1u << 11;
constexpr uint32_t kExtXOP = 1u << 11;
constexpr uint32_t kAllEcx = kEcxSSSE3 | kEcxFMA | kEcxSSE41 | kEcxOSXSAVE | kEcxAVX;

// The AVX family needs the operating system to save the YMM state, AVX-512
// the ZMM and mask state as well, and each level needs the ones below it.
TEST(CpuFeatures, DecodeNeedsProcessorAndOperatingSystem) {
  using tessel::DecodeCpuFeatures;
  const struct {
    const char* what;
    uint32_t ecx, edx, ebx7, ecx7, ext;
    uint64_t xcr0;
    uint32_t want;
  } cases[] = {
      {"everything", kAllEcx, kEdxSSE2, kEbxAVX2 | kEbxAVX512, kEcx7VNNI, kExtXOP, 0xE7, 0x1FF},
      {"no OSXSAVE", kAllEcx & ~kEcxOSXSAVE, kEdxSSE2, kEbxAVX2 | kEbxAVX512, kEcx7VNNI, kExtXOP, 0xE7, 0x07},
      {"YMM state not saved", kAllEcx, kEdxSSE2, kEbxAVX2, 0, kExtXOP, 0x3, 0x07},
      {"AVX2 bit without AVX", kAllEcx & ~kEcxAVX, kEdxSSE2, kEbxAVX2, 0, 0, 0x7, 0x07},
      {"AVX2 without FMA", kAllEcx & ~kEcxFMA, kEdxSSE2, kEbxAVX2, 0, 0, 0x7, 0x1F},
      {"ZMM state not saved", kAllEcx, kEdxSSE2, kEbxAVX2 | kEbxAVX512, kEcx7VNNI, 0, 0x7, 0x3F},
      {"AVX-512 without BW", kAllEcx, kEdxSSE2, kEbxAVX2 | (kEbxAVX512 & ~(1u << 30)), kEcx7VNNI, 0, 0xE7, 0x3F},
      {"AVX-512 without VNNI", kAllEcx, kEdxSSE2, kEbxAVX2 | kEbxAVX512, 0, 0, 0xE7, 0xBF},
      {"AVX-512 bits without AVX2", kAllEcx, kEdxSSE2, kEbxAVX512, kEcx7VNNI, 0, 0xE7, 0x2F},
      {"SSE4.1 bit without SSSE3", kEcxSSE41, kEdxSSE2, 0, 0, 0, 0, 0x01},
      {"nothing", 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeCpuFeatures(c.ecx, c.edx, c.ebx7, c.ecx7, c.ext, c.xcr0).Mask(), c.want) << c.what;
}

// The table agrees with what the kernel reports for this machine.
TEST(CpuFeatures, MatchesTheOperatingSystemsView) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  std::set<std::string> flags;
  while (std::getline(in, line))
    if (line.rfind("flags", 0) == 0) {
      std::istringstream words(line.substr(line.find(':') + 1));
      for (std::string w; words >> w;) flags.insert(w);
      break;
    }
  if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo";
  const tessel::CpuFeatureTable& t = tessel::GetCpuFeatures();
  EXPECT_EQ(t.sse2, flags.count("sse2") == 1);
  EXPECT_EQ(t.ssse3, flags.count("ssse3") == 1);
  EXPECT_EQ(t.sse41, flags.count("sse4_1") == 1);
  EXPECT_EQ(t.avx, flags.count("avx") == 1);
  EXPECT_EQ(t.avx2, flags.count("avx2") == 1);
  EXPECT_EQ(t.fma, flags.count("fma") == 1);
  EXPECT_EQ(t.xop, flags.count("xop") == 1);
  EXPECT_EQ(t.avx512, flags.count("avx512f") + flags.count("avx512bw") + flags.count("avx512vl") == 3);
  EXPECT_EQ(t.avx512vnni, t.avx512 && flags.count("avx512_vnni") == 1);
  char text[64];
  EXPECT_NE(std::string(tessel::DescribeCpuFeatures(t.Mask(), text, sizeof text)).find("sse2"), std::string::npos);
}

}  // namespace
