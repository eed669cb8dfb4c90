// Decoded frames through asynchronous importers of the loaded plug-in: a
// take over two cards collected in shuffled order equals the synchronous
// path byte for byte; the requests that name no frame or no format the clip
// decodes in; what OnGetFrame hands over for which formats; cancelling; and
// an importer deleted with requests in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "AsyncTestSupport.h"
#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "Host/WorkerPool.h"

namespace {

using namespace videotest;
using namespace asynctest;

class AsyncFrames : public testing::Test {
 protected:
  void SetUp() override {
    Host::FrameCache::Instance().Clear();
    Host::ErrorLog::Instance().Clear();
  }
  void TearDown() override { Host::WorkerPool::Instance().WaitIdle(); }
};

cardgen::CardOptions Take(cardgen::GopMode gop, int frameOffset, int frames = 20) {
  cardgen::CardOptions options;
  options.format = "1080i59.94";
  options.gop = gop;
  options.clips = 2;
  options.frames = frames;
  options.take = true;
  options.spanCards = 2;
  options.frameOffset = frameOffset;
  return options;
}

int TotalFrames(const cardgen::Manifest& manifest) {
  int total = 0;
  for (const auto& clip : manifest.clips) total += clip.frames;
  return total;
}

// The decoded frames the cache saw added since the last clear.
std::vector<Host::FrameKey> DecodedAdditions() {
  std::vector<Host::FrameKey> keys;
  for (const auto& a : Host::FrameCache::Instance().Additions())
    if (!a.raw) keys.push_back(a.key);
  return keys;
}

TEST_F(AsyncFrames, ATakeCollectedInShuffledOrderEqualsTheSynchronousPath) {
  struct Case {
    const char* what;
    cardgen::GopMode gop;
    int frameOffset;
  };
  const Case cases[] = {
      {"open groups, clips starting inside their files", cardgen::GopMode::Open, 4},
      {"files beginning with B pictures", cardgen::GopMode::OpenLeading, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFolder cards(Take(c.gop, c.frameOffset));
    const int total = TotalFrames(cards.Manifest());
    OpenClip sync = Open(cards.Path(cards.Manifest().clips.front().mp4));
    ASSERT_NE(sync.instance, nullptr);
    std::vector<Picture> expected;
    for (int f = 0; f < total; ++f) expected.push_back(FetchPicture(sync, f));
    Dispose(sync);

    // Another open of the clip: its own cache identity, nothing cached.
    OpenClip clip = Open(cards.Path(cards.Manifest().clips.back().mp4));
    ASSERT_NE(clip.instance, nullptr);
    auto first = MakeImporter(clip);
    auto second = MakeImporter(clip);
    ASSERT_TRUE(first && second);
    std::vector<int> order(static_cast<size_t>(total));
    for (int f = 0; f < total; ++f) order[size_t(f)] = f;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    // Two importers of one clip share the clip's cache entries.
    for (size_t i = 0; i < order.size(); ++i)
      ASSERT_EQ((i % 2 ? first : second)->Request(FrameTime(clip, order[i]), NativeFormat(clip)), asyncResultDone);
    std::shuffle(order.begin(), order.end(), std::mt19937(4));
    for (size_t i = 0; i < order.size(); ++i)
      EXPECT_TRUE(CollectPicture(i % 2 ? *second : *first, clip, order[i]) == expected[size_t(order[i])])
          << "frame " << order[i];
    first.reset();
    second.reset();
    Dispose(clip);
  }
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

TEST_F(AsyncFrames, RequestsWithoutAUsableFormatAreDecodedInTheNativeFormat) {
  CardFolder cards(Take(cardgen::GopMode::Closed, 0, 12));
  OpenClip clip = Open(cards.Path(cards.Manifest().clips.front().mp4));
  ASSERT_NE(clip.instance, nullptr);
  const Picture reference = FetchPicture(clip, 5);
  const uint32_t native = clip.info.pixelFormat;
  const uint32_t other = native == 0x37697679u ? 0x37317679u : 0x37697679u;
  const FrameFormat one{uint32_t(clip.info.width), uint32_t(clip.info.height), native};
  struct Case {
    const char* what;
    const FrameFormat* formats;
    int32_t count;
  };
  const FrameFormat zero{0, 0, 0};
  const FrameFormat wrongLayout{uint32_t(clip.info.width), uint32_t(clip.info.height), other};
  const FrameFormat halfSize{uint32_t(clip.info.width) / 2, uint32_t(clip.info.height) / 2, native};
  const Case cases[] = {
      {"no format array", nullptr, 1},
      {"a count of 0", &one, 0},
      {"a negative count", &one, -3},
      {"pixel format 0", &zero, 1},
      {"a pixel format the clip does not decode to", &wrongLayout, 1},
      {"half the size (frames are full size)", &halfSize, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host::FrameCache::Instance().Clear();
    auto importer = MakeImporter(clip);
    ASSERT_NE(importer, nullptr);
    AsyncReadRecord record{};
    record.asyncImporter = importer->Importer();
    record.source.frameTime = FrameTime(clip, 5);
    record.source.formats = c.formats;
    record.source.formatCount = c.count;
    ASSERT_EQ(importer->Call(asyncSelInitiateRead, &record), asyncResultDone);
    EXPECT_TRUE(CollectPicture(*importer, clip, 5) == reference);
    // Only buffers in the layout the decoder writes were made.
    for (const Host::FrameKey& key : DecodedAdditions()) {
      EXPECT_EQ(key.pixelFormat, native);
      EXPECT_EQ(key.width, uint32_t(clip.info.width));
    }
  }
  Dispose(clip);
}

TEST_F(AsyncFrames, TimesOutsideTheClipNameNoFrameAndNothingIsDecoded) {
  CardFolder cards(Take(cardgen::GopMode::Closed, 2, 10));
  const int total = TotalFrames(cards.Manifest());
  OpenClip clip = Open(cards.Path(cards.Manifest().clips.front().mp4));
  ASSERT_NE(clip.instance, nullptr);
  auto importer = MakeImporter(clip);
  ASSERT_NE(importer, nullptr);
  const int64_t duration = clip.info.frameDuration;
  for (int64_t time :
       {int64_t(-1), -duration, total * duration, total * duration + 1, int64_t(INT64_MAX), int64_t(INT64_MIN)}) {
    SCOPED_TRACE(time);
    for (uint32_t format : {clip.info.pixelFormat, uint32_t(PixelFormat_Compressed)})
      EXPECT_EQ(importer->Request(time, OnlyFormat(format)), asyncResultDone);
    Host::WorkerPool::Instance().WaitIdle();
    FpixHandle frame = nullptr;
    EXPECT_EQ(importer->Get(time, NativeFormat(clip), &frame), asyncResultFrameUnavailable);
    EXPECT_EQ(importer->Get(time, OnlyFormat(PixelFormat_Compressed), &frame), asyncResultFrameUnavailable);
    EXPECT_EQ(frame, nullptr);
  }
  EXPECT_TRUE(Host::FrameCache::Instance().Additions().empty());
  // The last frame is one, and a time inside a frame names it.
  EXPECT_EQ(importer->Request(FrameTime(clip, total - 1) + duration - 1, NativeFormat(clip)), asyncResultDone);
  EXPECT_FALSE(CollectPicture(*importer, clip, total - 1).plane[0].empty());
  importer.reset();
  Dispose(clip);
}

TEST_F(AsyncFrames, GetFrameHandsOverWhatTheFormatsAskFor) {
  CardFolder cards(Take(cardgen::GopMode::Closed, 0, 10));
  OpenClip clip = Open(cards.Path(cards.Manifest().clips.front().mp4));
  ASSERT_NE(clip.instance, nullptr);
  auto importer = MakeImporter(clip);
  ASSERT_NE(importer, nullptr);
  const uint32_t w = uint32_t(clip.info.width), h = uint32_t(clip.info.height), native = clip.info.pixelFormat;
  ASSERT_EQ(importer->Request(FrameTime(clip, 3), NativeFormat(clip)), asyncResultDone);
  ASSERT_FALSE(CollectPicture(*importer, clip, 3).plane[0].empty());

  struct Case {
    const char* what;
    std::vector<FrameFormat> formats;
    int32_t answer;
  };
  const Case cases[] = {
      {"any format", {{0, 0, 0}}, asyncResultDone},
      {"no formats", {}, asyncResultDone},
      {"the native format", {{w, h, native}}, asyncResultDone},
      {"half width only", {{w / 2, h, native}}, asyncResultFrameUnavailable},
      {"another pixel format", {{w, h, 0x37317679u ^ 0x37697679u ^ native}}, asyncResultFrameUnavailable},
      {"compressed first of two: matched as decoded",
       {{0, 0, PixelFormat_Compressed}, {w, h, native}},
       asyncResultDone},
      {"compressed alone, never pushed", {{0, 0, PixelFormat_Compressed}}, asyncResultFrameUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FpixHandle frame = nullptr;
    EXPECT_EQ(importer->Get(FrameTime(clip, 3) + 7, c.formats, &frame), c.answer);
    EXPECT_EQ(frame != nullptr, c.answer == asyncResultDone);
    if (frame) Fpix().Dispose(frame);
  }
  // A frame never requested is not there; the description is, always.
  FpixHandle frame = nullptr;
  EXPECT_EQ(importer->Get(FrameTime(clip, 8), NativeFormat(clip), &frame), asyncResultFrameUnavailable);
  EXPECT_EQ(importer->Get(FrameTime(clip, 8), OnlyFormat(PixelFormat_CompressedInfo), &frame), asyncResultDone);
  EXPECT_FALSE(Host::DescriptionText(frame).empty());
  Fpix().Dispose(frame);
  // No importer without an instance.
  int32_t created = -1;
  EXPECT_EQ(Host::AsyncImporter::Create(Plugin(), nullptr, &created), nullptr);
  EXPECT_EQ(created, resultNoInstance);
  // Unsupported selectors, and deleting nothing.
  SourceFrameRecord get{};
  get.privateData = importer->Importer();
  EXPECT_EQ(importer->Call(5, &get), asyncResultUnsupported);
  EXPECT_EQ(importer->Call(6, &get), asyncResultUnsupported);
  EXPECT_EQ(importer->Entry()(asyncSelDelete, nullptr), asyncResultDone);
  importer.reset();
  Dispose(clip);
}

TEST_F(AsyncFrames, AfterCancelsAndAFlushNothingOfTheImporterRuns) {
  CardFolder cards(Take(cardgen::GopMode::Closed, 0, 30));
  OpenClip clip = Open(cards.Path(cards.Manifest().clips.front().mp4));
  ASSERT_NE(clip.instance, nullptr);
  auto& pool = Host::WorkerPool::Instance();
  auto importer = MakeImporter(clip);
  ASSERT_NE(importer, nullptr);
  pool.WaitIdle();
  pool.SetWorkerCount(1);
  std::vector<int> frames{10, 11, 12, 13};
  for (int f : frames) ASSERT_EQ(importer->Request(FrameTime(clip, f), NativeFormat(clip)), asyncResultDone);
  ASSERT_EQ(importer->Request(FrameTime(clip, 20), OnlyFormat(PixelFormat_Compressed)), asyncResultDone);
  for (int f : frames) EXPECT_EQ(importer->Cancel(FrameTime(clip, f), NativeFormat(clip)), asyncResultDone);
  EXPECT_EQ(importer->Cancel(FrameTime(clip, 20), NativeFormat(clip)), asyncResultDone);
  EXPECT_EQ(importer->Flush(), asyncResultDone);
  pool.WaitIdle();
  // Whatever a worker took before its cancel is complete; after the flush
  // nothing of this importer runs.
  const size_t afterFlush = Host::FrameCache::Instance().Additions().size();
  pool.WaitIdle();
  EXPECT_EQ(Host::FrameCache::Instance().Additions().size(), afterFlush);
  pool.SetWorkerCount(0);
  importer.reset();
  Dispose(clip);
}

TEST_F(AsyncFrames, AnImporterDeletedWithRequestsInFlightDecodesNothingAfterwards) {
  CardFolder cards(Take(cardgen::GopMode::Open, 0, 30));
  const int total = TotalFrames(cards.Manifest());
  OpenClip clip = Open(cards.Path(cards.Manifest().clips.front().mp4));
  ASSERT_NE(clip.instance, nullptr);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Host::FrameCache::Instance().Clear();
    auto importer = MakeImporter(clip);
    ASSERT_NE(importer, nullptr);
    for (int f = total - 1; f >= 0; --f)
      ASSERT_EQ(importer->Request(FrameTime(clip, f), NativeFormat(clip)), asyncResultDone);
    importer.reset();  // no flush first
    const size_t atDelete = DecodedAdditions().size();
    Host::WorkerPool::Instance().WaitIdle();
    EXPECT_EQ(DecodedAdditions().size(), atDelete);
  }
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u) << "no decode with a closed decoder";
  Dispose(clip);
}

}  // namespace
