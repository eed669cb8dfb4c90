#include "Dsp.h"

#include "Idct.h"

namespace StreamDecoder {

void IdctPutSse2(int16_t* block, uint8_t* dst, int stride);
void IdctAddSse2(int16_t* block, uint8_t* dst, int stride);
extern const McKernel kMcPortable[2][2][4];
extern const McKernel kMcSse2[2][2][4];

namespace {

const Dsp kPortable = {"portable", IdctPut, IdctAdd, kMcPortable};
#if defined(__x86_64__) || defined(__SSE2__)
const Dsp kSse2 = {"sse2", IdctPutSse2, IdctAddSse2, kMcSse2};
#endif

}  // namespace

const Dsp* DspVariant(int level) {
  switch (level) {
    case kDspPortable:
      return &kPortable;
#if defined(__x86_64__) || defined(__SSE2__)
    case kDspSse2:
      return &kSse2;  // part of every x86-64 processor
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
