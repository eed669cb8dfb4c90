// Reduced-size kernels: the SSE2 prediction filter equals the portable one
// bit for bit, for every tap set the decoder uses, block shape and edge
// case of its window; the inverse DCT through the 8x8 kernels and box
// averages stays within one level of the averaged-basis transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Dsp.h"
#include "ReducedIdct.h"
#include "ReducedMc.h"

namespace {

using namespace StreamDecoder;

TEST(ReducedKernels, Sse2PredictionMatchesPortable) {
  std::mt19937 rng(11);
  constexpr int kStride = 48;
  std::vector<uint8_t> window(kStride * 24);
  int cases = 0;
  for (int sx = 0; sx <= 2; ++sx)
    for (int sy = 0; sy <= 2; ++sy)
      for (int px = 0; px < (2 << sx); ++px)      // every phase and half sample across
        for (int py = 0; py < (2 << sy); ++py) {  // and down
          int k;
          const int16_t* tx = ReducedTaps(McAxis{sx, px}, k);
          const int16_t* ty = ReducedTaps(McAxis{sy, py}, k);
          for (int w : {16, 8, 4, 2})
            for (int h : {16, 8, 4, 2, 1}) {
              for (uint8_t& v : window) v = uint8_t(rng() % 4 ? rng() : (rng() & 1) * 255);  // extremes too
              for (bool average : {false, true}) {
                uint8_t a[16 * 16], b[16 * 16];
                for (int i = 0; i < 256; ++i) a[i] = b[i] = uint8_t(rng());
                ReducedMcC(a, 16, window.data(), kStride, tx, ty, w, h, average);
                ReducedMcSse2(b, 16, window.data(), kStride, tx, ty, w, h, average);
                ASSERT_EQ(0, std::memcmp(a, b, sizeof a))
                    << "shifts " << sx << "," << sy << " phases " << px << "," << py << " " << w << "x" << h
                    << (average ? " averaged" : "");
                ++cases;
              }
            }
        }
  EXPECT_GT(cases, 1000);
}

// Without reduction the taps give the half-sample rounding of full-size
// prediction exactly.
TEST(ReducedKernels, UnreducedTapsAreHalfSampleAverages) {
  const uint8_t src[] = {10, 20, 255, 0, 7, 9, 11, 200, 3, 4, 5, 6, 90, 91, 92, 93, 50, 60, 70, 80, 1, 2, 3};
  for (int half = 0; half < 2; ++half) {
    int k;
    const int16_t* t = ReducedTaps(McAxis{0, 2 * 4 + half}, k);
    EXPECT_EQ(k, 4);
    uint8_t out[8];
    const int16_t identity[kTaps] = {0, 0, 64, 0, 0, 0};
    ReducedMcC(out, 8, src + k - kTapsBefore, 0, t, identity, 8, 1, false);
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(out[c], half ? (src[k + c] + src[k + c + 1] + 1) >> 1 : src[k + c]) << c;
  }
}

TEST(ReducedKernels, FastIdctWithinOneOfAveragedBasis) {
  std::mt19937 rng(5);
  const ReducedBasis horizontal[] = {kBasisFull8, kBasisPairs4, kBasisQuads2};
  const ReducedBasis vertical[] = {kBasisFull8, kBasisPairs4, kBasisQuads2, kBasisFieldPairs4, kBasisFieldQuads2};
  for (int level = 0; level <= kDspBest; ++level) {
    const Dsp* dsp = DspVariant(level);
    if (!dsp) continue;
    for (ReducedBasis h : horizontal)
      for (ReducedBasis v : vertical)
        for (int trial = 0; trial < 200; ++trial) {
          // Put blocks stay inside 0..255 (where a clipped sample would make
          // the box of clipped samples differ, by design); residuals may be
          // large, which the fast form hands to the other.
          const bool add = trial & 1, big = add && trial % 3 == 0, dcOnly = trial % 5 == 0;
          alignas(32) int16_t block[64] = {}, copy[64];
          block[0] = int16_t(add ? 0 : 1024);
          if (dcOnly) {
            block[0] = int16_t(block[0] + int(rng() % 400) - 200);
          } else {
            for (int k = 0; k < 8; ++k)
              block[(rng() % 4) * 8 + rng() % 4] += int16_t(int(rng() % (big ? 2000 : 80)) - (big ? 1000 : 40));
          }
          std::memcpy(copy, block, sizeof block);
          uint8_t a[8 * 8], b[8 * 8];
          for (int i = 0; i < 64; ++i) a[i] = b[i] = uint8_t(64 + rng() % 128);
          ReducedIdct(copy, h, v, a, 8, add);
          ReducedIdctFast(block, dcOnly, h, v, b, 8, add, *dsp);
          for (int i = 0; i < 64; ++i) ASSERT_LE(std::abs(a[i] - b[i]), 1) << dsp->name << " sample " << i;
          for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0);
        }
  }
}

}  // namespace
