// Reduced-size kernels: every variant this processor runs equals the
// portable prediction and inverse DCT bit for bit, for every tap set, block
// shape and basis the decoder uses; the prediction repeats the plane's edges
// and gives the exact half-sample average without reduction; the
// fixed-point transform stays within one level of the exact averaged basis;
// summing a block's coefficients as they are read gives the product
// kernel's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Dsp.h"
#include "ReducedIdct.h"
#include "ReducedMc.h"
#include "ReducedSums.h"
#include "Tables.h"

namespace {

using namespace StreamDecoder;

std::vector<const Dsp*> Variants() {
  std::vector<const Dsp*> v;
  for (int level = 0; level <= kDspBest; ++level)
    if (const Dsp* d = DspVariant(level)) v.push_back(d);
  return v;
}

// Every filter of the table: both axes, every phase.
std::vector<const ReducedFilter*> Filters() {
  std::vector<const ReducedFilter*> f;
  for (int axis = 0; axis < 2; ++axis)
    for (int p = 0; p < 8; ++p) f.push_back(&kReducedTapTable.f[axis][p]);
  return f;
}

void Fill(std::mt19937& rng, std::vector<uint8_t>& v) {
  for (uint8_t& x : v) x = uint8_t(rng() % 4 ? rng() : (rng() & 1) * 255);  // extremes too
}

// Each pass, one plane and both chroma planes, equals the portable one for
// every filter, width, height and averaging, reading no more than its
// window: the inputs end where the window does, so that an over-read shows
// under the address sanitizer.
TEST(ReducedKernels, PassVariantsMatchPortable) {
  std::mt19937 rng(11);
  struct Shape {
    int w, h;
  };
  const Shape shapes[] = {{16, 16}, {16, 8}, {16, 4}, {8, 16}, {8, 8}, {8, 5}, {8, 4}, {8, 1},
                          {4, 8},   {4, 4},  {4, 3},  {4, 2},  {4, 1}, {2, 8}, {2, 4}, {2, 1}};
  for (const Dsp* dsp : Variants())
    for (const ReducedFilter* f : Filters())
      for (const Shape& sh : shapes)
        for (bool average : {false, true}) {
          const int w = sh.w, h = sh.h, stride = 37;
          const std::string what = std::string(dsp->name) + " taps " + std::to_string(f->t[0]) + "," +
                                   std::to_string(f->t[1]) + "," + std::to_string(f->t[2]) + " " +
                                   std::to_string(w) + "x" + std::to_string(h) + (average ? " averaged" : "");
          uint8_t a[16 * 16], b[16 * 16];
          for (int i = 0; i < 256; ++i) a[i] = b[i] = uint8_t(rng());
          // Across: h rows of w + 3.
          std::vector<uint8_t> across(size_t(h - 1) * stride + w + kReducedTaps - 1);
          Fill(rng, across);
          ReducedAcrossC(a, 16, across.data(), stride, *f, w, h, average);
          dsp->reducedAcross(b, 16, across.data(), stride, *f, w, h, average);
          ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << what << " across";
          // Down: h + 3 rows of w.
          std::vector<uint8_t> down(size_t(h + kReducedTaps - 2) * stride + w);
          Fill(rng, down);
          ReducedDownC(a, 16, down.data(), stride, *f, w, h, average);
          dsp->reducedDown(b, 16, down.data(), stride, *f, w, h, average);
          ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << what << " down";
          if (w == 16) continue;
          // Both chroma planes: across into rows of 2w, down out of them.
          std::vector<uint8_t> cb(across.size()), cr(across.size());
          Fill(rng, cb);
          Fill(rng, cr);
          uint8_t pa[16 * 16], pb[16 * 16];
          std::memcpy(pb, pa, sizeof pa);
          ReducedAcrossPairC(pa, 16, cb.data(), cr.data(), stride, *f, w, h);
          dsp->reducedAcrossPair(pb, 16, cb.data(), cr.data(), stride, *f, w, h);
          for (int r = 0; r < h; ++r)
            ASSERT_EQ(0, std::memcmp(pa + 16 * r, pb + 16 * r, size_t(2 * w))) << what << " pair across, row " << r;
          std::vector<uint8_t> rows(size_t(h + kReducedTaps - 2) * stride + 2 * w);
          Fill(rng, rows);
          uint8_t ca[2][16 * 16], cbk[2][16 * 16];
          for (int i = 0; i < 256; ++i) ca[0][i] = cbk[0][i] = ca[1][i] = cbk[1][i] = uint8_t(rng());
          ReducedDownPairC(ca[0], ca[1], 16, rows.data(), stride, *f, w, h, average);
          dsp->reducedDownPair(cbk[0], cbk[1], 16, rows.data(), stride, *f, w, h, average);
          ASSERT_EQ(0, std::memcmp(ca, cbk, sizeof ca)) << what << " pair down";
        }
}

// Both fields' downs in one call equal the portable form (each part down
// in turn, a second averaged in) for every width, height and filter, one
// plane or both chroma planes, reading each part's rows only: every part
// has a buffer of its own that ends where its window does.
TEST(ReducedKernels, FieldsDownVariantsMatchPortable) {
  std::mt19937 rng(13);
  const std::vector<const ReducedFilter*> filters = Filters();
  for (const Dsp* dsp : Variants())
    for (int w : {16, 8, 4, 2})
      for (int n : {8, 4, 3, 2, 1})
        for (int count : {1, 2})
          for (int trial = 0; trial < 8; ++trial) {
            const int stride = 37, span = w < 16 ? 2 * w : w;
            std::vector<uint8_t> src[3];
            ReducedFieldParts parts;
            parts.count = count;
            for (int i = 0; i < 3; ++i) {
              src[i].resize(size_t(n + kReducedTaps - 2) * stride + span);
              Fill(rng, src[i]);
              parts.src[i] = src[i].data();
              parts.f[i] = filters[rng() % filters.size()];
            }
            const std::string what = std::string(dsp->name) + " " + std::to_string(w) + "x" + std::to_string(n) +
                                     " parts " + std::to_string(count) + " trial " + std::to_string(trial);
            uint8_t a[2][32 * 17], b[2][32 * 17];
            for (int i = 0; i < int(sizeof a); ++i) (&a[0][0])[i] = (&b[0][0])[i] = uint8_t(rng());
            ReducedFieldsDownC(a[0], 32, parts, stride, w, n);
            dsp->reducedFieldsDown(b[0], 32, parts, stride, w, n);
            ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << what;
            if (w == 16) continue;
            ReducedFieldsDownPairC(a[0], a[1], 32, parts, stride, w, n);
            dsp->reducedFieldsDownPair(b[0], b[1], 32, parts, stride, w, n);
            ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << what << " pair";
          }
}

// The portable filter: across then down, each rounded to samples.
TEST(ReducedKernels, PortableFilterRoundsEachPass) {
  const ReducedFilter& half = kReducedTapTable.f[1][4];
  ASSERT_EQ(half.t[0], -4);
  ASSERT_EQ(half.t[1], 36);
  ASSERT_EQ(half.t[2], 36);
  ASSERT_EQ(half.t[3], -4);
  // Rows 0, 0, 255, 255 across: (36 * 255 - 4 * 255 + 32) >> 6 = 128 at the
  // middle; the same down a column, and a step that overshoots clips.
  uint8_t src[4 * 4] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  uint8_t out[2] = {};
  ReducedAcrossC(out, 1, src, 4, half, 1, 1, false);
  EXPECT_EQ(out[0], 128);
  const uint8_t column[4] = {255, 0, 0, 0};
  ReducedDownC(out, 1, column, 1, half, 1, 1, false);
  EXPECT_EQ(out[0], 0);  // -4 * 255 clipped
  out[0] = 11;
  ReducedDownC(out, 1, src + 2, 4, half, 1, 1, true);
  EXPECT_EQ(out[0], (11 + 255 + 1) >> 1);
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
    const ReducedFilter& f = ReducedTaps(McAxis{c.shift, c.halfSamples}, k);
    EXPECT_EQ(k, c.k) << c.shift << " " << c.halfSamples;
    EXPECT_EQ(f.t[0] + f.t[1] + f.t[2] + f.t[3], 64) << c.shift << " " << c.halfSamples;
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(f.pairs[0][2 * i] + f.pairs[0][2 * i + 1] + f.pairs[1][2 * i] + f.pairs[1][2 * i + 1], 64);
      EXPECT_EQ(f.pairs[0][2 * i + 1], f.t[1]);
    }
  }
  const uint8_t src[3][11] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                              {0, 10, 20, 255, 0, 7, 9, 11, 200, 3, 8},
                              {0, 4, 5, 6, 90, 91, 92, 93, 50, 61, 2}};
  for (int hx = 0; hx < 2; ++hx)
    for (int hy = 0; hy < 2; ++hy) {
      int k;
      const ReducedFilter& fx = ReducedTaps(McAxis{0, hx}, k);
      const ReducedFilter& fy = ReducedTaps(McAxis{0, hy}, k);
      for (const Dsp* dsp : Variants()) {
        uint8_t out[8];
        // Rows past the third are read with zero taps only.
        std::vector<uint8_t> win(11 * 4, 0);
        std::memcpy(win.data(), src, sizeof src);
        ReducedMc(out, 8, win.data(), 11, fx, fy, 8, 1, false, *dsp);
        for (int c = 0; c < 8; ++c) {
          const int a = src[1][c + 1], b = src[1][c + 2], d = src[2][c + 1], e = src[2][c + 2];
          // Both halves: the average across of each row, then of the two.
          const int want = hx && hy ? (((a + b + 1) >> 1) + ((d + e + 1) >> 1) + 1) >> 1
                           : hx     ? (a + b + 1) >> 1
                           : hy     ? (a + d + 1) >> 1
                                    : a;
          EXPECT_EQ(out[c], want) << dsp->name << " " << hx << hy << " " << c;
        }
      }
    }
}

// Blocks at and past every edge of a small plane read it as if its edge
// samples went on for ever, in place and through the gathered window alike,
// one plane or both chroma planes.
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
  const Dsp& portable = *DspVariant(kDspPortable);
  for (const Dsp* dsp : Variants())
    for (int shift : {0, 1, 2})
      for (int w : {16, 8, 4, 2})
        for (int h : {8, 4, 2})
          for (int trial = 0; trial < 40; ++trial) {
            const McAxis ax{shift, int(rng() % ((kW + 2 * 16) << (shift + 1))) - (16 << (shift + 1))};
            const McAxis ay{shift, int(rng() % ((kH + 2 * 16) << (shift + 1))) - (16 << (shift + 1))};
            int kx, ky;
            const ReducedFilter& fx = ReducedTaps(ax, kx);
            const ReducedFilter& fy = ReducedTaps(ay, ky);
            uint8_t want[16 * 8], got[16 * 8], cb[16 * 8], cr[16 * 8];
            ReducedMc(want, 16, padded.data() + size_t(ky - 1 + kPad) * kPw + kx - 1 + kPad, kPw, fx, fy, w, h,
                      false, portable);
            PredictReduced(got, 16, ref, ax, ay, w, h, false, *dsp);
            if (w < 16) PredictReducedPair(cb, cr, 16, 16, ref, ref, ax, ay, w, h, false, *dsp);
            for (int r = 0; r < h; ++r) {
              ASSERT_EQ(0, std::memcmp(want + 16 * r, got + 16 * r, size_t(w)))
                  << dsp->name << " at " << kx << "," << ky << " " << w << "x" << h << " row " << r;
              if (w == 16) continue;
              ASSERT_EQ(0, std::memcmp(want + 16 * r, cb + 16 * r, size_t(w))) << dsp->name << " Cb row " << r;
              ASSERT_EQ(0, std::memcmp(want + 16 * r, cr + 16 * r, size_t(w))) << dsp->name << " Cr row " << r;
            }
          }
}

// A frame vector on a frame whose reduced lines keep the fields apart
// equals predicting each field from the field its shift lands in, a half
// line as the average of the two neighbours, one plane or both chroma
// planes, at and past every edge.
TEST(ReducedKernels, FrameVectorByFieldsKeepsFieldsApart) {
  std::mt19937 rng(9);
  constexpr int kW = 40, kH = 24;
  std::vector<uint8_t> frame(kW * kH), other(kW * kH);
  for (uint8_t& v : frame) v = uint8_t(rng());
  for (uint8_t& v : other) v = uint8_t(rng());
  const ReducedPlane ref{frame.data(), kW, kW, kH}, ref2{other.data(), kW, kW, kH};
  const Dsp& portable = *DspVariant(kDspPortable);
  for (const Dsp* dsp : Variants())
    for (int hs : {0, 1, 2})
      for (int vs : {1, 2})
        for (int w : {16, 8, 4, 2})
          for (int h : {8, 4, 2})
            for (int trial = 0; trial < 30; ++trial) {
              const int line = 2 * int(rng() % (kH / 2 + 4)) - 4;
              const McAxis ax{hs, int(rng() % ((kW + 32) << (hs + 1))) - (16 << (hs + 1))};
              const int vy = int(rng() % 48) - 24;
              uint8_t want[2][16 * 8], got[16 * 8], pair[2][16 * 8];
              // Field p from field q = (p + d) & 1, d whole frame lines.
              for (int p = 0; p < 2; ++p)
                for (int k = 0; k < ((vy & 1) ? 2 : 1); ++k) {
                  const int d = (vy >> 1) + k, q = (p + d) & 1, off = (p + d - q) / 2;
                  for (int plane = 0; plane < 2; ++plane) {
                    const ReducedPlane& fr = plane ? ref2 : ref;
                    const ReducedPlane field{fr.base + q * kW, 2 * kW, kW, kH / 2};
                    PredictReduced(want[plane] + 16 * p, 32, field, ax, McAxis{vs, ((line / 2) << vs) * 2 + 2 * off},
                                   w, h / 2, k == 1, portable);
                  }
                }
              PredictReducedByFields(got, 16, ref, ax, vs, line, vy, w, h, *dsp);
              if (w < 16) PredictReducedPairByFields(pair[0], pair[1], 16, 16, ref, ref2, ax, vs, line, vy, w, h, *dsp);
              for (int r = 0; r < h; ++r) {
                const std::string what = std::string(dsp->name) + " shifts " + std::to_string(hs) + "," +
                                         std::to_string(vs) + " " + std::to_string(w) + "x" + std::to_string(h) +
                                         " line " + std::to_string(line) + " vx " + std::to_string(ax.halfSamples) +
                                         " vy " + std::to_string(vy) + " row " + std::to_string(r);
                ASSERT_EQ(0, std::memcmp(want[0] + 16 * r, got + 16 * r, size_t(w))) << what;
                if (w == 16) continue;
                ASSERT_EQ(0, std::memcmp(want[0] + 16 * r, pair[0] + 16 * r, size_t(w))) << what << " Cb";
                ASSERT_EQ(0, std::memcmp(want[1] + 16 * r, pair[1] + 16 * r, size_t(w))) << what << " Cr";
              }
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

// One block of a macroblock: a third of them flat (only the DC term, which
// is returned true), the rest of any kind above.
bool RandomMacroblockBlock(std::mt19937& rng, int16_t* b) {
  const bool dcOnly = rng() % 3 == 0;
  if (dcOnly) {
    std::memset(b, 0, 64 * sizeof(int16_t));
    b[0] = int16_t(int(rng() % 4096) - 2048);
  } else {
    RandomBlock(rng, int(rng() % 5), b);
  }
  return dcOnly;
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

// A macroblock's blocks in one call equal each block through the portable
// transform (or its flat short cut), for any mix of vertical bases and
// DC-only blocks, put or added, and leave every block cleared.
TEST(ReducedKernels, IdctBlocksVariantsMatchPortable) {
  std::mt19937 rng(17);
  for (const Dsp* dsp : Variants())
    for (ReducedBasis h : kHorizontal)
      for (int trial = 0; trial < 100; ++trial) {
        const int count = 1 + int(rng() % 8);
        const bool add = trial & 1;
        alignas(32) int16_t want[8][64], got[8][64];
        uint8_t a[8][8 * 8], b[8][8 * 8];
        ReducedIdctBlock wantJobs[8], gotJobs[8];
        for (int i = 0; i < count; ++i) {
          const bool dcOnly = RandomMacroblockBlock(rng, want[i]);
          std::memcpy(got[i], want[i], sizeof want[i]);
          for (int j = 0; j < 64; ++j) a[i][j] = b[i][j] = uint8_t(rng());
          const int v = kVertical[rng() % 5];
          wantJobs[i] = ReducedIdctBlock{want[i], a[i], 8, v, dcOnly};
          gotJobs[i] = ReducedIdctBlock{got[i], b[i], 8, v, dcOnly};
        }
        for (int i = 0; i < count; ++i) DspVariant(kDspPortable)->reducedIdctBlocks(&wantJobs[i], 1, h, add);
        dsp->reducedIdctBlocks(gotJobs, count, h, add);
        for (int i = 0; i < count; ++i) {
          ASSERT_EQ(0, std::memcmp(a[i], b[i], sizeof a[i])) << dsp->name << " basis " << h << " trial " << trial
                                                             << " block " << i;
          for (int j = 0; j < 64; ++j) ASSERT_EQ(got[i][j], 0) << dsp->name;
        }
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
        const ReducedIdctBlock job{block, b, 8, v, dcOnly};
        DspVariant(kDspPortable)->reducedIdctBlocks(&job, 1, h, add);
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

// A block summed coefficient by coefficient, in any order, then finished
// by each variant's kernel, equals the product kernel on the stored block,
// for every reduction the decoder sums (vector and portable sums, 16 and 8
// of them), flat blocks and a mix of down bases among a call's blocks
// included. Sums past the outputs hold garbage the kernels must not read.
template <class Sums>
void SumBlock(const int16_t* block, int h, int v, std::mt19937& rng, int32_t* out) {
  // Either scan's rows, by scan position.
  const bool alternate = rng() & 1;
  const uint8_t* scan = alternate ? kAlternateScan : kZigzagScan;
  const int32_t* rows = ReducedSumRows(alternate, h, v);
  int order[64];
  for (int n = 0; n < 64; ++n) order[n] = n;
  std::shuffle(order, order + 64, rng);
  Sums sums;
  sums.Clear();
  for (int n : order)
    if (block[scan[n]]) sums.Add(block[scan[n]], rows + kProductOutputs * n);
  for (int o = 0; o < kProductOutputs; ++o) out[o] = int32_t(0xA5A5A5A5u);
  sums.Store(out);
}

TEST(ReducedKernels, SummedBlocksMatchTheProductKernel) {
  std::mt19937 rng(23);
  for (const Dsp* dsp : Variants())
    for (ReducedBasis h : {kBasisPairs4, kBasisQuads2})
      for (int n : {16, 8})
        for (int portableSums = 0; portableSums < 2; ++portableSums)
          for (int trial = 0; trial < 150; ++trial) {
            // Down bases whose outputs fit n sums.
            std::vector<ReducedBasis> downs;
            for (ReducedBasis v : kVertical)
              if (ReducedBasisSize(h) * ReducedBasisSize(v) <= n) downs.push_back(v);
            if (downs.empty()) continue;
            const int count = 1 + int(rng() % 8);
            const bool add = trial & 1;
            alignas(32) int16_t want[8][64];
            alignas(16) int32_t sums[8][kProductOutputs];
            // Each block's area ends where its last output does: an
            // over-read or over-write shows under the address sanitizer.
            std::vector<uint8_t> a[8], b[8];
            ReducedIdctBlock wantJobs[8];
            ReducedSumsBlock gotJobs[8];
            for (int i = 0; i < count; ++i) {
              const bool dcOnly = RandomMacroblockBlock(rng, want[i]);
              const int v = downs[rng() % downs.size()];
              if (n == 16)
                portableSums ? SumBlock<ReducedSumsPortable<16>>(want[i], h, v, rng, sums[i])
                             : SumBlock<ReducedSums<16>>(want[i], h, v, rng, sums[i]);
              else
                portableSums ? SumBlock<ReducedSumsPortable<8>>(want[i], h, v, rng, sums[i])
                             : SumBlock<ReducedSums<8>>(want[i], h, v, rng, sums[i]);
              // The sums themselves are the product kernel's: its pair table's
              // wrapping sums (a difference of a few 2^-16 would hardly show
              // in the pictures).
              const auto& pairs = kReducedProductTables.p[h][v];
              for (int o = 0; o < ReducedBasisSize(h) * ReducedBasisSize(ReducedBasis(v)); ++o) {
                uint32_t ref = 0;
                for (int j = 0; j < kProductPairs; ++j)
                  ref += uint32_t(want[i][2 * j] * pairs[j][o][0] + want[i][2 * j + 1] * pairs[j][o][1]);
                ASSERT_EQ(ref, uint32_t(sums[i][o])) << "basis " << h << "," << v << " output " << o;
              }
              const size_t area = size_t(ReducedBasisSize(ReducedBasis(v)) - 1) * 8 + size_t(ReducedBasisSize(h));
              a[i].resize(area);
              for (uint8_t& x : a[i]) x = uint8_t(rng());
              b[i] = a[i];
              wantJobs[i] = ReducedIdctBlock{want[i], a[i].data(), 8, v, dcOnly};
              gotJobs[i] = ReducedSumsBlock{sums[i], b[i].data(), 8, v, want[i][0], dcOnly};
            }
            for (int i = 0; i < count; ++i) ReducedIdctBlocksC(&wantJobs[i], 1, h, add);
            dsp->reducedSumsBlocks(gotJobs, count, h, add);
            for (int i = 0; i < count; ++i)
              ASSERT_TRUE(a[i] == b[i])
                  << dsp->name << " basis " << h << " sums " << n << (portableSums ? " portable" : " vector")
                  << " trial " << trial << " block " << i;
          }
}

}  // namespace
