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
#include "GuardedBuffer.h"
#include "ReducedIdct.h"
#include "ReducedMc.h"
#include "ReducedSums.h"
#include "Tables.h"

namespace {

using namespace StreamDecoder;
using sdtest::GuardedBuffer;

// A w x h output area at a stride: from its first sample to its last.
size_t Area(int w, int h, int stride) { return size_t(h - 1) * size_t(stride) + size_t(w); }

void FillRandom(std::mt19937& rng, GuardedBuffer<>& b) {
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(rng());
}

// Two outputs made from the same start, their contents equal and every
// guard byte untouched.
::testing::AssertionResult SameAndInside(const GuardedBuffer<>& a, const GuardedBuffer<>& b) {
  if (!a.GuardsIntact() || !b.GuardsIntact()) return ::testing::AssertionFailure() << "writes outside its area";
  if (!a.SameAs(b)) return ::testing::AssertionFailure() << "differs";
  return ::testing::AssertionSuccess();
}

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
                                   std::to_string(f->t[1]) + "," + std::to_string(f->t[2]) + " " + std::to_string(w) +
                                   "x" + std::to_string(h) + (average ? " averaged" : "");
          // The outputs at a stride of 16, each buffer ending with its last row.
          GuardedBuffer<> a(Area(w, h, 16)), b(Area(w, h, 16));
          FillRandom(rng, a);
          b.CopyFrom(a);
          // Across: h rows of w + 3.
          std::vector<uint8_t> across(size_t(h - 1) * stride + w + kReducedTaps - 1);
          Fill(rng, across);
          ReducedAcrossC(a.data(), 16, across.data(), stride, *f, w, h, average);
          dsp->reducedMc.across(b.data(), 16, across.data(), stride, *f, w, h, average);
          ASSERT_TRUE(SameAndInside(a, b)) << what << " across";
          // Down: h + 3 rows of w.
          std::vector<uint8_t> down(size_t(h + kReducedTaps - 2) * stride + w);
          Fill(rng, down);
          ReducedDownC(a.data(), 16, down.data(), stride, *f, w, h, average);
          dsp->reducedMc.down(b.data(), 16, down.data(), stride, *f, w, h, average);
          ASSERT_TRUE(SameAndInside(a, b)) << what << " down";
          if (w == 16) continue;
          // Both chroma planes: across into rows of 2w, down out of them.
          std::vector<uint8_t> cb(across.size()), cr(across.size());
          Fill(rng, cb);
          Fill(rng, cr);
          GuardedBuffer<> pa(Area(2 * w, h, 16)), pb(Area(2 * w, h, 16));
          FillRandom(rng, pa);
          pb.CopyFrom(pa);
          ReducedAcrossPairC(pa.data(), 16, cb.data(), cr.data(), stride, *f, w, h);
          dsp->reducedMc.acrossPair(pb.data(), 16, cb.data(), cr.data(), stride, *f, w, h);
          ASSERT_TRUE(SameAndInside(pa, pb)) << what << " pair across";
          std::vector<uint8_t> rows(size_t(h + kReducedTaps - 2) * stride + 2 * w);
          Fill(rng, rows);
          GuardedBuffer<> cbA(Area(w, h, 16)), crA(Area(w, h, 16)), cbB(Area(w, h, 16)), crB(Area(w, h, 16));
          FillRandom(rng, cbA);
          FillRandom(rng, crA);
          cbB.CopyFrom(cbA);
          crB.CopyFrom(crA);
          ReducedDownPairC(cbA.data(), crA.data(), 16, rows.data(), stride, *f, w, h, average);
          dsp->reducedMc.downPair(cbB.data(), crB.data(), 16, rows.data(), stride, *f, w, h, average);
          ASSERT_TRUE(SameAndInside(cbA, cbB)) << what << " pair down, Cb";
          ASSERT_TRUE(SameAndInside(crA, crB)) << what << " pair down, Cr";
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
            // n rows of each field, 2n frame rows at a stride of 32.
            GuardedBuffer<> a[2] = {GuardedBuffer<>(Area(w, 2 * n, 32)), GuardedBuffer<>(Area(w, 2 * n, 32))};
            GuardedBuffer<> b[2] = {GuardedBuffer<>(Area(w, 2 * n, 32)), GuardedBuffer<>(Area(w, 2 * n, 32))};
            for (int c = 0; c < 2; ++c) {
              FillRandom(rng, a[c]);
              b[c].CopyFrom(a[c]);
            }
            ReducedFieldsDownC(a[0].data(), 32, parts, stride, w, n);
            dsp->reducedMc.fieldsDown(b[0].data(), 32, parts, stride, w, n);
            ASSERT_TRUE(SameAndInside(a[0], b[0])) << what;
            if (w == 16) continue;
            ReducedFieldsDownPairC(a[0].data(), a[1].data(), 32, parts, stride, w, n);
            dsp->reducedMc.fieldsDownPair(b[0].data(), b[1].data(), 32, parts, stride, w, n);
            ASSERT_TRUE(SameAndInside(a[0], b[0])) << what << " pair, Cb";
            ASSERT_TRUE(SameAndInside(a[1], b[1])) << what << " pair, Cr";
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
  GuardedBuffer<> out(1);
  ReducedAcrossC(out.data(), 1, src, 4, half, 1, 1, false);
  EXPECT_EQ(out[0], 128);
  const uint8_t column[4] = {255, 0, 0, 0};
  ReducedDownC(out.data(), 1, column, 1, half, 1, 1, false);
  EXPECT_EQ(out[0], 0);  // -4 * 255 clipped
  out[0] = 11;
  ReducedDownC(out.data(), 1, src + 2, 4, half, 1, 1, true);
  EXPECT_EQ(out[0], (11 + 255 + 1) >> 1);
  EXPECT_TRUE(out.GuardsIntact());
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
        GuardedBuffer<> out(8);
        // Rows past the third are read with zero taps only.
        std::vector<uint8_t> win(11 * 4, 0);
        std::memcpy(win.data(), src, sizeof src);
        ReducedMc(out.data(), 8, win.data(), 11, fx, fy, 8, 1, false, *dsp);
        EXPECT_TRUE(out.GuardsIntact()) << dsp->name << " " << hx << hy;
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
            const size_t area = Area(w, h, 16);
            GuardedBuffer<> want(area), got(area), cb(area), cr(area);
            ReducedMc(want.data(), 16, padded.data() + size_t(ky - 1 + kPad) * kPw + kx - 1 + kPad, kPw, fx, fy, w, h,
                      false, portable);
            PredictReduced(got.data(), 16, ref, ax, ay, w, h, false, *dsp);
            if (w < 16) PredictReducedPair(cb.data(), cr.data(), 16, 16, ref, ref, ax, ay, w, h, false, *dsp);
            ASSERT_TRUE(want.GuardsIntact() && got.GuardsIntact() && cb.GuardsIntact() && cr.GuardsIntact())
                << dsp->name << " at " << kx << "," << ky << " " << w << "x" << h << " writes outside";
            for (int r = 0; r < h; ++r) {
              ASSERT_EQ(0, std::memcmp(want.data() + 16 * r, got.data() + 16 * r, size_t(w)))
                  << dsp->name << " at " << kx << "," << ky << " " << w << "x" << h << " row " << r;
              if (w == 16) continue;
              ASSERT_EQ(0, std::memcmp(want.data() + 16 * r, cb.data() + 16 * r, size_t(w)))
                  << dsp->name << " Cb row " << r;
              ASSERT_EQ(0, std::memcmp(want.data() + 16 * r, cr.data() + 16 * r, size_t(w)))
                  << dsp->name << " Cr row " << r;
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
              const size_t area = Area(w, h, 16);
              GuardedBuffer<> want[2] = {GuardedBuffer<>(area), GuardedBuffer<>(area)};
              GuardedBuffer<> pair[2] = {GuardedBuffer<>(area), GuardedBuffer<>(area)};
              GuardedBuffer<> got(area);
              // Field p from field q = (p + d) & 1, d whole frame lines.
              for (int p = 0; p < 2; ++p)
                for (int k = 0; k < ((vy & 1) ? 2 : 1); ++k) {
                  const int d = (vy >> 1) + k, q = (p + d) & 1, off = (p + d - q) / 2;
                  for (int plane = 0; plane < 2; ++plane) {
                    const ReducedPlane& fr = plane ? ref2 : ref;
                    const ReducedPlane field{fr.base + q * kW, 2 * kW, kW, kH / 2};
                    PredictReduced(want[plane].data() + 16 * p, 32, field, ax,
                                   McAxis{vs, ((line / 2) << vs) * 2 + 2 * off}, w, h / 2, k == 1, portable);
                  }
                }
              PredictReducedByFields(got.data(), 16, ref, ax, vs, line, vy, w, h, *dsp);
              if (w < 16)
                PredictReducedPairByFields(pair[0].data(), pair[1].data(), 16, 16, ref, ref2, ax, vs, line, vy, w, h,
                                           *dsp);
              ASSERT_TRUE(want[0].GuardsIntact() && want[1].GuardsIntact() && got.GuardsIntact() &&
                          pair[0].GuardsIntact() && pair[1].GuardsIntact())
                  << dsp->name << " shifts " << hs << "," << vs << " " << w << "x" << h << " writes outside";
              for (int r = 0; r < h; ++r) {
                const std::string what = std::string(dsp->name) + " shifts " + std::to_string(hs) + "," +
                                         std::to_string(vs) + " " + std::to_string(w) + "x" + std::to_string(h) +
                                         " line " + std::to_string(line) + " vx " + std::to_string(ax.halfSamples) +
                                         " vy " + std::to_string(vy) + " row " + std::to_string(r);
                ASSERT_EQ(0, std::memcmp(want[0].data() + 16 * r, got.data() + 16 * r, size_t(w))) << what;
                if (w == 16) continue;
                ASSERT_EQ(0, std::memcmp(want[0].data() + 16 * r, pair[0].data() + 16 * r, size_t(w)))
                    << what << " Cb";
                ASSERT_EQ(0, std::memcmp(want[1].data() + 16 * r, pair[1].data() + 16 * r, size_t(w)))
                    << what << " Cr";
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
          GuardedBuffer<int16_t> block(64), copy(64);
          RandomBlock(rng, trial % 5, block.data());
          copy.CopyFrom(block);
          const bool add = trial & 1;
          const size_t area = Area(ReducedBasisSize(h), ReducedBasisSize(v), 8);
          GuardedBuffer<> a(area), b(area);
          FillRandom(rng, a);
          b.CopyFrom(a);
          ReducedIdctC(copy.data(), h, v, a.data(), 8, add);
          dsp->reducedIdct.block(block.data(), h, v, b.data(), 8, add);
          ASSERT_TRUE(SameAndInside(a, b)) << dsp->name << " bases " << h << "," << v << " trial " << trial;
          ASSERT_TRUE(block.GuardsIntact() && copy.GuardsIntact()) << dsp->name << " writes outside the block";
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
        std::vector<GuardedBuffer<int16_t>> want, got;
        std::vector<GuardedBuffer<>> a, b;
        ReducedIdctBlock wantJobs[8], gotJobs[8];
        for (int i = 0; i < count; ++i) {
          want.emplace_back(64);
          got.emplace_back(64);
          const bool dcOnly = RandomMacroblockBlock(rng, want[i].data());
          got[i].CopyFrom(want[i]);
          const ReducedBasis v = kVertical[rng() % 5];
          const size_t area = Area(ReducedBasisSize(h), ReducedBasisSize(v), 8);
          a.emplace_back(area);
          b.emplace_back(area);
          FillRandom(rng, a[i]);
          b[i].CopyFrom(a[i]);
          wantJobs[i] = ReducedIdctBlock{want[i].data(), a[i].data(), 8, v, dcOnly};
          gotJobs[i] = ReducedIdctBlock{got[i].data(), b[i].data(), 8, v, dcOnly};
        }
        for (int i = 0; i < count; ++i) DspVariant(kDspPortable)->reducedIdct.macroblock(&wantJobs[i], 1, h, add);
        dsp->reducedIdct.macroblock(gotJobs, count, h, add);
        for (int i = 0; i < count; ++i) {
          ASSERT_TRUE(SameAndInside(a[i], b[i]))
              << dsp->name << " basis " << h << " trial " << trial << " block " << i;
          ASSERT_TRUE(got[i].GuardsIntact()) << dsp->name << " writes outside block " << i;
          for (int j = 0; j < 64; ++j) ASSERT_EQ(got[i][size_t(j)], 0) << dsp->name;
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
        GuardedBuffer<int16_t> block(64), copy(64);
        if (dcOnly) {
          std::fill(block.data(), block.data() + 64, int16_t(0));
          block[0] = int16_t(int(rng() % 4096) - 2048);
        } else {
          RandomBlock(rng, trial % 3, block.data());
        }
        copy.CopyFrom(block);
        const size_t area = Area(ReducedBasisSize(h), ReducedBasisSize(v), 8);
        GuardedBuffer<> a(area), b(area);
        FillRandom(rng, a);
        b.CopyFrom(a);
        ReducedIdct(copy.data(), h, v, a.data(), 8, add);
        const ReducedIdctBlock job{block.data(), b.data(), 8, v, dcOnly};
        DspVariant(kDspPortable)->reducedIdct.macroblock(&job, 1, h, add);
        for (size_t i = 0; i < area; ++i)
          ASSERT_LE(std::abs(a[i] - b[i]), 1) << "bases " << h << "," << v << " trial " << trial << " sample " << i;
        ASSERT_TRUE(a.GuardsIntact() && b.GuardsIntact() && block.GuardsIntact() && copy.GuardsIntact())
            << "bases " << h << "," << v << " trial " << trial << " writes outside";
        for (int i = 0; i < 64; ++i) ASSERT_EQ(block[size_t(i)], 0);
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
            // over-write shows in its guard bytes, an over-read under the
            // address sanitizer.
            std::vector<GuardedBuffer<>> a, b;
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
              const size_t area = Area(ReducedBasisSize(h), ReducedBasisSize(ReducedBasis(v)), 8);
              a.emplace_back(area);
              b.emplace_back(area);
              FillRandom(rng, a[i]);
              b[i].CopyFrom(a[i]);
              wantJobs[i] = ReducedIdctBlock{want[i], a[i].data(), 8, v, dcOnly};
              gotJobs[i] = ReducedSumsBlock{sums[i], b[i].data(), 8, v, want[i][0], dcOnly};
            }
            for (int i = 0; i < count; ++i) ReducedIdctBlocksC(&wantJobs[i], 1, h, add);
            dsp->reducedSums.macroblock(gotJobs, count, h, add);
            for (int i = 0; i < count; ++i)
              ASSERT_TRUE(SameAndInside(a[i], b[i]))
                  << dsp->name << " basis " << h << " sums " << n << (portableSums ? " portable" : " vector")
                  << " trial " << trial << " block " << i;
          }
}

}  // namespace
