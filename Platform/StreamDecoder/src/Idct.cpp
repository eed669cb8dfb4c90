#include "Idct.h"

#include <cmath>
#include <cstring>

namespace StreamDecoder {

namespace {

// The transform runs in single precision: close to exact (well inside the
// IEEE 1180 limits, so little drift against other decoders over long
// predicted chains) and the same operations vectorise lane for lane. The
// library builds with floating-point contraction off, so every build rounds
// alike.
const float kC1 = 0.4903926402f;  // cos(k*pi/16) / 2
const float kC2 = 0.4619397663f;
const float kC3 = 0.4157348062f;
const float kC4 = 0.3535533906f;
const float kC5 = 0.2777851165f;
const float kC6 = 0.1913417162f;
const float kC7 = 0.0975451610f;

inline void Transform8(const float* x, float* y) {
  float a0 = kC4 * (x[0] + x[4]);
  float a1 = kC4 * (x[0] - x[4]);
  float b0 = kC2 * x[2] + kC6 * x[6];
  float b1 = kC6 * x[2] - kC2 * x[6];
  float e0 = a0 + b0, e3 = a0 - b0, e1 = a1 + b1, e2 = a1 - b1;
  float o0 = kC1 * x[1] + kC3 * x[3] + kC5 * x[5] + kC7 * x[7];
  float o1 = kC3 * x[1] - kC7 * x[3] - kC1 * x[5] - kC5 * x[7];
  float o2 = kC5 * x[1] - kC1 * x[3] + kC7 * x[5] + kC3 * x[7];
  float o3 = kC7 * x[1] - kC5 * x[3] + kC3 * x[5] - kC1 * x[7];
  y[0] = e0 + o0;
  y[7] = e0 - o0;
  y[1] = e1 + o1;
  y[6] = e1 - o1;
  y[2] = e2 + o2;
  y[5] = e2 - o2;
  y[3] = e3 + o3;
  y[4] = e3 - o3;
}

// Round half away from zero.
inline int Round(float v) { return static_cast<int>(v + (v < 0 ? -0.5f : 0.5f)); }

// Full 2-D transform into out (rounded, unclipped). Terms whose coefficient
// is zero are left out: adding an exact zero changes no float sum, so the
// shortcuts give the same result as the full computation.
inline void Transform(const int16_t* block, int* out) {
  alignas(32) float tmp[64];
  int rows = 0;  // bit r: row r of the result of the row pass is non-zero
  for (int r = 0; r < 8; ++r) {
    const int16_t* row = block + 8 * r;
    float* t = tmp + 8 * r;
    if (!(row[1] | row[2] | row[3] | row[4] | row[5] | row[6] | row[7])) {
      float v = kC4 * static_cast<float>(row[0]);
      for (int i = 0; i < 8; ++i) t[i] = v;
      if (row[0]) rows |= 1 << r;
      continue;
    }
    float x[8];
    for (int i = 0; i < 8; ++i) x[i] = row[i];
    Transform8(x, t);
    rows |= 1 << r;
  }
  if (rows == 1) {
    for (int c = 0; c < 8; ++c) {
      int v = Round(kC4 * tmp[c]);
      for (int i = 0; i < 8; ++i) out[8 * i + c] = v;
    }
    return;
  }
  // Columns side by side, so that the loop runs as vector lanes.
  for (int c = 0; c < 8; ++c) {
    const float x0 = tmp[c], x1 = tmp[8 + c], x2 = tmp[16 + c], x3 = tmp[24 + c];
    const float x4 = tmp[32 + c], x5 = tmp[40 + c], x6 = tmp[48 + c], x7 = tmp[56 + c];
    float a0 = kC4 * (x0 + x4);
    float a1 = kC4 * (x0 - x4);
    float b0 = kC2 * x2 + kC6 * x6;
    float b1 = kC6 * x2 - kC2 * x6;
    float e0 = a0 + b0, e3 = a0 - b0, e1 = a1 + b1, e2 = a1 - b1;
    float o0 = kC1 * x1 + kC3 * x3 + kC5 * x5 + kC7 * x7;
    float o1 = kC3 * x1 - kC7 * x3 - kC1 * x5 - kC5 * x7;
    float o2 = kC5 * x1 - kC1 * x3 + kC7 * x5 + kC3 * x7;
    float o3 = kC7 * x1 - kC5 * x3 + kC3 * x5 - kC1 * x7;
    out[c] = Round(e0 + o0);
    out[56 + c] = Round(e0 - o0);
    out[8 + c] = Round(e1 + o1);
    out[48 + c] = Round(e1 - o1);
    out[16 + c] = Round(e2 + o2);
    out[40 + c] = Round(e2 - o2);
    out[24 + c] = Round(e3 + o3);
    out[32 + c] = Round(e3 - o3);
  }
}

inline uint8_t Clip8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void IdctPut(int16_t* block, uint8_t* dst, int stride) {
  int out[64];
  Transform(block, out);
  std::memset(block, 0, 64 * sizeof(int16_t));
  for (int r = 0; r < 8; ++r, dst += stride)
    for (int c = 0; c < 8; ++c) dst[c] = Clip8(out[8 * r + c]);
}

void IdctAdd(int16_t* block, uint8_t* dst, int stride) {
  int out[64];
  Transform(block, out);
  std::memset(block, 0, 64 * sizeof(int16_t));
  for (int r = 0; r < 8; ++r, dst += stride)
    for (int c = 0; c < 8; ++c) dst[c] = Clip8(dst[c] + out[8 * r + c]);
}

// A DC-only block is flat; the value is what the full transform computes
// for it (the other terms are exact zeros), so the shortcut changes nothing.
static inline int DcValue(int f) { return Round(kC4 * (kC4 * static_cast<float>(f))); }

void IdctPutDc(int16_t* block, uint8_t* dst, int stride) {
  uint8_t v = Clip8(DcValue(block[0]));
  block[0] = 0;
  for (int r = 0; r < 8; ++r, dst += stride) std::memset(dst, v, 8);
}

void IdctAddDc(int16_t* block, uint8_t* dst, int stride) {
  int v = DcValue(block[0]);
  block[0] = 0;
  for (int r = 0; r < 8; ++r, dst += stride)
    for (int c = 0; c < 8; ++c) dst[c] = Clip8(dst[c] + v);
}

void IdctReference(const int16_t* in, int16_t* out) {
  static const double kPi = 3.14159265358979323846;
  double cosTab[8][8];
  for (int x = 0; x < 8; ++x)
    for (int u = 0; u < 8; ++u)
      cosTab[x][u] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * kPi / 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double s = 0;
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) s += cosTab[x][u] * cosTab[y][v] * in[8 * v + u];
      double r = std::floor(s + 0.5);
      if (r < -256) r = -256;
      if (r > 255) r = 255;
      out[8 * y + x] = static_cast<int16_t>(r);
    }
}

void IdctInteger(const int16_t* in, int16_t* out) {
  int o[64];
  Transform(in, o);
  for (int i = 0; i < 64; ++i) out[i] = static_cast<int16_t>(o[i] < -256 ? -256 : (o[i] > 255 ? 255 : o[i]));
}

}  // namespace StreamDecoder
