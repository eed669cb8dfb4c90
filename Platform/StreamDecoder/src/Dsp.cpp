#include "Dsp.h"

#include "Idct.h"
#include "ReducedIdct.h"
#include "ReducedMc.h"
#include "ReducedSums.h"
#include "tessel/CpuFeatures.h"

namespace StreamDecoder {

void IdctPutSse2(int16_t* block, uint8_t* dst, int stride);
void IdctAddSse2(int16_t* block, uint8_t* dst, int stride);
void IdctPutDcSse2(int16_t* block, uint8_t* dst, int stride);
void IdctAddDcSse2(int16_t* block, uint8_t* dst, int stride);
void IdctPutAvx2(int16_t* block, uint8_t* dst, int stride);
void IdctAddAvx2(int16_t* block, uint8_t* dst, int stride);
extern const McKernel kMcPortable[2][2][4];
extern const McKernel kMcSse2[2][2][4];
extern const McKernel kMcAvx2[2][2][4];
extern const McPairKernel kMcPairPortable[2][4];
extern const McPairKernel kMcPairSse2[2][4];
extern const McPairKernel kMcPairAvx2[2][4];

namespace {

const Dsp kPortable = {"portable", IdctPut, IdctAdd, IdctPutDc, IdctAddDc, kMcPortable, kMcPairPortable, ReducedIdctC, ReducedIdctBlocksC, ReducedSumsBlocksC, false, ReducedAcrossC, ReducedDownC, ReducedAcrossPairC, ReducedDownPairC, ReducedFieldsDownC, ReducedFieldsDownPairC};
#if defined(__x86_64__)
const Dsp kSse2 = {"sse2", IdctPutSse2, IdctAddSse2, IdctPutDcSse2, IdctAddDcSse2, kMcSse2, kMcPairSse2, ReducedIdctSse2, ReducedIdctBlocksSse2, ReducedSumsBlocksSse2, true, ReducedAcrossSse2, ReducedDownSse2, ReducedAcrossPairSse2, ReducedDownPairSse2, ReducedFieldsDownSse2, ReducedFieldsDownPairSse2};
// The flat blocks and the finish of summed ones (16 outputs at most) gain
// nothing from wider registers; the reduced prediction takes the byte
// multiply-adds of SSSE3, which every AVX2 processor has.
const Dsp kAvx2 = {"avx2", IdctPutAvx2, IdctAddAvx2, IdctPutDcSse2, IdctAddDcSse2, kMcAvx2, kMcPairAvx2, ReducedIdctAvx2, ReducedIdctBlocksAvx2, ReducedSumsBlocksSse2, true, ReducedAcrossSsse3, ReducedDownSsse3, ReducedAcrossPairSsse3, ReducedDownPairSsse3, ReducedFieldsDownSsse3, ReducedFieldsDownPairSsse3};
#endif

}  // namespace

const Dsp* DspVariant(int level) {
  switch (level) {
    case kDspPortable:
      return &kPortable;
#if defined(__x86_64__)
    case kDspSse2:
      return &kSse2;  // part of every x86-64 processor
    case kDspAvx2:
      return tessel::GetCpuFeatures().avx2 ? &kAvx2 : nullptr;
#endif
    default:
      return nullptr;
  }
}

const Dsp& SelectDsp(int maxLevel) {
  for (int level = maxLevel; level > kDspPortable; --level)
    if (const Dsp* d = DspVariant(level)) return *d;
  return kPortable;
}

}  // namespace StreamDecoder
