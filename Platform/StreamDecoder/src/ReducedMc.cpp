#include "ReducedMc.h"

#include <cmath>
#include <cstddef>

namespace StreamDecoder {

namespace {

// [shift][phase in 2^-shift samples][half sample]
struct TapTable {
  int16_t t[3][4][2][kTaps];
  TapTable() {
    auto cubic = [](double f, double w[kTaps]) {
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
          cubic(phase * step, w);
          if (half) {
            cubic((phase + 1) * step, w2);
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

const TapTable& Taps() {
  static const TapTable table;
  return table;
}

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline uint8_t Clip8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void ReducedTaps(McAxis axis, int& k, int16_t taps[kTaps]) {
  const int whole = axis.halfSamples >> 1;  // full-resolution sample, rounded down
  const int half = axis.halfSamples & 1;
  k = whole >> axis.shift;
  const int16_t* t = Taps().t[axis.shift][whole & ((1 << axis.shift) - 1)][half];
  for (int j = 0; j < kTaps; ++j) taps[j] = t[j];
}

namespace {

inline bool Identity(const int16_t* t) {
  for (int j = 0; j < kTaps; ++j)
    if (t[j] != (j == kTapsBefore ? 64 : 0)) return false;
  return true;
}

inline void Store(uint8_t* dst, const int* v, int w, int shift, bool average) {
  const int round = 1 << (shift - 1);
  for (int c = 0; c < w; ++c) {
    const uint8_t p = Clip8((v[c] + round) >> shift);
    dst[c] = average ? uint8_t((dst[c] + p + 1) >> 1) : p;
  }
}

// One row of taps across a line: out[c] = sum_j t[j] * in[c + j * step].
template <typename T>
inline void Filter(int* out, const T* in, std::ptrdiff_t step, const int16_t* t, int w) {
  for (int c = 0; c < w; ++c) out[c] = 0;
  for (int j = 0; j < kTaps; ++j) {
    const int tj = t[j];
    if (!tj) continue;
    const T* p = in + j * step;
    for (int c = 0; c < w; ++c) out[c] += tj * p[c];
  }
}

}  // namespace

void PredictReduced(uint8_t* dst, int dstStride, const ReducedPlane& ref, McAxis x, McAxis y, int w, int h,
                    bool average) {
  int kx, ky;
  int16_t tx[kTaps], ty[kTaps];
  ReducedTaps(x, kx, tx);
  ReducedTaps(y, ky, ty);
  // The window of samples the taps read; gathered with the edges repeated
  // when it reaches outside the plane.
  constexpr int kWin = 16 + kTaps - 1;
  uint8_t win[kWin * kWin];
  const int x0 = kx - kTapsBefore, y0 = ky - kTapsBefore;
  const int ww = w + kTaps - 1, wh = h + kTaps - 1;
  const uint8_t* src;
  std::ptrdiff_t stride;
  if (x0 >= 0 && y0 >= 0 && x0 + ww <= ref.width && y0 + wh <= ref.height) {
    src = ref.base + std::ptrdiff_t(y0) * ref.stride + x0;
    stride = ref.stride;
  } else {
    for (int r = 0; r < wh; ++r) {
      const uint8_t* line = ref.base + std::ptrdiff_t(Clamp(y0 + r, 0, ref.height - 1)) * ref.stride;
      for (int c = 0; c < ww; ++c) win[r * kWin + c] = line[Clamp(x0 + c, 0, ref.width - 1)];
    }
    src = win;
    stride = kWin;
  }
  const bool ix = Identity(tx), iy = Identity(ty);
  int acc[16];
  if (ix && iy) {
    const uint8_t* in = src + kTapsBefore * stride + kTapsBefore;
    for (int r = 0; r < h; ++r, dst += dstStride, in += stride)
      for (int c = 0; c < w; ++c) dst[c] = average ? uint8_t((dst[c] + in[c] + 1) >> 1) : in[c];
  } else if (iy) {
    const uint8_t* in = src + kTapsBefore * stride;
    for (int r = 0; r < h; ++r, dst += dstStride, in += stride) {
      Filter(acc, in, 1, tx, w);
      Store(dst, acc, w, 6, average);
    }
  } else if (ix) {
    const uint8_t* in = src + kTapsBefore;
    for (int r = 0; r < h; ++r, dst += dstStride, in += stride) {
      Filter(acc, in, stride, ty, w);
      Store(dst, acc, w, 6, average);
    }
  } else {
    int16_t rows[kWin * 16];
    for (int r = 0; r < wh; ++r) {
      Filter(acc, src + r * stride, 1, tx, w);
      for (int c = 0; c < w; ++c) rows[r * 16 + c] = int16_t(acc[c]);
    }
    for (int r = 0; r < h; ++r, dst += dstStride) {
      Filter(acc, rows + r * 16, 16, ty, w);
      Store(dst, acc, w, 12, average);
    }
  }
}

}  // namespace StreamDecoder
