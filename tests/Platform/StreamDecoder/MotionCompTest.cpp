// Prediction against a direct computation from the standard's formulas,
// including vectors that reach outside the reference (edge samples repeat).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Dsp.h"
#include "GuardedBuffer.h"
#include "MotionComp.h"

namespace {

using namespace StreamDecoder;
using sdtest::GuardedBuffer;

int Sample(const std::vector<uint8_t>& p, int w, int h, int x, int y) {
  return p[size_t(std::clamp(y, 0, h - 1)) * w + size_t(std::clamp(x, 0, w - 1))];
}

TEST(StreamDecoderMotionComp, MatchesDirectFormulaInsideAndOutside) {
  const int w = 48, h = 40;
  std::mt19937 rng(5);
  std::vector<uint8_t> ref(size_t(w) * h);
  for (auto& v : ref) v = uint8_t(rng());
  RefPlane plane{ref.data(), w, w, h};
  struct Case {
    int x, y, bw, bh;
  };
  const Case cases[] = {{0, 0, 16, 16}, {16, 8, 16, 16},     {31, 23, 16, 16}, {-5, 3, 16, 8},
                        {40, -9, 8, 8}, {-300, 500, 16, 16}, {47, 39, 8, 4},   {10, 30, 8, 16}};
  for (const Case& c : cases)
    for (int hx = 0; hx < 2; ++hx)
      for (int hy = 0; hy < 2; ++hy)
        for (bool avg : {false, true}) {
          std::vector<uint8_t> start(16 * 16);
          for (auto& v : start) v = uint8_t(rng());
          GuardedBuffer<> dst(16 * 16);
          std::copy(start.begin(), start.end(), dst.data());
          PredictBlock(dst.data(), 16, plane, c.x, c.y, hx, hy, c.bw, c.bh, avg);
          ASSERT_TRUE(dst.GuardsIntact()) << c.x << "," << c.y << " half " << hx << hy << " avg " << avg;
          for (int r = 0; r < c.bh; ++r)
            for (int q = 0; q < c.bw; ++q) {
              int a = Sample(ref, w, h, c.x + q, c.y + r), b = Sample(ref, w, h, c.x + q + hx, c.y + r);
              int cc = Sample(ref, w, h, c.x + q, c.y + r + hy), d = Sample(ref, w, h, c.x + q + hx, c.y + r + hy);
              int p = hx && hy ? (a + b + cc + d + 2) >> 2 : (hx ? (a + b + 1) >> 1 : (hy ? (a + cc + 1) >> 1 : a));
              if (avg) p = (start[size_t(r) * 16 + q] + p + 1) >> 1;
              ASSERT_EQ(dst[size_t(r) * 16 + q], p) << c.x << "," << c.y << " half " << hx << hy << " avg " << avg;
            }
          // Nothing beyond the block is touched.
          for (int r = 0; r < 16; ++r) {
            for (int q = 0; q < 16; ++q) {
              if (r >= c.bh || q >= c.bw) {
                ASSERT_EQ(dst[size_t(r) * 16 + q], start[size_t(r) * 16 + q]);
              }
            }
          }
        }
}

// Both chroma planes at once give what each plane's own prediction gives,
// inside, at and past the edges, with every kernel variant, and with planes
// of different strides (which take the one-plane path).
TEST(StreamDecoderMotionComp, ChromaPairMatchesEachPlaneAlone) {
  const int w = 24, h = 20;
  std::mt19937 rng(6);
  for (int level = kDspPortable; level <= kDspBest; ++level) {
    const Dsp* dsp = DspVariant(level);
    if (!dsp) continue;
    for (int crStride : {w, w + 8}) {
      std::vector<uint8_t> cb(size_t(w) * h), cr(size_t(crStride) * h);
      for (auto& v : cb) v = uint8_t(rng());
      for (auto& v : cr) v = uint8_t(rng());
      const RefPlane pcb{cb.data(), w, w, h}, pcr{cr.data(), crStride, w, h};
      const int positions[][2] = {{0, 0}, {8, 4}, {15, 11}, {16, 12}, {-3, 2}, {20, -4}, {-40, 60}};
      for (const auto& xy : positions)
        for (int k = 0; k < 4; ++k)
          for (int bh : {4, 8})
            for (bool avg : {false, true}) {
              const int hx = k >> 1, hy = k & 1;
              // Cb's rows, then Cr's, in one buffer that ends with Cr's last row.
              const size_t area = 64 + size_t(bh - 1) * 8 + 8;
              GuardedBuffer<> pair(area), alone(area);
              for (size_t i = 0; i < area; ++i) pair[i] = uint8_t(rng());
              alone.CopyFrom(pair);
              PredictChroma(pair.data(), pair.data() + 64, 8, 8, pcb, pcr, xy[0], xy[1], hx, hy, bh, avg, dsp);
              PredictBlock(alone.data(), 8, pcb, xy[0], xy[1], hx, hy, 8, bh, avg, dsp);
              PredictBlock(alone.data() + 64, 8, pcr, xy[0], xy[1], hx, hy, 8, bh, avg, dsp);
              ASSERT_TRUE(pair.SameAs(alone) && pair.GuardsIntact() && alone.GuardsIntact())
                  << dsp->name << " at " << xy[0] << "," << xy[1] << " half " << hx << hy << " rows " << bh << " avg "
                  << avg << " cr stride " << crStride;
            }
    }
  }
}

}  // namespace
