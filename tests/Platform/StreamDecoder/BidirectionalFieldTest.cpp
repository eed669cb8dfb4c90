// B field pictures from the test stream writer, between field-coded anchor
// frames: forward, backward and two-sided prediction by field and 16x8
// vectors, in both fields of each B frame, at a small size and at 1920x1080.
// Every coded block is exact (see FieldStreamWriter.h), so our decode and
// libavcodec's must agree bit for bit at full size; reduced sizes are held
// to the box-filtered reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "ElementaryStream.h"
#include "FieldStreamWriter.h"
#include "FrameStore.h"
#include "Peers.h"

namespace {

struct StreamCase {
  const char* name;
  int width, height;
  bool topFirst;
  bool smooth;  // neighbouring blocks close in level: what a reduced picture can hold
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> BidirectionalStream(const StreamCase& c) {
  return sdtest::BidirectionalFieldStream(c.width, c.height, c.topFirst, c.smooth,
                                          uint32_t(c.width + (c.topFirst ? 1 : 2) + (c.smooth ? 10 : 20)));
}

constexpr size_t kFrames = sdtest::kBidirectionalFrames;

class BidirectionalFields : public testing::TestWithParam<StreamCase> {};

TEST_P(BidirectionalFields, MatchLibavBitForBitInAnyOrder) {
  const StreamCase& c = GetParam();
  const std::vector<uint8_t> stream = BidirectionalStream(c);
  const std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream);
  ASSERT_EQ(ref.size(), kFrames);
  int failures = -1;
  const std::vector<sdtest::Yuv> ours = sdtest::DecodeWithOurs(stream, false, 1, &failures);
  EXPECT_EQ(failures, 0);
  ASSERT_EQ(ours.size(), ref.size());
  for (size_t i = 0; i < ref.size(); ++i) {
    const sdtest::Comparison one = sdtest::Compare({ours[i]}, {ref[i]});
    EXPECT_EQ(one.maxDiff, 0) << "display frame " << i << ": " << one.averagePsnr << " dB";
  }
  for (unsigned seed : {3u, 4u}) {
    const std::vector<sdtest::Yuv> shuffled = sdtest::DecodeWithOurs(stream, true, seed);
    ASSERT_EQ(shuffled.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
      EXPECT_TRUE(shuffled[i].data == ours[i].data) << "seed " << seed << ", frame " << i;
  }
}

TEST_P(BidirectionalFields, ReducedSizesHoldTheScaledReference) {
  StreamCase c = GetParam();
  c.smooth = true;
  const std::vector<uint8_t> stream = BidirectionalStream(c);
  const std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream);
  const std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
  ASSERT_EQ(frames.size(), kFrames);
  ASSERT_EQ(ref.size(), kFrames);
  struct Shift {
    int h, v;
  };
  // Half, quarter width at half height, and each direction alone.
  for (const Shift shift : {Shift{1, 1}, Shift{2, 1}, Shift{1, 0}, Shift{0, 1}}) {
    mpeg2dec::FrameStore store(stream, frames, shift.h, shift.v);
    ASSERT_TRUE(store.Ok());
    double sum = 0, worst = 100;
    for (size_t i = 0; i < frames.size(); ++i) {
      const mpeg2dec::PictureBuffer* p = store.Get(int(i));
      ASSERT_NE(p, nullptr);
      const sdtest::Yuv& full = ref[size_t(frames[i].displayIndex)];
      const std::vector<uint8_t> box = sdtest::BoxPlane(full.data.data(), c.width, c.height, shift.h, shift.v, true);
      const double psnr = sdtest::PlanePsnr(p->planes.plane[0], p->planes.stride[0], box.data(), c.width >> shift.h,
                                            c.height >> shift.v);
      sum += psnr;
      worst = std::min(worst, psnr);
    }
    std::printf("  B fields, %s, shift %d,%d: luma %.2f dB (worst %.2f)\n", c.name, shift.h, shift.v,
                sum / double(frames.size()), worst);
    EXPECT_EQ(store.Failures(), 0);
    EXPECT_GE(sum / double(frames.size()), 40.0) << "shift " << shift.h << "," << shift.v;
    EXPECT_GE(worst, 36.0) << "shift " << shift.h << "," << shift.v;
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, BidirectionalFields,
                         testing::Values(StreamCase{"small_top_first", sdtest::kWidth, sdtest::kHeight, true, false},
                                         StreamCase{"small_bottom_first", sdtest::kWidth, sdtest::kHeight, false,
                                                    false},
                                         StreamCase{"hd_top_first", 1920, 1080, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
