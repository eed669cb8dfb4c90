#include "MotionComp.h"

#include <cstddef>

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

using KernelFn = void (*)(uint8_t*, int, const uint8_t*, int, int);

template <int W, bool AVG>
constexpr KernelFn kFns[4] = {Kernel<W, 0, 0, AVG>, Kernel<W, 0, 1, AVG>, Kernel<W, 1, 0, AVG>, Kernel<W, 1, 1, AVG>};

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void PredictBlockInside(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int hx, int hy, int w, int h,
                        bool average) {
  int k = hx * 2 + hy;
  if (w == 16)
    (average ? kFns<16, true> : kFns<16, false>)[k](dst, dstStride, src, srcStride, h);
  else
    (average ? kFns<8, true> : kFns<8, false>)[k](dst, dstStride, src, srcStride, h);
}

void PredictBlock(uint8_t* dst, int dstStride, const RefPlane& ref, int x, int y, int hx, int hy, int w, int h,
                  bool average) {
  if (x >= 0 && y >= 0 && x + w + hx <= ref.width && y + h + hy <= ref.height) {
    PredictBlockInside(dst, dstStride, ref.base + std::ptrdiff_t(y) * ref.stride + x, ref.stride, hx, hy, w, h, average);
    return;
  }
  // Outside the plane: gather the needed samples with the edge repeated.
  uint8_t tmp[17 * 17];
  for (int r = 0; r <= h; ++r) {
    const uint8_t* line = ref.base + std::ptrdiff_t(Clamp(y + r, 0, ref.height - 1)) * ref.stride;
    for (int c = 0; c <= w; ++c) tmp[r * 17 + c] = line[Clamp(x + c, 0, ref.width - 1)];
  }
  PredictBlockInside(dst, dstStride, tmp, 17, hx, hy, w, h, average);
}

}  // namespace StreamDecoder
