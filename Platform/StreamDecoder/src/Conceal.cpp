// Concealment of macroblocks that could not be decoded: the co-located
// samples of the past reference, or mid grey without one.
#include "Conceal.h"

#include <cstring>

namespace StreamDecoder {

void ConcealMacroblock(const PictureContext& ctx, int mbx, int mby) {
  const bool framePic = ctx.pic->structure == kFramePicture;
  const int parity = ctx.pic->structure == kBottomField ? 1 : 0;
  for (int c = 0; c < 3; ++c) {
    const int w = (c ? 8 : 16) >> ctx.hShift, size = (c ? 8 : 16) >> ctx.vShift;
    const int x = mbx * w;
    const int planeWidth = c ? ctx.frameWidth / 2 : ctx.frameWidth;
    const int planeHeight = (c ? ctx.frameHeight / 2 : ctx.frameHeight) / (framePic ? 1 : 2);
    if (x >= planeWidth) continue;
    const size_t n = size_t(planeWidth - x < w ? planeWidth - x : w);
    for (int r = 0; r < size; ++r) {
      int y = mby * size + r;
      if (y >= planeHeight) break;
      int line = framePic ? y : 2 * y + parity;
      uint8_t* d = ctx.target.plane[c] + std::ptrdiff_t(line) * ctx.target.stride[c] + x;
      if (ctx.hasPast)
        std::memcpy(d, ctx.past.plane[c] + std::ptrdiff_t(line) * ctx.past.stride[c] + x, n);
      else
        std::memset(d, 128, n);
    }
  }
}

void FillGrey(const Frame& f, int width, int height) {
  for (int c = 0; c < 3; ++c) {
    int w = c ? width / 2 : width, h = c ? height / 2 : height;
    for (int y = 0; y < h; ++y) std::memset(f.plane[c] + std::ptrdiff_t(y) * f.stride[c], 128, size_t(w));
  }
}

}  // namespace StreamDecoder
