// Reduced-size kernels: every variant this processor runs equals the
// portable prediction and inverse DCT bit for bit, for every tap set, block
// shape and basis the decoder uses; the prediction repeats the plane's edges
// and gives the exact half-sample average without reduction; the
// fixed-point transform stays within one level of the exact averaged basis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Dsp.h"
#include "ReducedIdct.h"
#include "ReducedMc.h"

namespace {

using namespace StreamDecoder;

std::vector<const Dsp*> Variants() {
  std::vector<const Dsp*> v;
  for (int level = 0; level <= kDspBest; ++level)
    if (const Dsp* d = DspVariant(level)) v.push_back(d);
  return v;
}

TEST(ReducedKernels, PredictionVariantsMatchPortable) {
  std::mt19937 rng(11);
  constexpr int kStride = 48;
  std::vector<uint8_t> window(kStride * 28);
  for (const Dsp* dsp : Variants())
    for (int sx = 0; sx <= 2; ++sx)
      for (int sy = 0; sy <= 2; ++sy)
        for (int px = 0; px < (2 << sx); ++px)      // every phase across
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
                  dsp->reducedMc(b, 16, window.data(), kStride, tx, ty, w, h, average);
                  ASSERT_EQ(0, std::memcmp(a, b, sizeof a))
                      << dsp->name << " shifts " << sx << "," << sy << " phases " << px << "," << py << " " << w
                      << "x" << h << (average ? " averaged" : "");
                  // Both chroma planes at once: Cb from the window's top, Cr from lower down.
                  if (w == 16) continue;
                  const uint8_t* cr = window.data() + kStride * 4 + 5;
                  uint8_t pa[2][16 * 16], pb[2][16 * 16];
                  for (int i = 0; i < 256; ++i) pa[0][i] = pb[0][i] = pa[1][i] = pb[1][i] = uint8_t(rng());
                  ReducedMcC(pa[0], 16, window.data(), kStride, tx, ty, w, h, average);
                  ReducedMcC(pa[1], 16, cr, kStride, tx, ty, w, h, average);
                  dsp->reducedMcPair(pb[0], pb[1], 16, window.data(), cr, kStride, tx, ty, w, h, average);
                  ASSERT_EQ(0, std::memcmp(pa, pb, sizeof pa))
                      << dsp->name << " pair, shifts " << sx << "," << sy << " phases " << px << "," << py << " " << w
                      << "x" << h << (average ? " averaged" : "");
                }
              }
          }
}

// Without reduction the taps give the video syntax's half-sample averages
// (whole, across, down, both); every tap set sums to 64; positions fall on
// the reduced grid's sample at or before them.
TEST(ReducedKernels, TapsAndUnreducedAverages) {
  struct Case {
    int shift, halfSamples, k;
  } cases[] = {{0, 9, 4}, {0, -1, -1}, {1, 3, 0}, {1, 8, 2}, {1, -3, -1}, {2, 5, 0}, {2, 17, 2}, {2, -1, -1}};
  for (const Case& c : cases) {
    int k;
    const int16_t* t = ReducedTaps(McAxis{c.shift, c.halfSamples}, k);
    EXPECT_EQ(k, c.k) << c.shift << " " << c.halfSamples;
    EXPECT_EQ(t[0] + t[1] + t[2] + t[3], 64) << c.shift << " " << c.halfSamples;
  }
  const uint8_t src[3][11] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                              {0, 10, 20, 255, 0, 7, 9, 11, 200, 3, 8},
                              {0, 4, 5, 6, 90, 91, 92, 93, 50, 61, 2}};
  for (int hx = 0; hx < 2; ++hx)
    for (int hy = 0; hy < 2; ++hy) {
      int k;
      const int16_t* tx = ReducedTaps(McAxis{0, hx}, k);
      const int16_t* ty = ReducedTaps(McAxis{0, hy}, k);
      for (const Dsp* dsp : Variants()) {
        uint8_t out[8];
        // Rows past the third are read with zero taps only.
        std::vector<uint8_t> win(11 * 4, 0);
        std::memcpy(win.data(), src, sizeof src);
        dsp->reducedMc(out, 8, win.data(), 11, tx, ty, 8, 1, false);
        for (int c = 0; c < 8; ++c) {
          const int a = src[1][c + 1], b = src[1][c + 2], d = src[2][c + 1], e = src[2][c + 2];
          const int want = hx && hy ? (a + b + d + e + 2) >> 2 : hx ? (a + b + 1) >> 1 : hy ? (a + d + 1) >> 1 : a;
          EXPECT_EQ(out[c], want) << dsp->name << " " << hx << hy << " " << c;
        }
      }
    }
}

// Blocks at and past every edge of a small plane read it as if its edge
// samples went on for ever, in place and through the gathered window alike.
TEST(ReducedKernels, PredictionRepeatsPlaneEdges) {
  std::mt19937 rng(3);
  constexpr int kW = 40, kH = 20, kPad = 40, kPw = kW + 2 * kPad;
  std::vector<uint8_t> plane(kW * kH), padded(size_t(kPw) * (kH + 2 * kPad));
  for (uint8_t& v : plane) v = uint8_t(rng());
  for (int y = 0; y < kH + 2 * kPad; ++y)
    for (int x = 0; x < kPw; ++x)
      padded[size_t(y) * kPw + x] =
          plane[size_t(std::clamp(y - kPad, 0, kH - 1)) * kW + std::clamp(x - kPad, 0, kW - 1)];
  const ReducedPlane ref{plane.data(), kW, kW, kH};
  for (const Dsp* dsp : Variants())
    for (int shift : {0, 1, 2})
      for (int w : {16, 8, 4, 2})
        for (int h : {8, 4, 2})
          for (int trial = 0; trial < 40; ++trial) {
            const McAxis ax{shift, int(rng() % ((kW + 2 * 16) << (shift + 1))) - (16 << (shift + 1))};
            const McAxis ay{shift, int(rng() % ((kH + 2 * 16) << (shift + 1))) - (16 << (shift + 1))};
            int kx, ky;
            const int16_t* tx = ReducedTaps(ax, kx);
            const int16_t* ty = ReducedTaps(ay, ky);
            uint8_t want[16 * 8], got[16 * 8];
            ReducedMcC(want, 16, padded.data() + size_t(ky - 1 + kPad) * kPw + kx - 1 + kPad, kPw, tx, ty, w, h, false);
            PredictReduced(got, 16, ref, ax, ay, w, h, false, *dsp);
            for (int r = 0; r < h; ++r)
              ASSERT_EQ(0, std::memcmp(want + 16 * r, got + 16 * r, size_t(w)))
                  << dsp->name << " at " << kx << "," << ky << " " << w << "x" << h << " row " << r;
          }
}

const ReducedBasis kHorizontal[] = {kBasisFull8, kBasisPairs4, kBasisQuads2};
const ReducedBasis kVertical[] = {kBasisFull8, kBasisPairs4, kBasisQuads2, kBasisFieldPairs4, kBasisFieldQuads2};

// Sparse low blocks, blocks whose coded rows end at any row (the short cuts
// stop at the last), dense ones, and the extremes of the coefficients'
// range and beyond.
void RandomBlock(std::mt19937& rng, int kind, int16_t* b) {
  std::memset(b, 0, 64 * sizeof(int16_t));
  switch (kind) {
    case 0:
      for (int k = 0; k < 5; ++k) b[(rng() % 3) * 8 + rng() % 3] = int16_t(int(rng() % 400) - 200);
      break;
    case 1: {
      const int last = int(rng() % 8);
      for (int k = 0; k < 12; ++k) b[int(rng() % (last + 1)) * 8 + rng() % 8] = int16_t(int(rng() % 2048) - 1024);
      b[last * 8 + rng() % 8] = int16_t(int(rng() % 200) + 1);
      break;
    }
    case 2:
      for (int i = 0; i < 64; ++i) b[i] = int16_t(int(rng() % 4096) - 2048);
      break;
    case 3:
      for (int i = 0; i < 64; ++i) b[i] = int16_t(rng() & 1 ? 2047 : -2048);
      break;
    default:
      for (int i = 0; i < 64; ++i) b[i] = int16_t(rng());  // hostile: any 16-bit value
      break;
  }
}

TEST(ReducedKernels, IdctVariantsMatchPortable) {
  std::mt19937 rng(5);
  for (const Dsp* dsp : Variants())
    for (ReducedBasis h : kHorizontal)
      for (ReducedBasis v : kVertical)
        for (int trial = 0; trial < 200; ++trial) {
          alignas(16) int16_t block[64], copy[64];
          RandomBlock(rng, trial % 5, block);
          std::memcpy(copy, block, sizeof block);
          const bool add = trial & 1;
          uint8_t a[8 * 8], b[8 * 8];
          for (int i = 0; i < 64; ++i) a[i] = b[i] = uint8_t(rng());
          ReducedIdctC(copy, h, v, a, 8, add);
          dsp->reducedIdct(block, h, v, b, 8, add);
          ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << dsp->name << " bases " << h << "," << v << " trial " << trial;
          for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0) << dsp->name;
        }
}

// Within one level of the exact transform for the blocks streams carry
// (DC-only ones through their flat short cut), put or added.
TEST(ReducedKernels, IdctWithinOneOfExactBasis) {
  std::mt19937 rng(7);
  for (ReducedBasis h : kHorizontal)
    for (ReducedBasis v : kVertical)
      for (int trial = 0; trial < 400; ++trial) {
        const bool add = trial & 1, dcOnly = trial % 5 == 0;
        alignas(16) int16_t block[64], copy[64];
        if (dcOnly) {
          std::memset(block, 0, sizeof block);
          block[0] = int16_t(int(rng() % 4096) - 2048);
        } else {
          RandomBlock(rng, trial % 3, block);
        }
        std::memcpy(copy, block, sizeof block);
        uint8_t a[8 * 8], b[8 * 8];
        for (int i = 0; i < 64; ++i) a[i] = b[i] = uint8_t(rng());
        ReducedIdct(copy, h, v, a, 8, add);
        ReducedIdctFast(block, dcOnly, h, v, b, 8, add, *DspVariant(kDspPortable));
        for (int i = 0; i < 64; ++i)
          ASSERT_LE(std::abs(a[i] - b[i]), 1) << "bases " << h << "," << v << " trial " << trial << " sample " << i;
        for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0);
      }
}

// The product tables fit the 16-bit multiply-add, and no legal block (every
// coefficient within -2048..2047) can wrap the 32-bit sums.
TEST(ReducedKernels, ProductSumsFitLegalBlocks) {
  for (int h = 0; h < kBasisCount; ++h)
    for (int v = 0; v < kBasisCount; ++v) {
      if (!ReducedIsProduct(ReducedBasisSize(ReducedBasis(h)), ReducedBasisSize(ReducedBasis(v)))) continue;
      for (int o = 0; o < kProductOutputs; ++o) {
        int64_t bound = 0;
        for (int j = 0; j < kProductPairs; ++j)
          for (int i = 0; i < 2; ++i) bound += 2048 * int64_t(std::abs(kReducedProductTables.p[h][v][j][o][i]));
        ASSERT_LT(bound, int64_t(1) << 30) << "bases " << h << "," << v << " output " << o;
      }
    }
}

}  // namespace
