// The processor's instruction-set extensions, as far as both the processor
// and the operating system let a program use them.
//
// The table is filled once, on first use, under a one-time initialisation:
// CPUID tells what the processor implements, XGETBV whether the operating
// system saves the AVX register state on a context switch. A flag is set only
// when both allow the instructions (AVX, AVX2, FMA and XOP need the saved
// YMM state as well as the CPUID bit; the AVX-512 flags the ZMM and mask
// register state too).
#pragma once

#include <cstdint>

namespace tessel {

// Feature bits of CpuFeatureTable::Mask.
constexpr uint32_t kCpuSSE2 = 1u << 0;
constexpr uint32_t kCpuSSSE3 = 1u << 1;
constexpr uint32_t kCpuSSE41 = 1u << 2;
constexpr uint32_t kCpuAVX = 1u << 3;
constexpr uint32_t kCpuAVX2 = 1u << 4;
constexpr uint32_t kCpuFMA = 1u << 5;
constexpr uint32_t kCpuXOP = 1u << 6;
constexpr uint32_t kCpuAVX512 = 1u << 7;
constexpr uint32_t kCpuAVX512VNNI = 1u << 8;

struct CpuFeatureTable {
  bool sse2 = false;
  bool ssse3 = false;
  bool sse41 = false;
  bool avx = false;
  bool avx2 = false;
  bool fma = false;
  bool xop = false;
  // AVX-512 foundation with its byte/word and 128/256-bit forms (F, BW,
  // VL), the base every AVX-512 kernel here takes; and on top of it the
  // accumulating 16-bit multiply-add (VNNI).
  bool avx512 = false;
  bool avx512vnni = false;

  // The flags above as a mask of kCpu* bits.
  uint32_t Mask() const;
};

// The process-wide table; the first call fills it.
const CpuFeatureTable& GetCpuFeatures();

// Fills a table from raw CPUID words, so the decision rules can be checked
// without the processor at hand. leaf1Ecx/leaf1Edx: CPUID leaf 1;
// leaf7Ebx/leaf7Ecx: leaf 7 subleaf 0 (0 when the leaf is absent); ext1Ecx:
// leaf 0x80000001 (0 when absent); xcr0: XGETBV(0), read only when leaf 1
// reports OSXSAVE.
CpuFeatureTable DecodeCpuFeatures(uint32_t leaf1Ecx, uint32_t leaf1Edx, uint32_t leaf7Ebx, uint32_t leaf7Ecx,
                                  uint32_t ext1Ecx, uint64_t xcr0);

// A short text such as "sse2 ssse3 sse4.1 avx avx2 fma", for logs and benchmarks.
const char* DescribeCpuFeatures(uint32_t mask, char* out, uint32_t size);

}  // namespace tessel
