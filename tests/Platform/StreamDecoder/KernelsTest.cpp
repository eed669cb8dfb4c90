// Every kernel variant this processor runs gives the portable kernel's result
// bit for bit, on random input of the shapes decoding produces, and writes
// nothing outside its outputs (each output buffer has guard bytes around it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Dsp.h"
#include "GuardedBuffer.h"
#include "tessel/CpuFeatures.h"

namespace {

using namespace StreamDecoder;
using sdtest::GuardedBuffer;

void FillRandom(std::mt19937& rng, GuardedBuffer<>& b) {
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(rng());
}

constexpr int kBlockKinds = 8;

// Sparse low-frequency blocks, blocks confined to the left or top half (the
// shapes the vector transforms take short cuts for), dense ones, and
// saturated extremes.
void RandomBlock(std::mt19937& rng, int kind, int16_t* b) {
  std::memset(b, 0, 64 * sizeof(int16_t));
  switch (kind) {
    case 0:  // a few low coefficients
      for (int k = 0; k < 4; ++k) b[(rng() % 3) * 8 + rng() % 3] = int16_t(int(rng() % 512) - 256);
      break;
    case 7:  // a DC term and the mismatch bit, as flat blocks end up
      b[0] = int16_t(int(rng() % 4096) - 2048);
      b[63] = 1;
      break;
    case 4:  // top four rows, any column
    case 5:  // left four columns, any row
    case 6:  // top-left quarter
      for (int k = 0; k < 10; ++k) {
        const int r = int(rng() % (kind == 5 ? 8 : 4)), c = int(rng() % (kind == 4 ? 8 : 4));
        b[r * 8 + c] = int16_t(int(rng() % 2048) - 1024);
      }
      break;
    case 1:  // dense, moderate
      for (int i = 0; i < 64; ++i) b[i] = int16_t(int(rng() % 129) - 64);
      break;
    case 2:  // full range
      for (int i = 0; i < 64; ++i) b[i] = int16_t(int(rng() % 4096) - 2048);
      break;
    default:  // extremes with alternating signs
      for (int i = 0; i < 64; ++i) b[i] = int16_t(((i + (i >> 3)) & 1) ? 2047 : -2048);
      break;
  }
}

TEST(StreamDecoderKernels, EveryVariantThisProcessorRunsIsOffered) {
  EXPECT_NE(DspVariant(kDspSse2), nullptr);
  const tessel::CpuFeatureTable& cpu = tessel::GetCpuFeatures();
  EXPECT_EQ(DspVariant(kDspAvx2) != nullptr, cpu.avx2);
  EXPECT_EQ(DspVariant(kDspAvx512) != nullptr, cpu.avx512vnni);
  EXPECT_EQ(&SelectDsp(kDspBest),
            DspVariant(cpu.avx512vnni ? kDspAvx512 : cpu.avx2 ? kDspAvx2 : kDspSse2));
  EXPECT_EQ(&SelectDsp(kDspAvx2), DspVariant(cpu.avx2 ? kDspAvx2 : kDspSse2));
  EXPECT_EQ(&SelectDsp(kDspPortable), DspVariant(kDspPortable));
}

TEST(StreamDecoderKernels, VariantsMatchPortableBitForBit) {
  const Dsp* ref = DspVariant(kDspPortable);
  ASSERT_NE(ref, nullptr);
  int tested = 0;
  for (int level = kDspPortable + 1; level <= kDspBest; ++level) {
    const Dsp* v = DspVariant(level);
    if (!v) continue;
    ++tested;
    std::mt19937 rng(1234 + level);
    for (int iter = 0; iter < 28000; ++iter) {
      const int kind = (iter >> 1) % kBlockKinds;
      GuardedBuffer<int16_t> a(64), b(64);
      RandomBlock(rng, kind, a.data());
      b.CopyFrom(a);
      GuardedBuffer<> pa(8 * 12), pb(8 * 12);
      FillRandom(rng, pa);
      pb.CopyFrom(pa);
      if (iter & 1) {
        ref->idct.add(a.data(), pa.data(), 12);
        v->idct.add(b.data(), pb.data(), 12);
      } else {
        ref->idct.put(a.data(), pa.data(), 12);
        v->idct.put(b.data(), pb.data(), 12);
      }
      ASSERT_TRUE(pa.SameAs(pb)) << v->name << " iteration " << iter;
      ASSERT_TRUE(pb.GuardsIntact() && b.GuardsIntact()) << v->name << " iteration " << iter << " writes outside";
      ASSERT_TRUE(std::all_of(b.data(), b.data() + 64, [](int16_t x) { return x == 0; }))
          << v->name << " leaves the block cleared";
    }
  }
  EXPECT_GE(tested, 1);
}

TEST(StreamDecoderKernels, FlatBlockVariantsMatchPortableBitForBit) {
  const Dsp* ref = DspVariant(kDspPortable);
  for (int level = kDspPortable + 1; level <= kDspBest; ++level) {
    const Dsp* v = DspVariant(level);
    if (!v) continue;
    std::mt19937 rng(7 + level);
    for (int iter = 0; iter < 20000; ++iter) {
      GuardedBuffer<int16_t> a(64), b(64);
      std::fill(a.data(), a.data() + 64, int16_t(0));
      // Every DC value a dequantised intra or non-intra block can carry.
      a[0] = int16_t(int(rng() % 4096) - 2048);
      b.CopyFrom(a);
      const int dc = a[0];
      GuardedBuffer<> pa(8 * 12), pb(8 * 12);
      for (size_t i = 0; i < pa.size(); ++i) pa[i] = uint8_t(rng() % 4 == 0 ? (rng() & 1) * 255 : rng());
      pb.CopyFrom(pa);
      const bool add = iter & 1;
      (add ? ref->idct.addDc : ref->idct.putDc)(a.data(), pa.data(), 12);
      (add ? v->idct.addDc : v->idct.putDc)(b.data(), pb.data(), 12);
      ASSERT_TRUE(pa.SameAs(pb)) << v->name << (add ? " add" : " put") << " dc " << dc;
      ASSERT_TRUE(pb.GuardsIntact() && b.GuardsIntact()) << v->name << " dc " << dc << " writes outside";
      ASSERT_EQ(b[0], 0) << v->name << " leaves the block cleared";
    }
  }
}

TEST(StreamDecoderKernels, PredictionVariantsMatchPortableBitForBit) {
  const Dsp* ref = DspVariant(kDspPortable);
  std::mt19937 rng(99);
  std::vector<uint8_t> src(40 * 40);
  for (int level = kDspPortable + 1; level <= kDspBest; ++level) {
    const Dsp* v = DspVariant(level);
    if (!v) continue;
    for (int iter = 0; iter < 2000; ++iter) {
      for (auto& s : src) s = uint8_t(rng());
      for (int avg = 0; avg < 2; ++avg)
        for (int w = 0; w < 2; ++w)
          for (int k = 0; k < 4; ++k) {
            const int h = 1 + int(rng() % 16);
            // h rows of the block's width at a stride of 20.
            const size_t area = size_t(h - 1) * 20 + (w ? 8 : 16);
            GuardedBuffer<> a(area), b(area);
            FillRandom(rng, a);
            b.CopyFrom(a);
            const uint8_t* s = src.data() + 40 * int(rng() % 8) + int(rng() % 8);
            ref->mc.block[avg][w][k](a.data(), 20, s, 40, h);
            v->mc.block[avg][w][k](b.data(), 20, s, 40, h);
            ASSERT_TRUE(a.SameAs(b)) << v->name << " avg " << avg << " width " << (w ? 8 : 16) << " k " << k;
            ASSERT_TRUE(a.GuardsIntact() && b.GuardsIntact())
                << v->name << " avg " << avg << " width " << (w ? 8 : 16) << " k " << k << " h " << h;
          }
    }
  }
}

TEST(StreamDecoderKernels, ChromaPairVariantsMatchPortableBitForBit) {
  const Dsp* ref = DspVariant(kDspPortable);
  std::mt19937 rng(21);
  std::vector<uint8_t> cb(40 * 40), cr(40 * 40);
  for (int level = kDspPortable + 1; level <= kDspBest; ++level) {
    const Dsp* v = DspVariant(level);
    if (!v) continue;
    for (int iter = 0; iter < 2000; ++iter) {
      for (auto& s : cb) s = uint8_t(rng());
      for (auto& s : cr) s = uint8_t(rng());
      for (int avg = 0; avg < 2; ++avg)
        for (int k = 0; k < 4; ++k) {
          const int h = 1 + int(rng() % 16);
          // Both destinations in one buffer, as the planes of one picture
          // may lie: Cr's rows start 12 * 20 bytes after Cb's, and the
          // buffer ends with Cr's last row.
          const size_t area = 12 * 20 + size_t(h - 1) * 12 + 8;
          GuardedBuffer<> a(area), b(area);
          FillRandom(rng, a);
          b.CopyFrom(a);
          const int offset = 40 * int(rng() % 8) + int(rng() % 8);
          ref->mc.pair[avg][k](a.data(), a.data() + 12 * 20, 12, cb.data() + offset, cr.data() + offset, 40, h);
          v->mc.pair[avg][k](b.data(), b.data() + 12 * 20, 12, cb.data() + offset, cr.data() + offset, 40, h);
          ASSERT_TRUE(a.SameAs(b)) << v->name << " avg " << avg << " k " << k << " h " << h;
          ASSERT_TRUE(a.GuardsIntact() && b.GuardsIntact()) << v->name << " avg " << avg << " k " << k << " h " << h;
        }
    }
  }
}

// The portable pair is the single-plane kernel applied to each plane.
TEST(StreamDecoderKernels, ChromaPairIsTwoSinglePlanePredictions) {
  const Dsp* ref = DspVariant(kDspPortable);
  std::mt19937 rng(22);
  std::vector<uint8_t> cb(24 * 24), cr(24 * 24);
  for (auto& s : cb) s = uint8_t(rng());
  for (auto& s : cr) s = uint8_t(rng());
  for (int avg = 0; avg < 2; ++avg)
    for (int k = 0; k < 4; ++k) {
      GuardedBuffer<> pairCb(8 * 8), pairCr(8 * 8), oneCb(8 * 8), oneCr(8 * 8);
      FillRandom(rng, pairCb);
      FillRandom(rng, pairCr);
      oneCb.CopyFrom(pairCb);
      oneCr.CopyFrom(pairCr);
      ref->mc.pair[avg][k](pairCb.data(), pairCr.data(), 8, cb.data() + 3, cr.data() + 3, 24, 8);
      ref->mc.block[avg][1][k](oneCb.data(), 8, cb.data() + 3, 24, 8);
      ref->mc.block[avg][1][k](oneCr.data(), 8, cr.data() + 3, 24, 8);
      EXPECT_TRUE(pairCb.SameAs(oneCb) && pairCr.SameAs(oneCr)) << "avg " << avg << " k " << k;
      EXPECT_TRUE(pairCb.GuardsIntact() && pairCr.GuardsIntact() && oneCb.GuardsIntact() && oneCr.GuardsIntact())
          << "avg " << avg << " k " << k;
    }
}

}  // namespace
