// Frames through selector 47 against libavcodec's decode of the same MP4.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "Host/PixelBuffer.h"
#include "Rasterkit/Rasterkit.h"
#include "VideoTestSupport.h"

namespace {

using namespace videotest;

constexpr double kMinAveragePsnr = 60;
constexpr double kMinFramePsnr = 55;
constexpr int kMaxSampleDifference = 4;

using FrameDelivery = FormatFamilyTest;

TEST_P(FrameDelivery, DisplayAndShuffledOrdersMatchTheReferenceDecoder) {
  CardFolder cards(GetParam().Options());
  const auto& clipInfo = cards.Manifest().clips.at(0);
  const std::vector<Picture> reference = DecodeWithLibav(cards.NativePath(clipInfo.mp4));
  ASSERT_EQ(int(reference.size()), clipInfo.fileFrames);

  OpenClip inOrder = Open(cards.Path(clipInfo.mp4));
  ASSERT_NE(inOrder.instance, nullptr);
  EXPECT_EQ(int(inOrder.info.width), cards.Manifest().width);
  EXPECT_EQ(int(inOrder.info.height), cards.Manifest().height);
  EXPECT_EQ(uint32_t(inOrder.info.pixelFormat), cards.Manifest().interlaced ? 0x37697679u : 0x37317679u);
  std::vector<Picture> displayOrder;
  double psnrSum = 0;
  for (int f = 0; f < clipInfo.frames; ++f) {
    displayOrder.push_back(FetchPicture(inOrder, f));
    const double psnr = Psnr(displayOrder.back(), reference[size_t(f)]);
    EXPECT_GE(psnr, kMinFramePsnr) << "frame " << f;
    EXPECT_LE(MaxDifference(displayOrder.back(), reference[size_t(f)]), kMaxSampleDifference) << "frame " << f;
    psnrSum += psnr;
  }
  EXPECT_GE(psnrSum / clipInfo.frames, kMinAveragePsnr);
  Dispose(inOrder);

  // A second instance (its own cache entries) in a shuffled order gives the
  // same bytes: every picture decodes the same given its references.
  std::vector<int> order(size_t(clipInfo.frames));
  for (int f = 0; f < clipInfo.frames; ++f) order[size_t(f)] = f;
  std::mt19937 random(7);
  std::shuffle(order.begin(), order.end(), random);
  OpenClip shuffled = Open(cards.Path(clipInfo.mp4));
  ASSERT_NE(shuffled.instance, nullptr);
  for (int f : order) EXPECT_TRUE(FetchPicture(shuffled, f) == displayOrder[size_t(f)]) << "frame " << f;
  Dispose(shuffled);
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

std::string GopName(cardgen::GopMode gop) {
  switch (gop) {
    case cardgen::GopMode::Closed: return "_closed";
    case cardgen::GopMode::Open: return "_open";
    case cardgen::GopMode::OpenLeading: return "_open_leading";
    case cardgen::GopMode::ClosedLeading: return "_closed_leading";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(FormatFamilies, FrameDelivery,
                         testing::Values(FormatCase{"1080i59.94", cardgen::GopMode::Closed, 18},
                                         FormatCase{"1440i50", cardgen::GopMode::Open, 18},
                                         FormatCase{"1080p25", cardgen::GopMode::Closed, 18},
                                         FormatCase{"1440p23.98", cardgen::GopMode::Open, 18},
                                         FormatCase{"720p59.94", cardgen::GopMode::Open, 30},
                                         // Files that begin with B pictures predicted from the I after them.
                                         FormatCase{"1080i50", cardgen::GopMode::OpenLeading, 18},
                                         FormatCase{"720p50", cardgen::GopMode::ClosedLeading, 30}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           std::string name = info.param.format;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name + GopName(info.param.gop);
                         });

class FrameRequests : public testing::Test {
 protected:
  void SetUp() override {
    Host::FrameCache::Instance().Clear();
    Host::ErrorLog::Instance().Clear();
  }
};

TEST_F(FrameRequests, ATakeDeliversItsFilesOneAfterAnother) {
  cardgen::CardOptions options;
  options.format = "720p59.94";
  options.gop = cardgen::GopMode::Open;
  options.clips = 2;
  options.frames = 15;
  options.take = true;
  CardFolder cards(options);
  const auto& manifest = cards.Manifest();
  ASSERT_EQ(manifest.takes.size(), 1u);
  std::vector<Picture> reference;
  for (const auto& clip : manifest.clips) {
    auto pictures = DecodeWithLibav(cards.NativePath(clip.mp4));
    ASSERT_EQ(int(pictures.size()), clip.fileFrames);
    reference.insert(reference.end(), pictures.begin() + clip.frameOffset,
                     pictures.begin() + clip.frameOffset + clip.frames);
  }
  ASSERT_EQ(int(reference.size()), manifest.takes[0].totalFrames);

  // Opening the take's first file gives the whole take.
  OpenClip take = Open(cards.Path(manifest.clips[0].mp4));
  ASSERT_NE(take.instance, nullptr);
  EXPECT_EQ(int64_t(take.info.durationFrames), int64_t(reference.size()));
  // Backwards, so that each file's frames come from the far end first.
  for (int f = int(reference.size()) - 1; f >= 0; --f)
    EXPECT_GE(Psnr(FetchPicture(take, f), reference[size_t(f)]), kMinFramePsnr) << "take frame " << f;
  Dispose(take);
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

TEST_F(FrameRequests, ATakeOverTwoCardsWithClipsInsideTheirFilesLinesUp) {
  // Each file holds pictures before its clip's first frame, and each begins
  // with B pictures that predict from the I after them.
  cardgen::CardOptions options;
  options.format = "1440i59.94";
  options.gop = cardgen::GopMode::OpenLeading;
  options.clips = 3;
  options.frames = 10;
  options.frameOffset = 4;
  options.take = true;
  options.spanCards = 2;
  CardFolder cards(options);
  const auto& manifest = cards.Manifest();
  ASSERT_EQ(manifest.cards.size(), 2u);  // a playlist on each
  ASSERT_NE(manifest.clips.front().card, manifest.clips.back().card);
  std::vector<Picture> reference;
  for (const auto& clip : manifest.clips) {
    ASSERT_EQ(clip.frameOffset, 4);
    auto pictures = DecodeWithLibav(cards.NativePath(clip.mp4));
    ASSERT_EQ(int(pictures.size()), clip.fileFrames);
    reference.insert(reference.end(), pictures.begin() + clip.frameOffset,
                     pictures.begin() + clip.frameOffset + clip.frames);
  }
  OpenClip take = Open(cards.Path(manifest.clips[0].mp4));
  ASSERT_NE(take.instance, nullptr);
  ASSERT_EQ(int64_t(take.info.durationFrames), int64_t(reference.size()));
  std::vector<int> order(reference.size());
  for (size_t f = 0; f < order.size(); ++f) order[f] = int(f);
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (int f : order) {
    const Picture picture = FetchPicture(take, f);
    EXPECT_GE(Psnr(picture, reference[size_t(f)]), kMinFramePsnr) << "take frame " << f;
    EXPECT_LE(MaxDifference(picture, reference[size_t(f)]), kMaxSampleDifference) << "take frame " << f;
  }
  Dispose(take);
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

TEST_F(FrameRequests, TimesPastTheEndAndInsideAFrameNameTheRightFrame) {
  cardgen::CardOptions options;
  options.format = "720p59.94";
  options.clips = 2;
  options.frames = 12;
  options.take = true;
  CardFolder cards(options);
  OpenClip take = Open(cards.Path(cards.Manifest().clips[0].mp4));
  ASSERT_NE(take.instance, nullptr);
  const int last = int(take.info.durationFrames) - 1;
  const Picture lastFrame = FetchPicture(take, last);
  const Picture frame5 = FetchPicture(take, 5);
  ASSERT_FALSE(lastFrame == frame5);

  struct Case {
    const char* what;
    int64_t frame, tickOffset;
    const Picture& expected;
  };
  const Case cases[] = {
      {"just past the end", last + 1, 0, lastFrame},
      {"far past the end", last + 1000, 0, lastFrame},
      {"last tick of frame 5", 5, take.info.frameDuration - 1, frame5},
  };
  const std::vector<FrameFormat> full{{uint32_t(take.info.width), uint32_t(take.info.height), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FpixHandle buffer = nullptr;
    ASSERT_EQ(RequestFrame(take, c.frame, full, &buffer, c.tickOffset), resultSuccess);
    EXPECT_TRUE(CopyPicture(buffer) == c.expected);
    Fpix().Dispose(buffer);
  }
  Dispose(take);
}

TEST_F(FrameRequests, FormatsPickTheOutputSizeOrRefuseTheRequest) {
  cardgen::CardOptions options;
  options.format = "1440i50";
  options.frames = 6;
  CardFolder cards(options);
  OpenClip clip = Open(cards.Path(cards.Manifest().clips[0].mp4));
  ASSERT_NE(clip.instance, nullptr);
  const uint32_t w = uint32_t(clip.info.width), h = uint32_t(clip.info.height), native = clip.info.pixelFormat;
  EXPECT_EQ(native, 0x37697679u);

  struct Case {
    const char* what;
    std::vector<FrameFormat> formats;
    int32_t result;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"nothing listed", {}, resultSuccess, w, h},
      {"half", {{w / 2, h / 2, native}}, resultSuccess, w / 2, h / 2},
      {"quarter width, half height only", {{w / 4, h / 2, native}}, resultSuccess, w / 4, h / 2},
      {"unusable sizes", {{w / 3, h, native}, {w, h / 4, native}}, resultNoMatchingFormat, 0, 0},
      {"other pixel format", {{w, h, 0x37317679}}, resultNoMatchingFormat, 0, 0},
      {"compressed frames", {{0, 0, 0x30344D40}}, resultSuccess, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FpixHandle buffer = nullptr;
    EXPECT_EQ(RequestFrame(clip, 3, c.formats, &buffer), c.result);
    if (!buffer) continue;
    FpixRect bounds;
    ASSERT_EQ(Fpix().GetBounds(buffer, &bounds), 0);
    EXPECT_EQ(uint32_t(bounds.right), c.width);
    EXPECT_EQ(uint32_t(bounds.bottom), c.height);
    Fpix().Dispose(buffer);
  }
  // A request without a place for the answer is refused as a bad record.
  SourceFrameRecord noSlot{};
  noSlot.privateData = clip.instance;
  EXPECT_EQ(Plugin().Call(selGetSourceVideo, 0, reinterpret_cast<ImportParam>(&noSlot)), resultBadRecord);
  // Every frame decoded for the reduced request was cached at that size.
  for (const auto& added : Host::FrameCache::Instance().Additions())
    if (added.key.importerID == clip.importerID && added.key.width == w / 4) {
      EXPECT_EQ(added.key.height, h / 2);
    }
  Dispose(clip);
}

TEST_F(FrameRequests, BuffersAreReleasedWhenTheCacheLetsGo) {
  cardgen::CardOptions options;
  options.format = "720p59.94";
  options.frames = 12;
  CardFolder cards(options);
  const size_t liveBefore = Host::PixelBuffer::LiveCount();
  OpenClip clip = Open(cards.Path(cards.Manifest().clips[0].mp4));
  for (int f = 11; f >= 0; --f) FetchPicture(clip, f);
  Dispose(clip);
  // Only the cache holds frames now; emptying it frees every buffer.
  Host::FrameCache::Instance().Clear();
  EXPECT_EQ(Host::PixelBuffer::LiveCount(), liveBefore);
}

TEST_F(FrameRequests, ACacheTooSmallForAGopStillGivesTheSameFrames) {
  // The host may drop any frame at any time; a reference the plug-in fetched
  // a moment ago may already be gone, so it must be decoded again.
  cardgen::CardOptions options;
  options.format = "720p59.94";
  options.gop = cardgen::GopMode::Open;
  options.frames = 24;
  CardFolder cards(options);
  const auto& clipInfo = cards.Manifest().clips.at(0);
  OpenClip roomy = Open(cards.Path(clipInfo.mp4));
  ASSERT_NE(roomy.instance, nullptr);
  std::vector<Picture> expected;
  for (int f = 0; f < clipInfo.frames; ++f) expected.push_back(FetchPicture(roomy, f));
  Dispose(roomy);
  Host::FrameCache::Instance().Clear();

  auto& cache = Host::FrameCache::Instance();
  const size_t budget = cache.Budget();
  RK_PlanarLayout layout;
  ASSERT_EQ(RK_GetPlanarLayout(RK_PixelFormat_Planar420Progressive, int32_t(cards.Manifest().width),
                               int32_t(cards.Manifest().height), &layout),
            RK_Success);
  cache.SetBudget(2 * layout.totalBytes);
  OpenClip tight = Open(cards.Path(clipInfo.mp4));
  ASSERT_NE(tight.instance, nullptr);
  std::vector<int> order(size_t(clipInfo.frames));
  for (int f = 0; f < clipInfo.frames; ++f) order[size_t(f)] = clipInfo.frames - 1 - f;
  for (int f : order) EXPECT_TRUE(FetchPicture(tight, f) == expected[size_t(f)]) << "frame " << f;
  EXPECT_GT(cache.Evictions(), 0u);
  EXPECT_LE(cache.EntryCount(), 2u);
  Dispose(tight);
  cache.SetBudget(budget);
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

TEST_F(FrameRequests, ClipsDecodedOnSeveralThreadsAtOnceMatchTheReference) {
  // Each thread has an instance of its own; the host cache and the suites are
  // shared by all of them.
  cardgen::CardOptions options;
  options.format = "720p59.94";
  options.gop = cardgen::GopMode::Open;
  options.clips = 3;
  options.frames = 24;
  // Clips start on frames 12, 36 and 0 (record run): each start fits the
  // timecode file, which holds frame numbers up to 39.
  options.startTimecode = "10:00:00:12";
  CardFolder cards(options);
  const auto& clips = cards.Manifest().clips;
  std::vector<std::vector<Picture>> reference;
  std::vector<OpenClip> open;
  for (const auto& clip : clips) {
    reference.push_back(DecodeWithLibav(cards.NativePath(clip.mp4)));
    open.push_back(Open(cards.Path(clip.mp4)));
    ASSERT_NE(open.back().instance, nullptr);
  }
  std::vector<std::vector<double>> psnr(clips.size());
  std::vector<std::thread> threads;
  for (size_t c = 0; c < clips.size(); ++c) {
    threads.emplace_back([&, c] {
      std::mt19937 random{uint32_t(c)};
      std::vector<int> order(size_t(clips[c].frames));
      for (int f = 0; f < clips[c].frames; ++f) order[size_t(f)] = f;
      std::shuffle(order.begin(), order.end(), random);
      psnr[c].assign(order.size(), 0);
      for (int f : order) psnr[c][size_t(f)] = Psnr(FetchPicture(open[c], f), reference[c][size_t(f)]);
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t c = 0; c < clips.size(); ++c) {
    for (size_t f = 0; f < psnr[c].size(); ++f)
      EXPECT_GE(psnr[c][f], kMinFramePsnr) << "clip " << c << " frame " << f;
    Dispose(open[c]);
  }
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

}  // namespace
