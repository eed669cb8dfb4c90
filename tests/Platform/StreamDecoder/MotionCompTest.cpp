// Prediction against a direct computation from the standard's formulas,
// including vectors that reach outside the reference (edge samples repeat).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "MotionComp.h"

namespace {

using namespace StreamDecoder;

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
  const Case cases[] = {{0, 0, 16, 16}, {16, 8, 16, 16}, {31, 23, 16, 16}, {-5, 3, 16, 8}, {40, -9, 8, 8},
                        {-300, 500, 16, 16}, {47, 39, 8, 4}, {10, 30, 8, 16}};
  for (const Case& c : cases)
    for (int hx = 0; hx < 2; ++hx)
      for (int hy = 0; hy < 2; ++hy)
        for (bool avg : {false, true}) {
          std::vector<uint8_t> dst(16 * 16), start(16 * 16);
          for (auto& v : start) v = uint8_t(rng());
          dst = start;
          PredictBlock(dst.data(), 16, plane, c.x, c.y, hx, hy, c.bw, c.bh, avg);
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

}  // namespace
