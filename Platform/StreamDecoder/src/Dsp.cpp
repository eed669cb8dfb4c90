#include "Dsp.h"

#include "tessel/CpuFeatures.h"

#if defined(__x86_64__)
#include "x86/KernelInit.h"
#endif

namespace StreamDecoder {

namespace {

struct Levels {
  Dsp portable{};
#if defined(__x86_64__)
  Dsp sse2{};
  Dsp avx2{};
  Dsp avx512{};
#endif
  Levels() {
    portable.name = "portable";
    InitIdctKernels(portable.idct);
    InitMcKernels(portable.mc);
    InitReducedIdctKernels(portable.reducedIdct);
    InitReducedSumsKernels(portable.reducedSums);
    InitReducedMcKernels(portable.reducedMc);
#if defined(__x86_64__)
    sse2.name = "sse2";
    InitIdctKernelsSse2(sse2.idct);
    InitMcKernelsSse2(sse2.mc);
    InitReducedIdctKernelsSse2(sse2.reducedIdct);
    InitReducedSumsKernelsSse2(sse2.reducedSums);
    InitReducedMcKernelsSse2(sse2.reducedMc);
    // The finish of summed blocks (16 outputs at most) gains nothing from
    // wider registers; the reduced prediction takes the byte multiply-adds
    // of SSSE3, which every AVX2 processor has.
    avx2.name = "avx2";
    InitIdctKernelsAvx2(avx2.idct);
    InitMcKernelsAvx2(avx2.mc);
    InitReducedIdctKernelsAvx2(avx2.reducedIdct);
    InitReducedSumsKernelsSse2(avx2.reducedSums);
    InitReducedMcKernelsSsse3(avx2.reducedMc);
    // Only the inverse DCT, bound by its arithmetic, gains from 512-bit
    // registers; the predictions wait on memory.
    avx512 = avx2;
    avx512.name = "avx512";
    InitIdctKernelsAvx512(avx512.idct);
#endif
  }
};

const Levels& AllLevels() {
  static const Levels levels;
  return levels;
}

}  // namespace

const Dsp* DspVariant(int level) {
  const Levels& l = AllLevels();
  switch (level) {
    case kDspPortable: return &l.portable;
#if defined(__x86_64__)
    case kDspSse2: return &l.sse2;  // part of every x86-64 processor
    case kDspAvx2: return tessel::GetCpuFeatures().avx2 ? &l.avx2 : nullptr;
    case kDspAvx512: return tessel::GetCpuFeatures().avx512vnni ? &l.avx512 : nullptr;
#endif
    default: return nullptr;
  }
}

const Dsp& SelectDsp(int maxLevel) {
  for (int level = maxLevel; level > kDspPortable; --level)
    if (const Dsp* d = DspVariant(level)) return *d;
  return *DspVariant(kDspPortable);
}

}  // namespace StreamDecoder
