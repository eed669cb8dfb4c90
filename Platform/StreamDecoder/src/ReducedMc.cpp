#include "ReducedMc.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace StreamDecoder {

namespace {

// [shift][phase in 2^-shift samples][half sample]
struct TapTable {
  int16_t t[3][4][2][kTaps];
  TapTable() {
    auto lanczos = [](double f, double w[kTaps]) {
      // Lanczos (a = 3) on samples -2 .. 3 at fraction f in [0, 1].
      const double kPi = 3.14159265358979323846;
      auto sinc = [&](double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); };
      double sum = 0;
      for (int j = 0; j < kTaps; ++j) {
        const double x = j - 2 - f;
        w[j] = std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0;
        sum += w[j];
      }
      for (int j = 0; j < kTaps; ++j) w[j] /= sum;
    };
    for (int s = 0; s < 3; ++s)
      for (int phase = 0; phase < (1 << s); ++phase)
        for (int half = 0; half < 2; ++half) {
          const double step = 1.0 / (1 << s);
          double w[kTaps], w2[kTaps];
          lanczos(phase * step, w);
          if (half) {
            lanczos((phase + 1) * step, w2);
            for (int j = 0; j < kTaps; ++j) w[j] = (w[j] + w2[j]) / 2;
          }
          int sum = 0, largest = 0;
          for (int j = 0; j < kTaps; ++j) {
            t[s][phase][half][j] = int16_t(std::lround(w[j] * 64));
            sum += t[s][phase][half][j];
            if (w[j] > w[largest]) largest = j;
          }
          t[s][phase][half][largest] = int16_t(t[s][phase][half][largest] + 64 - sum);
        }
  }
};

const TapTable kTapTable;  // built when the library loads

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

const int16_t* ReducedTaps(McAxis axis, int& k) {
  const int whole = axis.halfSamples >> 1;  // full-resolution sample, rounded down
  const int half = axis.halfSamples & 1;
  k = whole >> axis.shift;
  return kTapTable.t[axis.shift][whole & ((1 << axis.shift) - 1)][half];
}

namespace {

inline bool Identity(const int16_t* t) {
  for (int j = 0; j < kTaps; ++j)
    if (t[j] != (j == kTapsBefore ? 64 : 0)) return false;
  return true;
}

template <int W>
inline void Store(uint8_t* dst, const int32_t* v, int shift, bool average) {
  const int round = 1 << (shift - 1);
  uint8_t p[W];
  for (int c = 0; c < W; ++c) {
    const int x = (v[c] + round) >> shift;
    p[c] = uint8_t(x < 0 ? 0 : (x > 255 ? 255 : x));
  }
  if (average)
    for (int c = 0; c < W; ++c) dst[c] = uint8_t((dst[c] + p[c] + 1) >> 1);
  else
    for (int c = 0; c < W; ++c) dst[c] = p[c];
}

// out[c] = sum_j t[j] * in[c + j * step], for W outputs; fixed widths let
// the compiler keep each row in vector registers.
template <int W, typename T>
inline void Filter(int32_t* out, const T* in, std::ptrdiff_t step, const int16_t* t) {
  int32_t acc[W] = {};
  for (int j = 0; j < kTaps; ++j) {
    const int32_t tj = t[j];
    const T* p = in + j * step;
    for (int c = 0; c < W; ++c) acc[c] += tj * int32_t(p[c]);
  }
  for (int c = 0; c < W; ++c) out[c] = acc[c];
}

template <int W>
void Predict(uint8_t* dst, int dstStride, const uint8_t* src, std::ptrdiff_t stride, const int16_t* tx,
             const int16_t* ty, int h, bool average) {
  const bool ix = Identity(tx), iy = Identity(ty);
  int32_t acc[W];
  if (ix && iy) {
    const uint8_t* in = src + kTapsBefore * stride + kTapsBefore;
    for (int r = 0; r < h; ++r, dst += dstStride, in += stride)
      if (average)
        for (int c = 0; c < W; ++c) dst[c] = uint8_t((dst[c] + in[c] + 1) >> 1);
      else
        for (int c = 0; c < W; ++c) dst[c] = in[c];
  } else if (iy) {
    const uint8_t* in = src + kTapsBefore * stride;
    for (int r = 0; r < h; ++r, dst += dstStride, in += stride) {
      Filter<W>(acc, in, 1, tx);
      Store<W>(dst, acc, 6, average);
    }
  } else if (ix) {
    const uint8_t* in = src + kTapsBefore;
    for (int r = 0; r < h; ++r, dst += dstStride, in += stride) {
      Filter<W>(acc, in, stride, ty);
      Store<W>(dst, acc, 6, average);
    }
  } else {
    // Across into 16-bit rows (taps of at most 99 in magnitude sum), then down.
    constexpr int kRows = 16 + kTaps - 1;
    int16_t rows[kRows][W];
    for (int r = 0; r < h + kTaps - 1; ++r) {
      Filter<W>(acc, src + r * stride, 1, tx);
      for (int c = 0; c < W; ++c) rows[r][c] = int16_t(acc[c]);
    }
    for (int r = 0; r < h; ++r, dst += dstStride) {
      Filter<W>(acc, rows[r], W, ty);
      Store<W>(dst, acc, 12, average);
    }
  }
}

}  // namespace

void ReducedMcC(uint8_t* dst, int dstStride, const uint8_t* src, std::ptrdiff_t stride, const int16_t* tx,
                const int16_t* ty, int w, int h, bool average) {
  switch (w) {
    case 16: Predict<16>(dst, dstStride, src, stride, tx, ty, h, average); break;
    case 8: Predict<8>(dst, dstStride, src, stride, tx, ty, h, average); break;
    case 4: Predict<4>(dst, dstStride, src, stride, tx, ty, h, average); break;
    default: Predict<2>(dst, dstStride, src, stride, tx, ty, h, average); break;
  }
}

void PredictReduced(uint8_t* dst, int dstStride, const ReducedPlane& ref, McAxis x, McAxis y, int w, int h,
                    bool average, bool portable) {
  int kx, ky;
  const int16_t* tx = ReducedTaps(x, kx);
  const int16_t* ty = ReducedTaps(y, ky);
  // The window of samples the taps read, in place when the kernel's reads
  // (a whole 8-sample group past each tap, 13 samples a row at least) stay
  // inside the plane, else gathered with the plane's edges repeated.
  constexpr int kWin = 32;
  alignas(16) uint8_t win[(16 + kTaps - 1) * kWin];
  const int x0 = kx - kTapsBefore, y0 = ky - kTapsBefore;
  const int ww = w + kTaps - 1, wh = h + kTaps - 1;
  const uint8_t* src;
  std::ptrdiff_t stride;
  const int reads = ww < 13 ? 13 : ww;
  if (x0 >= 0 && y0 >= 0 && x0 + reads <= ref.width && y0 + wh <= ref.height) {
    src = ref.base + std::ptrdiff_t(y0) * ref.stride + x0;
    stride = ref.stride;
  } else {
    const bool inside = x0 >= 0 && y0 >= 0 && x0 + ww <= ref.width && y0 + wh <= ref.height;
    for (int r = 0; r < wh; ++r) {
      uint8_t* out = win + r * kWin;
      if (inside) {
        std::memcpy(out, ref.base + std::ptrdiff_t(y0 + r) * ref.stride + x0, size_t(ww));
      } else {
        const uint8_t* line = ref.base + std::ptrdiff_t(Clamp(y0 + r, 0, ref.height - 1)) * ref.stride;
        for (int c = 0; c < ww; ++c) out[c] = line[Clamp(x0 + c, 0, ref.width - 1)];
      }
    }
    src = win;
    stride = kWin;
  }
#if defined(__SSE2__)
  if (!portable) {
    ReducedMcSse2(dst, dstStride, src, stride, tx, ty, w, h, average);
    return;
  }
#endif
  ReducedMcC(dst, dstStride, src, stride, tx, ty, w, h, average);
}

}  // namespace StreamDecoder
