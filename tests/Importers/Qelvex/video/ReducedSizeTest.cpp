// Frames at half and quarter width and half height through selector 47:
// decoded at that size with references cached at that size, against
// libavcodec's full-size decode taken down with a box filter (within each
// field for interlaced material at half height).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "VideoTestSupport.h"

namespace {

using namespace videotest;

constexpr double kMinAverageLumaPsnr = 40;
constexpr double kMinFrameLumaPsnr = 36;

std::vector<uint8_t> BoxLuma(const Picture& full, int hShift, int vShift, bool fields) {
  const int outWidth = full.width >> hShift, outHeight = full.height >> vShift;
  const int boxWidth = 1 << hShift, boxHeight = 1 << vShift;
  std::vector<uint8_t> out(size_t(outWidth) * size_t(outHeight));
  for (int y = 0; y < outHeight; ++y)
    for (int x = 0; x < outWidth; ++x) {
      int sum = 0;
      for (int j = 0; j < boxHeight; ++j) {
        // Line y of a half-height interlaced picture belongs to field y & 1.
        const int sourceY = fields && vShift ? 4 * (y >> 1) + (y & 1) + 2 * j : y * boxHeight + j;
        for (int i = 0; i < boxWidth; ++i)
          sum += full.plane[0][size_t(sourceY) * size_t(full.width) + size_t(x * boxWidth + i)];
      }
      const int n = boxWidth * boxHeight;
      out[size_t(y) * size_t(outWidth) + size_t(x)] = uint8_t((sum + n / 2) / n);
    }
  return out;
}

double LumaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double squared = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    squared += d * d;
  }
  return squared == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / squared);
}

using ReducedSizes = FormatFamilyTest;

TEST_P(ReducedSizes, EveryReducedFormatMatchesTheScaledReferenceInAnyOrder) {
  CardFolder cards(GetParam().Options());
  const auto& clipInfo = cards.Manifest().clips.at(0);
  const bool interlaced = cards.Manifest().interlaced;
  const std::vector<Picture> reference = DecodeWithLibav(cards.NativePath(clipInfo.mp4));
  ASSERT_EQ(int(reference.size()), clipInfo.fileFrames);

  struct Shift {
    int h, v;
  };
  for (const Shift shift : {Shift{1, 1}, Shift{2, 1}, Shift{1, 0}, Shift{2, 0}, Shift{0, 1}}) {
    SCOPED_TRACE("shift " + std::to_string(shift.h) + "," + std::to_string(shift.v));
    OpenClip inOrder = Open(cards.Path(clipInfo.mp4));
    ASSERT_NE(inOrder.instance, nullptr);
    const uint32_t width = uint32_t(inOrder.info.width) >> shift.h;
    const uint32_t height = uint32_t(inOrder.info.height) >> shift.v;
    const std::vector<FrameFormat> formats{{width, height, inOrder.info.pixelFormat}};
    auto fetch = [&](const OpenClip& clip, int frame) {
      FpixHandle buffer = nullptr;
      EXPECT_EQ(RequestFrame(clip, frame, formats, &buffer), resultSuccess);
      const Picture picture = CopyPicture(buffer);
      Fpix().Dispose(buffer);
      return picture;
    };

    Host::FrameCache::Instance().ClearAdditions();
    std::vector<Picture> displayOrder;
    double psnrSum = 0;
    for (int f = 0; f < clipInfo.frames; ++f) {
      displayOrder.push_back(fetch(inOrder, f));
      ASSERT_EQ(displayOrder.back().width, int(width));
      ASSERT_EQ(displayOrder.back().height, int(height));
      const double psnr =
          LumaPsnr(displayOrder.back().plane[0], BoxLuma(reference[size_t(f)], shift.h, shift.v, interlaced));
      EXPECT_GE(psnr, kMinFrameLumaPsnr) << "frame " << f;
      psnrSum += psnr;
    }
    EXPECT_GE(psnrSum / clipInfo.frames, kMinAverageLumaPsnr);
    // References were decoded and cached at the reduced size, never at full.
    for (const auto& added : Host::FrameCache::Instance().Additions()) {
      EXPECT_EQ(added.key.width, width);
      EXPECT_EQ(added.key.height, height);
    }
    Dispose(inOrder);

    std::vector<int> order(size_t(clipInfo.frames));
    for (int f = 0; f < clipInfo.frames; ++f) order[size_t(f)] = f;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    OpenClip shuffled = Open(cards.Path(clipInfo.mp4));
    ASSERT_NE(shuffled.instance, nullptr);
    for (int f : order) EXPECT_TRUE(fetch(shuffled, f) == displayOrder[size_t(f)]) << "frame " << f;
    Dispose(shuffled);
  }
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FormatFamilies, ReducedSizes,
                         testing::Values(FormatCase{"1080i59.94", cardgen::GopMode::Closed, 15},
                                         // A quarter of 1440 is not a whole number of macroblocks.
                                         FormatCase{"1440i50", cardgen::GopMode::Open, 15},
                                         FormatCase{"720p59.94", cardgen::GopMode::Open, 24}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           std::string name = info.param.format;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
