// Compressed frames ("@M40") through selector 47 and through asynchronous
// importers: the stored picture bytes with only the group-of-pictures time
// code made the frame's, one raw-frame cache entry per frame whichever path
// pushed it, and pictures that libavcodec, fed them in the description's
// storage order, decodes to the clip's frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "AsyncTestSupport.h"
#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "ParsedDescription.h"

namespace {

using namespace videotest;
using namespace asynctest;

// A take over two cards: pictures before each clip's first frame in its
// file, files that begin with B pictures.
cardgen::CardOptions TakeOptions(cardgen::GopMode gop, int frameOffset) {
  cardgen::CardOptions options;
  options.format = "1440i50";
  options.gop = gop;
  options.clips = 2;
  options.frames = 20;
  options.take = true;
  options.spanCards = 2;
  options.frameOffset = frameOffset;
  return options;
}

// The clip frames of each file of the take: (file's mp4, its first clip
// frame, its frames, its frame offset).
struct FileSpan {
  std::string mp4;
  int start = 0, frames = 0, offset = 0;
};
std::vector<FileSpan> Spans(const cardgen::Manifest& manifest) {
  std::vector<FileSpan> spans;
  int start = 0;
  for (const auto& clip : manifest.clips) {
    spans.push_back({clip.mp4, start, clip.frames, clip.frameOffset});
    start += clip.frames;
  }
  return spans;
}

std::vector<uint8_t> SyncCompressed(const OpenClip& clip, int64_t frame) {
  FpixHandle buffer = nullptr;
  EXPECT_EQ(RequestFrame(clip, frame, OnlyFormat(PixelFormat_Compressed), &buffer), resultSuccess) << frame;
  if (!buffer) return {};
  uint32_t pixelFormat = 0;
  EXPECT_EQ(Fpix().GetPixelFormat(buffer, &pixelFormat), 0);
  EXPECT_EQ(pixelFormat, uint32_t(PixelFormat_Compressed));
  std::vector<uint8_t> bytes = Host::CustomBufferBytes(buffer);
  Fpix().Dispose(buffer);
  return bytes;
}

size_t RawAdditions() {
  const auto additions = Host::FrameCache::Instance().Additions();
  return size_t(std::count_if(additions.begin(), additions.end(),
                              [](const Host::CacheAddition& a) { return a.raw; }));
}

class CompressedFrames : public testing::Test {
 protected:
  void SetUp() override {
    Host::FrameCache::Instance().Clear();
    Host::ErrorLog::Instance().Clear();
  }
};

TEST_F(CompressedFrames, AreTheStoredPicturesWithTheFramesTimecodeAndOnePushServesBothPaths) {
  CardFolder cards(TakeOptions(cardgen::GopMode::OpenLeading, 3));
  const auto spans = Spans(cards.Manifest());
  const int total = spans.back().start + spans.back().frames;
  OpenClip clip = Open(cards.Path(spans.front().mp4));
  ASSERT_NE(clip.instance, nullptr);
  auto importer = MakeImporter(clip);
  ASSERT_NE(importer, nullptr);

  std::vector<std::vector<uint8_t>> frames(static_cast<size_t>(total));
  for (const FileSpan& span : spans) {
    const auto stored = StoredPictures(cards.NativePath(span.mp4));
    std::map<int, const StoredPicture*> byDisplay;
    for (const auto& p : stored) byDisplay[p.displayIndex] = &p;
    for (int f = span.start; f < span.start + span.frames; ++f) {
      SCOPED_TRACE(f);
      // Even frames through the synchronous path, odd ones asynchronously.
      if (f % 2 == 0) {
        frames[size_t(f)] = SyncCompressed(clip, f);
      } else {
        ASSERT_EQ(importer->Request(FrameTime(clip, f), OnlyFormat(PixelFormat_Compressed)), asyncResultDone);
        frames[size_t(f)] = CollectCompressed(*importer, clip, f);
      }
      const StoredPicture* picture = byDisplay[f - span.start + span.offset];
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(frames[size_t(f)].size(), picture->bytes.size());
      EXPECT_TRUE(WithoutGopTimecode(frames[size_t(f)]) == WithoutGopTimecode(picture->bytes));
    }
  }
  EXPECT_EQ(RawAdditions(), size_t(total));

  // Every frame again, each through the other path: from the cache, no push.
  for (int f = 0; f < total; ++f) {
    SCOPED_TRACE(f);
    if (f % 2 == 1) {
      EXPECT_TRUE(SyncCompressed(clip, f) == frames[size_t(f)]);
    } else {
      FpixHandle buffer = nullptr;
      ASSERT_EQ(importer->Get(FrameTime(clip, f), OnlyFormat(PixelFormat_Compressed), &buffer), asyncResultDone);
      EXPECT_TRUE(Host::CustomBufferBytes(buffer) == frames[size_t(f)]);
      Fpix().Dispose(buffer);
    }
  }
  EXPECT_EQ(RawAdditions(), size_t(total));

  // Each picture that opens a group carries the time code of its own frame:
  // frame numbers count up by one per frame of the take.
  std::vector<std::pair<int, uint32_t>> codes;
  for (int f = 0; f < total; ++f)
    for (uint32_t code : GopTimecodes(frames[size_t(f)])) codes.emplace_back(f, code);
  ASSERT_GE(codes.size(), 2u);
  auto framesOf = [](uint32_t code) {  // 25 fps: hours, minutes, seconds, pictures
    const uint32_t h = (code >> 19) & 31, m = (code >> 13) & 63, s = (code >> 6) & 63, p = code & 63;
    return int64_t(((h * 60 + m) * 60 + s) * 25 + p);
  };
  for (size_t i = 1; i < codes.size(); ++i)
    EXPECT_EQ(framesOf(codes[i].second) - framesOf(codes[0].second), codes[i].first - codes[0].first) << i;
  importer.reset();
  Dispose(clip);
}

TEST_F(CompressedFrames, FedToLibavcodecInStorageOrderDecodeToTheClipsFrames) {
  CardFolder cards(TakeOptions(cardgen::GopMode::Open, 0));
  const auto spans = Spans(cards.Manifest());
  const int total = spans.back().start + spans.back().frames;
  OpenClip clip = Open(cards.Path(spans.back().mp4));
  ASSERT_NE(clip.instance, nullptr);
  auto importer = MakeImporter(clip);
  ASSERT_NE(importer, nullptr);

  FpixHandle buffer = nullptr;
  ASSERT_EQ(importer->Get(0, OnlyFormat(PixelFormat_CompressedInfo), &buffer), asyncResultDone);
  const std::string text = Host::DescriptionText(buffer);
  const std::vector<uint8_t> raw = Host::CustomBufferBytes(buffer);
  Fpix().Dispose(buffer);
  const ParsedDescription description = ParseDescription(std::string(raw.begin() + 8, raw.end()));
  ASSERT_EQ(description.error, "") << text.substr(0, 200);
  ASSERT_EQ(int(description.storageFrames.size()), total);

  std::vector<int> order(static_cast<size_t>(total));
  for (int f = 0; f < total; ++f) order[size_t(f)] = f;
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  for (int f : order) ASSERT_EQ(importer->Request(FrameTime(clip, f), OnlyFormat(PixelFormat_Compressed)), 0);
  std::vector<std::vector<uint8_t>> frames(static_cast<size_t>(total));
  for (int f : order) frames[size_t(f)] = CollectCompressed(*importer, clip, f);

  for (const FileSpan& span : spans) {
    SCOPED_TRACE(span.mp4);
    // The file's frames by storage place.
    std::vector<std::pair<int64_t, int>> places;
    for (int f = span.start; f < span.start + span.frames; ++f)
      places.emplace_back(description.storageFrames[size_t(f)].first, f);
    std::sort(places.begin(), places.end());
    std::vector<std::vector<uint8_t>> coded;
    for (size_t i = 0; i < places.size(); ++i) {
      EXPECT_EQ(places[i].first, span.start + int64_t(i)) << "storage places of a file run on from its start";
      coded.push_back(frames[size_t(places[i].second)]);
    }
    const std::vector<Picture> decoded = DecodeCoded(coded);
    const std::vector<Picture> reference = DecodeWithLibav(cards.NativePath(span.mp4));
    ASSERT_EQ(decoded.size(), size_t(span.frames));
    ASSERT_EQ(reference.size(), size_t(span.frames));
    for (int i = 0; i < span.frames; ++i) EXPECT_TRUE(decoded[size_t(i)] == reference[size_t(i)]) << "frame " << i;
  }
  importer.reset();
  Dispose(clip);
}

// Every codec and timecode form the cards hold passes through untouched:
// 4:2:2 pictures, and drop-frame and half-step clips whose group headers the
// plug-in writes again from the clip's timecode, give the stored bytes to
// the bit, group time codes included; the description names the codec's
// bit rate.
TEST_F(CompressedFrames, EveryCodecAndTimecodeFormPassesThroughUntouched) {
  const struct {
    const char* name;
    const char* format;
    bool chroma422, drop, halfStep;
    const char* start;
    double megabits;  // the description's bitrate
  } cases[] = {
      {"4:2:2 1080i50", "1080i50", true, false, false, "10:00:00:00", 50},
      {"4:2:2 1080p25", "1080p25", true, false, false, "23:59:59:20", 50},
      {"4:2:2 1080i59.94 drop-frame", "1080i59.94", true, true, false, "00:00:59;20", 50},
      {"1080i59.94 drop-frame", "1080i59.94", false, true, false, "00:09:59;20", 35},
      {"720p59.94 drop-frame", "720p59.94", false, true, false, "00:00:59;20", 35},
      {"720p59.94 drop-frame, half step", "720p59.94", false, true, true, "00:00:59;25", 35},
      {"720p50, half step", "720p50", false, false, true, "01:00:00:20", 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host::FrameCache::Instance().Clear();
    cardgen::CardOptions options;
    options.format = c.format;
    options.chroma422 = c.chroma422;
    options.dropFrame = c.drop;
    options.halfStep = c.halfStep;
    options.startTimecode = c.start;
    options.audio = "none";
    options.frames = 30;
    CardFolder cards(options);
    const auto& file = cards.Manifest().clips.front();
    OpenClip clip = Open(cards.Path(file.mp4));
    ASSERT_NE(clip.instance, nullptr);
    const auto stored = StoredPictures(cards.NativePath(file.mp4));
    ASSERT_EQ(int(stored.size()), file.frames);
    int groups = 0;
    for (const StoredPicture& picture : stored) {
      const std::vector<uint8_t> passed = SyncCompressed(clip, picture.displayIndex);
      EXPECT_TRUE(passed == picture.bytes) << "frame " << picture.displayIndex;
      groups += int(GopTimecodes(passed).size());
    }
    EXPECT_GE(groups, 2);

    auto importer = MakeImporter(clip);
    ASSERT_NE(importer, nullptr);
    FpixHandle buffer = nullptr;
    ASSERT_EQ(importer->Get(0, OnlyFormat(PixelFormat_CompressedInfo), &buffer), asyncResultDone);
    const std::vector<uint8_t> raw = Host::CustomBufferBytes(buffer);
    Fpix().Dispose(buffer);
    const ParsedDescription description = ParseDescription(std::string(raw.begin() + 8, raw.end()));
    ASSERT_EQ(description.error, "");
    EXPECT_EQ(int(description.storageFrames.size()), file.frames);
    ASSERT_EQ(description.scalars.count("mBitrate"), 1u);
    EXPECT_EQ(description.scalars.at("mBitrate"), "int " + std::to_string(int64_t(c.megabits * 1000000)));
    importer.reset();
    Dispose(clip);
  }
}

// The picture index gives a size one byte over the largest picture.
TEST_F(CompressedFrames, APictureThatCannotBeReadIsRefusedOnBothPathsAndNeverCached) {
  const struct {
    const char* kind;
    int frame;  // file frame, display order
  } c{"oversize-picture", 4};
  {
    Host::FrameCache::Instance().Clear();
    cardgen::CardOptions options;
    options.format = "720p50";
    options.frames = 12;
    options.faults.push_back({c.kind, c.frame, 1});
    CardFolder cards(options);
    OpenClip clip = Open(cards.Path(cards.Manifest().clips.front().mp4));
    ASSERT_NE(clip.instance, nullptr);
    FpixHandle buffer = reinterpret_cast<FpixHandle>(&clip);
    SourceFrameRecord request{};
    const auto formats = OnlyFormat(PixelFormat_Compressed);
    request.privateData = clip.instance;
    request.frameTime = FrameTime(clip, c.frame);
    request.formats = formats.data();
    request.formatCount = 1;
    request.outFrame = &buffer;
    EXPECT_EQ(Plugin().Call(selGetSourceVideo, 0, reinterpret_cast<ImportParam>(&request)),
              resultCompressedFrameUnavailable);
    EXPECT_EQ(buffer, nullptr);
    auto importer = MakeImporter(clip);
    ASSERT_NE(importer, nullptr);
    ASSERT_EQ(importer->Request(FrameTime(clip, c.frame), formats), asyncResultDone);
    FpixHandle frame = nullptr;
    EXPECT_EQ(importer->WaitFor(FrameTime(clip, c.frame), formats, &frame, 60000), asyncResultFrameUnavailable);
    EXPECT_EQ(RawAdditions(), 0u);
    // Its neighbour is there.
    EXPECT_FALSE(SyncCompressed(clip, c.frame - 1).empty());
    importer.reset();
    Dispose(clip);
  }
}

}  // namespace
