// A card whose MP4 holds field pictures (both fields of each frame coded as
// pictures of their own, B frames among them) from the test stream writer,
// wrapped by the card generator: opened and played through the plug-in, in
// display and shuffled order, every frame equal to libavcodec's decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "FieldStreamWriter.h"
#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "VideoTestSupport.h"

namespace {

using namespace videotest;

struct FieldCase {
  const char* name;
  bool topFirst;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldPictureCards : public testing::TestWithParam<FieldCase> {
 protected:
  void SetUp() override {
    Host::FrameCache::Instance().Clear();
    Host::ErrorLog::Instance().Clear();
  }
};

TEST_P(FieldPictureCards, PlayFrameForFrameAsLibavDecodesThem) {
  cardgen::CardOptions options;
  options.format = "1080i50";
  // Exact blocks: any accurate inverse DCT decodes them alike, so the
  // pictures must be equal, not merely close.
  options.videoStream = sdtest::BidirectionalFieldStream(1920, 1080, GetParam().topFirst, false, 31);
  CardFolder cards(options);
  const auto& clip = cards.Manifest().clips.at(0);
  ASSERT_EQ(clip.frames, sdtest::kBidirectionalFrames);
  EXPECT_EQ(std::string(clip.pictureTypes.begin(), clip.pictureTypes.end()), "IBBPBP");
  const std::vector<Picture> reference = DecodeWithLibav(cards.NativePath(clip.mp4));
  ASSERT_EQ(int(reference.size()), clip.fileFrames);

  OpenClip inOrder = Open(cards.Path(clip.mp4));
  ASSERT_NE(inOrder.instance, nullptr);
  EXPECT_EQ(int64_t(inOrder.info.durationFrames), int64_t(clip.frames));
  std::vector<Picture> displayOrder;
  for (int f = 0; f < clip.frames; ++f) {
    displayOrder.push_back(FetchPicture(inOrder, f));
    EXPECT_TRUE(displayOrder.back() == reference[size_t(f)])
        << "frame " << f << ": " << Psnr(displayOrder.back(), reference[size_t(f)]) << " dB, largest difference "
        << MaxDifference(displayOrder.back(), reference[size_t(f)]);
  }
  Dispose(inOrder);

  std::vector<int> order(size_t(clip.frames));
  for (int f = 0; f < clip.frames; ++f) order[size_t(f)] = f;
  std::shuffle(order.begin(), order.end(), std::mt19937(9));
  OpenClip shuffled = Open(cards.Path(clip.mp4));
  ASSERT_NE(shuffled.instance, nullptr);
  for (int f : order) EXPECT_TRUE(FetchPicture(shuffled, f) == displayOrder[size_t(f)]) << "frame " << f;
  Dispose(shuffled);
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FieldOrders, FieldPictureCards,
                         testing::Values(FieldCase{"top_field_first", true}, FieldCase{"bottom_field_first", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
