// Field pictures (both fields of a frame in one coded frame) from a small
// stream writer of our own: intra fields with chosen coefficients, then
// predicted fields whose macroblocks take field, 16x8 and dual-prime
// vectors, the second field of a frame predicting from the first. libavcodec
// decodes the same stream as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "ElementaryStream.h"
#include "FieldStreamWriter.h"
#include "FrameStore.h"
#include "Peers.h"

namespace {

using sdtest::BitWriter;
using sdtest::FieldWriter;
using sdtest::kHeight;
using sdtest::kWidth;

// Three frames: an I/P frame (its P field predicting from its I field),
// then two P/P frames.
std::vector<uint8_t> FieldStream(bool topFirst, bool smooth = false) {
  std::mt19937 rng(topFirst ? 7 : 8);
  BitWriter w;
  FieldWriter f{w, rng};
  f.smooth = smooth;
  f.Sequence();
  const int first = topFirst ? 1 : 2, second = 3 - first;
  f.IntraField(first, 0);
  f.PredictedField(second, 0, true);
  for (int t = 1; t <= 2; ++t) {
    f.PredictedField(first, t, false);
    f.PredictedField(second, t, false);
  }
  w.StartCode(0xB7);
  return w.Finish();
}

TEST(FieldPictures, MatchLibavDecode) {
  for (bool topFirst : {true, false}) {
    std::vector<uint8_t> stream = FieldStream(topFirst);
    std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream);
    int failures = -1;
    std::vector<sdtest::Yuv> ours = sdtest::DecodeWithOurs(stream, false, 1, &failures);
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(ref.size(), 3u);
    ASSERT_EQ(ours.size(), ref.size());
    const sdtest::Comparison c = sdtest::Compare(ours, ref);
    std::printf("  field pictures, %s field first: %.2f dB (worst %.2f, max diff %d)\n", topFirst ? "top" : "bottom",
                c.averagePsnr, c.worstPsnr, c.maxDiff);
    EXPECT_GE(c.averagePsnr, 60.0);
    EXPECT_GE(c.worstPsnr, 55.0);
    EXPECT_LE(c.maxDiff, 4);
    // Any order gives the same pictures.
    EXPECT_EQ(sdtest::DecodeWithOurs(stream, true, 3).size(), ours.size());
    EXPECT_GE(sdtest::Compare(sdtest::DecodeWithOurs(stream, true, 3), ours).worstPsnr, 100.0);
  }
}

}  // namespace

namespace {

// Reduced sizes against libavcodec's decode box-filtered (within each field
// at half height), on pictures smooth enough for a reduced picture to hold.
TEST(FieldPictures, ReducedSizes) {
  std::vector<uint8_t> stream = FieldStream(true, true);
  std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream);
  std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
  ASSERT_EQ(frames.size(), ref.size());
  for (int hs = 0; hs <= 2; ++hs)
    for (int vs = 0; vs <= 1; ++vs) {
      if (!hs && !vs) continue;
      mpeg2dec::FrameStore store(stream, frames, hs, vs);
      ASSERT_TRUE(store.Ok());
      double sum = 0, worst = 100;
      for (size_t i = 0; i < frames.size(); ++i) {
        const mpeg2dec::PictureBuffer* p = store.Get(int(i));
        const sdtest::Yuv& full = ref[size_t(frames[i].displayIndex)];
        std::vector<uint8_t> box = sdtest::BoxPlane(full.data.data(), kWidth, kHeight, hs, vs, true);
        const double psnr = sdtest::PlanePsnr(p->planes.plane[0], p->planes.stride[0], box.data(), kWidth >> hs,
                                              kHeight >> vs);
        sum += psnr;
        worst = std::min(worst, psnr);
      }
      std::printf("  field pictures at shift %d,%d: luma %.2f dB (worst %.2f)\n", hs, vs, sum / 3, worst);
      EXPECT_EQ(store.Failures(), 0);
      EXPECT_GE(sum / 3, 40.0);
      EXPECT_GE(worst, 36.0);
    }
}

}  // namespace
