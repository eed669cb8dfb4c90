#include "MotionComp.h"

#include <cstddef>

#include "Dsp.h"

namespace StreamDecoder {

namespace {

template <int W, int HX, int HY, bool AVG>
void Kernel(uint8_t* dst, int ds, const uint8_t* src, int ss, int h) {
  for (int r = 0; r < h; ++r, dst += ds, src += ss) {
    for (int c = 0; c < W; ++c) {
      int p;
      if (!HX && !HY)
        p = src[c];
      else if (HX && !HY)
        p = (src[c] + src[c + 1] + 1) >> 1;
      else if (!HX && HY)
        p = (src[c] + src[c + ss] + 1) >> 1;
      else
        p = (src[c] + src[c + 1] + src[c + ss] + src[c + ss + 1] + 2) >> 2;
      if (AVG) p = (dst[c] + p + 1) >> 1;
      dst[c] = static_cast<uint8_t>(p);
    }
  }
}

template <int HX, int HY, bool AVG>
void PairKernel(uint8_t* dcb, uint8_t* dcr, int ds, const uint8_t* scb, const uint8_t* scr, int ss, int h) {
  Kernel<8, HX, HY, AVG>(dcb, ds, scb, ss, h);
  Kernel<8, HX, HY, AVG>(dcr, ds, scr, ss, h);
}

const McKernel kMcPortable[2][2][4] = {
    {{Kernel<16, 0, 0, false>, Kernel<16, 0, 1, false>, Kernel<16, 1, 0, false>, Kernel<16, 1, 1, false>},
     {Kernel<8, 0, 0, false>, Kernel<8, 0, 1, false>, Kernel<8, 1, 0, false>, Kernel<8, 1, 1, false>}},
    {{Kernel<16, 0, 0, true>, Kernel<16, 0, 1, true>, Kernel<16, 1, 0, true>, Kernel<16, 1, 1, true>},
     {Kernel<8, 0, 0, true>, Kernel<8, 0, 1, true>, Kernel<8, 1, 0, true>, Kernel<8, 1, 1, true>}},
};

const McPairKernel kMcPairPortable[2][4] = {
    {PairKernel<0, 0, false>, PairKernel<0, 1, false>, PairKernel<1, 0, false>, PairKernel<1, 1, false>},
    {PairKernel<0, 0, true>, PairKernel<0, 1, true>, PairKernel<1, 0, true>, PairKernel<1, 1, true>},
};

}  // namespace

void InitMcKernels(McKernels& k) { k = McKernels{.block = kMcPortable, .pair = kMcPairPortable}; }

void PredictBlockInside(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int hx, int hy, int w, int h,
                        bool average, const Dsp* dsp) {
  if (!dsp) dsp = DspVariant(kDspPortable);
  dsp->mc.block[average][w == 16 ? 0 : 1][hx * 2 + hy](dst, dstStride, src, srcStride, h);
}

void PredictBlockSlow(uint8_t* dst, int dstStride, const RefPlane& ref, int x, int y, int hx, int hy, int w, int h,
                      bool average, const Dsp* dsp) {
  if (x >= 0 && y >= 0 && x + w + hx <= ref.width && y + h + hy <= ref.height) {
    PredictBlockInside(dst, dstStride, ref.base + std::ptrdiff_t(y) * ref.stride + x, ref.stride, hx, hy, w, h,
                       average, dsp);
    return;
  }
  // Outside the plane: gather the needed samples with the edge repeated.
  uint8_t tmp[17 * 17];
  for (int r = 0; r <= h; ++r) {
    const uint8_t* line = ref.base + std::ptrdiff_t(Clamp(y + r, 0, ref.height - 1)) * ref.stride;
    for (int c = 0; c <= w; ++c) tmp[r * 17 + c] = line[Clamp(x + c, 0, ref.width - 1)];
  }
  PredictBlockInside(dst, dstStride, tmp, 17, hx, hy, w, h, average, dsp);
}

void PredictChromaSlow(uint8_t* dstCb, uint8_t* dstCr, int dstStrideCb, int dstStrideCr, const RefPlane& cb,
                       const RefPlane& cr, int x, int y, int hx, int hy, int h, bool average, const Dsp* dsp) {
  if (!dsp) dsp = DspVariant(kDspPortable);
  if (dstStrideCb == dstStrideCr && cb.stride == cr.stride && cb.width == cr.width && cb.height == cr.height &&
      x >= 0 && y >= 0 && x + 8 + hx <= cb.width && y + h + hy <= cb.height) {
    const std::ptrdiff_t offset = std::ptrdiff_t(y) * cb.stride + x;
    dsp->mc.pair[average][hx * 2 + hy](dstCb, dstCr, dstStrideCb, cb.base + offset, cr.base + offset, cb.stride, h);
    return;
  }
  PredictBlock(dstCb, dstStrideCb, cb, x, y, hx, hy, 8, h, average, dsp);
  PredictBlock(dstCr, dstStrideCr, cr, x, y, hx, hy, 8, h, average, dsp);
}

}  // namespace StreamDecoder
