#include "ReducedSums.h"

namespace StreamDecoder {

namespace {

inline uint8_t Clip8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline int Sat16(int v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

}  // namespace

void ReducedSumsBlocksC(const ReducedSumsBlock* blocks, int count, int horizontal, bool add) {
  const int outW = ReducedBasisSize(ReducedBasis(horizontal));
  for (int i = 0; i < count; ++i) {
    const ReducedSumsBlock& b = blocks[i];
    const int outH = ReducedBasisSize(ReducedBasis(b.vertical));
    if (b.dcOnly) {
      const int dc = (b.dc + 4) >> 3;
      if (outW == 4)
        ReducedFlat<4>(dc, b.dst, b.stride, outH, add);
      else
        ReducedFlat<2>(dc, b.dst, b.stride, outH, add);
      continue;
    }
    uint8_t* dst = b.dst;
    for (int m = 0; m < outH; ++m, dst += b.stride)
      for (int n = 0; n < outW; ++n) {
        const int y = Sat16(int32_t(uint32_t(b.sums[m * outW + n]) + (1u << (kProductShift - 1))) >> kProductShift);
        dst[n] = Clip8(add ? dst[n] + y : y);
      }
  }
}

void InitReducedSumsKernels(ReducedSumsKernels& k) {
  k = ReducedSumsKernels{.macroblock = ReducedSumsBlocksC, .inCoefficientLoops = false};
}

}  // namespace StreamDecoder
