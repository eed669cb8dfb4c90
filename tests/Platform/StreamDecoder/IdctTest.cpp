// Inverse DCT accuracy by the IEEE 1180 procedure: random spatial blocks,
// forward transformed in double precision, rounded and clipped to the
// coefficient range, then inverse transformed by ours and by an exact
// reference; the error statistics must stay within the standard's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "GuardedBuffer.h"
#include "Idct.h"

namespace {

using namespace StreamDecoder;
using sdtest::GuardedBuffer;

void ForwardDct(const int* in, int16_t* out) {
  const double kPi = 3.14159265358979323846;
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          s += in[8 * y + x] * std::cos((2 * x + 1) * u * kPi / 16) * std::cos((2 * y + 1) * v * kPi / 16);
      s *= (u ? 0.5 : std::sqrt(0.125)) * (v ? 0.5 : std::sqrt(0.125));
      double r = std::floor(s + 0.5);
      out[8 * v + u] = int16_t(std::clamp(r, -2048.0, 2047.0));
    }
}

struct Range {
  int low, high, sign;
};

TEST(StreamDecoderIdct, MeetsIeee1180Accuracy) {
  const Range ranges[] = {{-256, 255, 1}, {-5, 5, 1}, {-300, 300, 1}, {-256, 255, -1}, {-5, 5, -1}, {-300, 300, -1}};
  for (const Range& r : ranges) {
    std::mt19937 rng(1180);
    std::uniform_int_distribution<int> dist(r.low, r.high);
    double sumErr[64] = {}, sumSq[64] = {};
    int peak = 0;
    const int blocks = 10000;
    for (int b = 0; b < blocks; ++b) {
      int spatial[64];
      for (int& v : spatial) v = dist(rng) * r.sign;
      int16_t coef[64], ref[64], ours[64];
      ForwardDct(spatial, coef);
      IdctReference(coef, ref);
      IdctInteger(coef, ours);
      for (int i = 0; i < 64; ++i) {
        int e = ours[i] - ref[i];
        peak = std::max(peak, std::abs(e));
        sumErr[i] += e;
        sumSq[i] += e * e;
      }
    }
    double overallSq = 0, overallErr = 0;
    for (int i = 0; i < 64; ++i) {
      EXPECT_LE(sumSq[i] / blocks, 0.06) << "range " << r.low << ".." << r.high << " position " << i;
      EXPECT_LE(std::fabs(sumErr[i]) / blocks, 0.015) << "position " << i;
      overallSq += sumSq[i];
      overallErr += sumErr[i];
    }
    EXPECT_LE(peak, 1);
    EXPECT_LE(overallSq / (64.0 * blocks), 0.02);
    EXPECT_LE(std::fabs(overallErr) / (64.0 * blocks), 0.0015);
  }
}

TEST(StreamDecoderIdct, ZeroAndDcBlocks) {
  int16_t zero[64] = {}, out[64];
  IdctInteger(zero, out);
  for (int v : out) EXPECT_EQ(v, 0);
  // The DC shortcut gives what the full transform gives, for every DC value.
  for (int dc = -2048; dc <= 2047; ++dc) {
    GuardedBuffer<> full(64), quick(64);
    std::fill(full.data(), full.data() + 64, 100);
    std::fill(quick.data(), quick.data() + 64, 100);
    GuardedBuffer<int16_t> a(64), b(64);
    std::fill(a.data(), a.data() + 64, int16_t(0));
    a[0] = int16_t(dc);
    b.CopyFrom(a);
    IdctAdd(a.data(), full.data(), 8);
    IdctAddDc(b.data(), quick.data(), 8);
    ASSERT_TRUE(full.SameAs(quick)) << "dc " << dc;
    ASSERT_TRUE(full.GuardsIntact() && quick.GuardsIntact() && a.GuardsIntact() && b.GuardsIntact()) << "dc " << dc;
    EXPECT_EQ(a[0], 0);  // blocks are left cleared
    EXPECT_EQ(b[0], 0);
  }
}

}  // namespace
