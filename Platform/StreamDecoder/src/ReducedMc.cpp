#include "ReducedMc.h"

#include <cmath>
#include <cstring>

namespace StreamDecoder {

namespace {

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline bool Identity(const int16_t* t) { return t[1] == 64; }
inline uint8_t Clip8(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

ReducedTapTable::ReducedTapTable() {
  for (int p = 0; p < 8; ++p) {
    // Unreduced: whole or half samples only.
    t[0][p][0] = t[0][p][3] = 0;
    t[0][p][1] = int16_t(64 - 8 * p);
    t[0][p][2] = int16_t(8 * p);
    // Cubic convolution (a = -1/2) at p / 8.
    const double f = p / 8.0;
    const double w[kTaps] = {(-f * f * f + 2 * f * f - f) / 2, (3 * f * f * f - 5 * f * f + 2) / 2,
                             (-3 * f * f * f + 4 * f * f + f) / 2, (f * f * f - f * f) / 2};
    int sum = 0, largest = 0;
    for (int j = 0; j < kTaps; ++j) {
      t[1][p][j] = int16_t(std::lround(w[j] * 64));
      sum += t[1][p][j];
      if (w[j] > w[largest]) largest = j;
    }
    t[1][p][largest] = int16_t(t[1][p][largest] + 64 - sum);
  }
}

const ReducedTapTable kReducedTapTable;  // built when the library loads

void ReducedMcC(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const int16_t* tx, const int16_t* ty,
                int w, int h, bool average) {
  const bool ix = Identity(tx), iy = Identity(ty);
  int16_t rows[16 + kTaps - 1][16];
  if (!ix)
    for (int r = iy ? 1 : 0; r < (iy ? h + 1 : h + kTaps - 1); ++r)
      for (int c = 0; c < w; ++c) {
        const uint8_t* p = src + r * srcStride + c;
        rows[r][c] = int16_t(tx[0] * p[0] + tx[1] * p[1] + tx[2] * p[2] + tx[3] * p[3]);
      }
  for (int r = 0; r < h; ++r, dst += dstStride)
    for (int c = 0; c < w; ++c) {
      int v;
      if (ix && iy) {
        v = src[(r + 1) * srcStride + c + 1];
      } else if (iy) {
        v = (rows[r + 1][c] + 32) >> 6;
      } else if (ix) {
        const uint8_t* p = src + r * srcStride + c + 1;
        v = (ty[0] * p[0] + ty[1] * p[srcStride] + ty[2] * p[2 * srcStride] + ty[3] * p[3 * srcStride] + 32) >> 6;
      } else {
        v = (ty[0] * rows[r][c] + ty[1] * rows[r + 1][c] + ty[2] * rows[r + 2][c] + ty[3] * rows[r + 3][c] + 2048) >> 12;
      }
      const uint8_t p = Clip8(v);
      dst[c] = average ? uint8_t((dst[c] + p + 1) >> 1) : p;
    }
}

void ReducedMcPairC(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* srcCb, const uint8_t* srcCr,
                    int srcStride, const int16_t* tx, const int16_t* ty, int w, int h, bool average) {
  ReducedMcC(dstCb, dstStride, srcCb, srcStride, tx, ty, w, h, average);
  ReducedMcC(dstCr, dstStride, srcCr, srcStride, tx, ty, w, h, average);
}

void PredictReducedAtEdge(uint8_t* dst, int dstStride, const ReducedPlane& ref, int x0, int y0, const int16_t* tx,
                          const int16_t* ty, int w, int h, bool average, const Dsp& dsp) {
  constexpr int kWin = 32;
  alignas(16) uint8_t win[(16 + kTaps - 1) * kWin];
  const int ww = w + kTaps - 1;
  const bool across = x0 >= 0 && x0 + ww <= ref.width;  // only rows past the top or bottom repeat
  for (int r = 0; r < h + kTaps - 1; ++r) {
    const uint8_t* line = ref.base + std::ptrdiff_t(Clamp(y0 + r, 0, ref.height - 1)) * ref.stride;
    if (across) std::memcpy(win + r * kWin, line + x0, size_t(ww));
    else
      for (int c = 0; c < ww; ++c) win[r * kWin + c] = line[Clamp(x0 + c, 0, ref.width - 1)];
  }
  dsp.reducedMc(dst, dstStride, win, kWin, tx, ty, w, h, average);
}

}  // namespace StreamDecoder
