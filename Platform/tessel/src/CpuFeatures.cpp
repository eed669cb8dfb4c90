#include "tessel/CpuFeatures.h"

#include <cpuid.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace tessel {
namespace {

// CPUID leaf 1
constexpr uint32_t kEdxSSE2 = 1u << 26;
constexpr uint32_t kEcxSSSE3 = 1u << 9;
constexpr uint32_t kEcxFMA = 1u << 12;
constexpr uint32_t kEcxSSE41 = 1u << 19;
constexpr uint32_t kEcxOSXSAVE = 1u << 27;
constexpr uint32_t kEcxAVX = 1u << 28;
// CPUID leaf 7, subleaf 0
constexpr uint32_t kEbxAVX2 = 1u << 5;
constexpr uint32_t kEbxAVX512F = 1u << 16;
constexpr uint32_t kEbxAVX512BW = 1u << 30;
constexpr uint32_t kEbxAVX512VL = 1u << 31;
constexpr uint32_t kEcxAVX512VNNI = 1u << 11;
// CPUID leaf 0x80000001
constexpr uint32_t kExtEcxXOP = 1u << 11;
// XCR0: SSE and AVX state both saved by the operating system
constexpr uint64_t kXcr0SseAvx = 0x6;
// XCR0: and the mask registers, the upper halves of ZMM0-15 and ZMM16-31
constexpr uint64_t kXcr0Avx512 = 0xE6;

__attribute__((target("xsave"))) uint64_t ReadXcr0() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (uint64_t(hi) << 32) | lo;
}

CpuFeatureTable Probe() {
  uint32_t a = 0, b = 0, c = 0, d = 0;
  uint32_t leaf1Ecx = 0, leaf1Edx = 0, leaf7Ebx = 0, leaf7Ecx = 0, ext1Ecx = 0;
  const uint32_t maxLeaf = uint32_t(__get_cpuid_max(0, nullptr));
  if (maxLeaf >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
    leaf1Ecx = c;
    leaf1Edx = d;
  }
  if (maxLeaf >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    leaf7Ebx = b;
    leaf7Ecx = c;
  }
  if (uint32_t(__get_cpuid_max(0x80000000u, nullptr)) >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d))
    ext1Ecx = c;
  const uint64_t xcr0 = (leaf1Ecx & kEcxOSXSAVE) ? ReadXcr0() : 0;
  return DecodeCpuFeatures(leaf1Ecx, leaf1Edx, leaf7Ebx, leaf7Ecx, ext1Ecx, xcr0);
}

}  // namespace

uint32_t CpuFeatureTable::Mask() const {
  return (sse2 ? kCpuSSE2 : 0) | (ssse3 ? kCpuSSSE3 : 0) | (sse41 ? kCpuSSE41 : 0) | (avx ? kCpuAVX : 0) |
         (avx2 ? kCpuAVX2 : 0) | (fma ? kCpuFMA : 0) | (xop ? kCpuXOP : 0) | (avx512 ? kCpuAVX512 : 0) |
         (avx512vnni ? kCpuAVX512VNNI : 0);
}

CpuFeatureTable DecodeCpuFeatures(uint32_t leaf1Ecx, uint32_t leaf1Edx, uint32_t leaf7Ebx, uint32_t leaf7Ecx,
                                  uint32_t ext1Ecx, uint64_t xcr0) {
  CpuFeatureTable t;
  t.sse2 = (leaf1Edx & kEdxSSE2) != 0;
  t.ssse3 = t.sse2 && (leaf1Ecx & kEcxSSSE3) != 0;
  t.sse41 = t.ssse3 && (leaf1Ecx & kEcxSSE41) != 0;
  const bool ymmSaved = (leaf1Ecx & kEcxOSXSAVE) != 0 && (xcr0 & kXcr0SseAvx) == kXcr0SseAvx;
  t.avx = t.sse41 && ymmSaved && (leaf1Ecx & kEcxAVX) != 0;
  t.avx2 = t.avx && (leaf7Ebx & kEbxAVX2) != 0;
  t.fma = t.avx && (leaf1Ecx & kEcxFMA) != 0;
  t.xop = t.avx && (ext1Ecx & kExtEcxXOP) != 0;
  constexpr uint32_t kAvx512Base = kEbxAVX512F | kEbxAVX512BW | kEbxAVX512VL;
  t.avx512 = t.avx2 && (xcr0 & kXcr0Avx512) == kXcr0Avx512 && (leaf7Ebx & kAvx512Base) == kAvx512Base;
  t.avx512vnni = t.avx512 && (leaf7Ecx & kEcxAVX512VNNI) != 0;
  return t;
}

const CpuFeatureTable& GetCpuFeatures() {
  static std::once_flag once;
  static CpuFeatureTable table;
  std::call_once(once, [] { table = Probe(); });
  return table;
}

const char* DescribeCpuFeatures(uint32_t mask, char* out, uint32_t size) {
  static const struct {
    uint32_t bit;
    const char* name;
  } kNames[] = {{kCpuSSE2, "sse2"}, {kCpuSSSE3, "ssse3"}, {kCpuSSE41, "sse4.1"}, {kCpuAVX, "avx"},
                {kCpuAVX2, "avx2"}, {kCpuFMA, "fma"},     {kCpuXOP, "xop"},      {kCpuAVX512, "avx512"},
                {kCpuAVX512VNNI, "avx512vnni"}};
  if (size == 0) return out;
  out[0] = 0;
  size_t used = 0;
  for (const auto& n : kNames) {
    if (!(mask & n.bit)) continue;
    const int w = std::snprintf(out + used, size - used, "%s%s", used ? " " : "", n.name);
    if (w < 0 || size_t(w) >= size - used) break;
    used += size_t(w);
  }
  return out;
}

}  // namespace tessel
