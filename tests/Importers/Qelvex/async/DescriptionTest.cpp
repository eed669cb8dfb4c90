// The compressed stream's description ("@MIX") of a take over two cards,
// read by Python's JSON parser and checked against what the card generator
// wrote: one pair per frame in the files' storage order, the second file's
// places after the first's, the last file's bitrate and the stored sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "AsyncTestSupport.h"
#include "Host/FrameCache.h"
#include "ParsedDescription.h"

namespace {

using namespace videotest;
using namespace asynctest;

TEST(Description, ATakeOverTwoCardsMatchesTheStoredStream) {
  struct Case {
    const char* what;
    cardgen::GopMode gop;
    int frameOffset;
  };
  const Case cases[] = {
      {"open groups", cardgen::GopMode::Open, 0},
      {"files beginning with B pictures, clips starting inside their files", cardgen::GopMode::OpenLeading, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cardgen::CardOptions options;
    options.format = "1080i50";
    options.gop = c.gop;
    options.clips = 2;
    options.frames = 21;
    options.take = true;
    options.spanCards = 2;
    options.frameOffset = c.frameOffset;
    CardFolder cards(options);
    const auto& manifest = cards.Manifest();
    OpenClip clip = Open(cards.Path(manifest.clips.front().mp4));
    ASSERT_NE(clip.instance, nullptr);
    auto importer = MakeImporter(clip);
    ASSERT_NE(importer, nullptr);
    FpixHandle buffer = nullptr;
    // Any time, nothing requested before.
    ASSERT_EQ(importer->Get(123456789, OnlyFormat(PixelFormat_CompressedInfo), &buffer), asyncResultDone);
    uint32_t pixelFormat = 0;
    EXPECT_EQ(Fpix().GetPixelFormat(buffer, &pixelFormat), 0);
    EXPECT_EQ(pixelFormat, uint32_t(PixelFormat_CompressedInfo));
    const std::vector<uint8_t> raw = Host::CustomBufferBytes(buffer);
    Fpix().Dispose(buffer);
    ASSERT_GE(raw.size(), 8u);
    uint64_t textBytes = 0;
    for (int i = 0; i < 8; ++i) textBytes |= uint64_t(raw[size_t(i)]) << (8 * i);
    EXPECT_EQ(textBytes, raw.size() - 8);
    const ParsedDescription d = ParseDescription(std::string(raw.begin() + 8, raw.end()));
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.members, (std::vector<std::string>{"mPixelFormat", "mBitrate", "mIFrameOnly", "mStorageFrames",
                                                   "mEstimatedStreamSize", "mOrigin"}));
    EXPECT_EQ(d.scalars.at("mPixelFormat"), "int 808734016");
    EXPECT_EQ(d.scalars.at("mBitrate"), "int 35000000");  // the last file's codec
    EXPECT_EQ(d.scalars.at("mIFrameOnly"), "bool false");
    EXPECT_EQ(d.scalars.at("mOrigin"), "int 0");

    // Expected from the files themselves, as libavformat reads them.
    std::vector<std::pair<int64_t, int64_t>> expected;
    uint64_t size = 0;
    int start = 0;
    for (const auto& info : manifest.clips) {
      const auto stored = StoredPictures(cards.NativePath(info.mp4));
      ASSERT_EQ(int(stored.size()), info.fileFrames);
      size += 1024;
      std::map<int, int64_t> placeOfDisplay;  // the clip's frames only, in storage order
      int64_t place = start;
      for (const StoredPicture& p : stored) {
        const int frame = p.displayIndex - info.frameOffset;
        if (frame < 0 || frame >= info.frames) continue;
        placeOfDisplay[frame] = place++;
        size += p.bytes.size();
      }
      ASSERT_EQ(int(placeOfDisplay.size()), info.frames);
      for (int f = 0; f < info.frames; ++f) {
        const int64_t s = placeOfDisplay[f];
        const auto& pair = d.storageFrames.at(size_t(start + f));
        expected.emplace_back(s, pair.second);
        // Decoding starts at or before the frame, never before the file's
        // first place, at the frame itself for an I picture.
        EXPECT_LE(pair.second, 0) << start + f;
        EXPECT_GE(s + pair.second, start) << start + f;
        if (info.pictureTypes.at(size_t(f + info.frameOffset)) == 'I') {
          EXPECT_EQ(pair.second, 0) << start + f;
        }
      }
      start += info.frames;
    }
    EXPECT_EQ(d.storageFrames, expected);
    EXPECT_EQ(d.scalars.at("mEstimatedStreamSize"), "int " + std::to_string(size));
    importer.reset();
    Dispose(clip);
  }
}

}  // namespace
