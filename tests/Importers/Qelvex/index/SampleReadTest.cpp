// Reads through index entries that point outside the media file or exceed
// the buffers: short reads with an error answer, never a read out of bounds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Gantri/File.h"
#include "IndexBytes.h"
#include "index/ClipAudioReader.h"
#include "index/PictureIndex.h"

using namespace Qelvex;
using qelvex_test::EntryFields;
using qelvex_test::HeaderFields;
using qelvex_test::IndexBytes;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kFileSize = 1000;

class SampleReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = fs::temp_directory_path() / ("qelvex-media-" + std::to_string(::getpid()) + ".MP4");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::uint32_t i = 0; i < kFileSize; ++i) out.put(char(i * 7 + 3));
  }
  void TearDown() override { fs::remove(path); }

  static std::uint8_t Byte(std::uint64_t at) { return std::uint8_t(at * 7 + 3); }

  MediaFileDescriptor Open(const HeaderFields& header, const std::vector<EntryFields>& entries) {
    MediaFileDescriptor d;
    d.frameCount = std::uint32_t(entries.size());
    d.file = boost::make_shared<Gantri::File>();
    EXPECT_EQ(d.file->Open(tessel::utility::UTF8to16(path.string())), Gantri::kSuccess);
    BuildFrameTablesFromData(d, IndexBytes(header, entries), kFileSize);
    EXPECT_FALSE(d.indexData.empty());
    return d;
  }

  fs::path path;
};

EntryFields Picture(std::uint32_t size, std::uint64_t offset) {
  EntryFields e;
  e.pictureSize = size;
  e.pictureOffset = offset;
  return e;
}

}  // namespace

TEST_F(SampleReadTest, PicturesInsideAndOutsideTheFile) {
  MediaFileDescriptor d = Open({}, {Picture(100, 0), Picture(0x180001, 10), Picture(0x180000, 20), Picture(50, 980),
                                    Picture(10, 500), Picture(0, 30)});
  std::vector<std::uint8_t> buffer(index::kMaxPictureSize + 16, 0xEE);
  struct Case {
    std::uint32_t entry, expected;
  } cases[] = {
      {0, 100}, {1, 0},  // larger than the decoder's buffer
      {2, 0},            // the largest size, but the file ends first
      {3, 0},            // runs past the end of the file
      {4, 10},  {5, 0},  // empty picture
      {6, 0},            // no such entry
  };
  for (const auto& c : cases) {
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    EXPECT_EQ(ReadPicture(d, c.entry, buffer.data()), c.expected) << c.entry;
    if (c.expected) {
      IndexEntry e;
      ReadIndexEntry(d, c.entry, e);
      for (std::uint32_t i = 0; i < c.expected; ++i) ASSERT_EQ(buffer[i], Byte(e.pictureOffset + i)) << c.entry;
      EXPECT_EQ(buffer[c.expected], 0xEE);
    }
  }
  // A smaller destination than the picture gets nothing.
  EXPECT_EQ(ReadPicture(d, 0, buffer.data(), 99), 0u);
  EXPECT_EQ(ReadPicture(d, 0, nullptr), 0u);

  // Only the clip's own entries are read.
  d.frameOffset = 1;
  d.frameCount = 4;
  EXPECT_EQ(ReadPicture(d, 0, buffer.data()), 0u);
  EXPECT_EQ(ReadPicture(d, 4, buffer.data()), 10u);
  EXPECT_EQ(ReadPicture(d, 5, buffer.data()), 0u);
  // The file's own read takes the entries outside the clip too (its
  // references), with the same checks.
  EXPECT_EQ(ReadFilePicture(d, 0, buffer.data()), 100u);
  EXPECT_EQ(ReadFilePicture(d, 1, buffer.data()), 0u);
  EXPECT_EQ(ReadFilePicture(d, 6, buffer.data()), 0u);

  // A closed file reads nothing.
  d.file->Close();
  EXPECT_EQ(ReadPicture(d, 4, buffer.data()), 0u);
}

TEST_F(SampleReadTest, AudioChunksOutsideTheFile) {
  HeaderFields h;
  h.layoutCode = audio_layout::kOneMono;
  h.audioAdjustment = 4;
  // Three chunks of 20 bytes: inside, starting before the file, past its end.
  std::vector<EntryFields> entries(3);
  entries[0] = Picture(10, 100);
  entries[0].audioSize = 20;
  entries[0].audioPosition = 50;  // 100 + 50 + 4 = 154
  entries[1] = Picture(10, 200);
  entries[1].audioSize = 20;
  entries[1].audioPosition = -300;  // before the start of the file
  entries[2] = Picture(10, 300);
  entries[2].audioSize = 20;
  entries[2].audioPosition = 700;  // 1004: past the end
  MediaFileDescriptor d = Open(h, entries);
  EXPECT_EQ(AudioSampleCount(d), 30);

  std::vector<std::uint8_t> out(64, 0);
  std::uint32_t delivered = 99;
  EXPECT_EQ(ReadAudio(d, 0, 0, 10, 2, out.data(), delivered), 0);
  EXPECT_EQ(delivered, 10u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(out[i], Byte(154 + i));
  // A chunk the file does not hold is lost data, not the end of the clip.
  EXPECT_EQ(ReadAudio(d, 0, 5, 10, 2, out.data(), delivered), kAudioReadFailed);
  EXPECT_EQ(delivered, 5u);  // the rest of the first chunk only
  EXPECT_EQ(ReadAudio(d, 0, 20, 5, 2, out.data(), delivered), kAudioReadFailed);
  EXPECT_EQ(delivered, 0u);
  // Past the clip's last chunk the data has ended.
  EXPECT_EQ(ReadAudio(d, 0, 30, 5, 2, out.data(), delivered), kAudioDataEnded);
  EXPECT_EQ(delivered, 0u);
  EXPECT_EQ(ReadAudio(d, 0, -1, 5, 2, out.data(), delivered), kAudioDataEnded);
  EXPECT_EQ(ReadAudio(d, 0, 0, 5, 0, out.data(), delivered), kAudioDataEnded);
  EXPECT_EQ(delivered, 0u);
}

// Stored sample widths: two bytes for code 1, three otherwise; stereo and
// two-stereo layouts count channel pairs.
TEST_F(SampleReadTest, AudioSampleCountByLayoutAndWidth) {
  struct Case {
    std::uint8_t layout, sizeCode;
    std::int64_t expected;
  } cases[] = {{0, 1, 0},   {1, 1, 600},  {2, 1, 300},  {4, 1, 150}, {17, 1, 300}, {18, 1, 150},
               {1, 2, 400}, {17, 2, 200}, {18, 0, 100}, {3, 1, 200}, {16, 1, 0}};  // layout 16 names no channels
  for (const auto& c : cases) {
    HeaderFields h;
    h.layoutCode = c.layout;
    h.sampleSizeCode = c.sizeCode;
    std::vector<EntryFields> entries(4);
    for (auto& e : entries) e.audioSize = 300;
    MediaFileDescriptor d = Open(h, entries);
    d.frameCount = 4;
    EXPECT_EQ(AudioSampleCount(d), c.expected) << int(c.layout) << "/" << int(c.sizeCode);
    d.frameCount = 2;  // only the clip's frames count
    EXPECT_EQ(AudioSampleCount(d), c.expected / 2) << int(c.layout);
  }
}

TEST_F(SampleReadTest, ClipAudioReaderNeedsTheInstance) {
  std::uint8_t out[8];
  std::uint32_t read = 7;
  EXPECT_EQ(ReadClipAudioCallback(nullptr, nullptr, 0, 1, out, &read), 5);
}

TEST_F(SampleReadTest, GopTimecodeLeavesOtherPicturesAlone) {
  HeaderFields h;
  h.frameRateCode = 6;  // 25
  h.timecodeStart = 25 * 3600;
  MediaFileDescriptor d = Open(h, {Picture(10, 0)});
  // GOP header after the picture header, beyond the first 4096 bytes, or
  // cut off before its time code: nothing changes.
  std::vector<std::vector<std::uint8_t>> untouched = {
      {0, 0, 1, 0, 1, 2, 0, 0, 1, 0xB8, 0x10, 0x20, 0x30, 0x40},
      std::vector<std::uint8_t>(4200, 0xFF),
      {0, 0, 1, 0xB3, 9, 9, 0, 0, 1, 0xB8, 0x10, 0x20},
  };
  untouched[1][4100] = 0;
  untouched[1][4101] = 0;
  untouched[1][4102] = 1;
  untouched[1][4103] = 0xB8;
  for (auto& picture : untouched) {
    const auto copy = picture;
    StampGopTimecode(d, 5, picture.data(), picture.size());
    EXPECT_EQ(picture, copy);
  }
  // Sequence header, then the GOP header: 01:00:00:05 at 25 frames a second,
  // closed_gop and broken_link kept.
  std::vector<std::uint8_t> picture = {0, 0, 1, 0xB3, 1, 2, 3, 0, 0, 1, 0xB8, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 1, 0};
  StampGopTimecode(d, 5, picture.data(), picture.size());
  const std::uint32_t v = (std::uint32_t(picture[11]) << 24) | (picture[12] << 16) | (picture[13] << 8) | picture[14];
  EXPECT_EQ(v >> 31, 0u);         // drop_frame_flag
  EXPECT_EQ((v >> 26) & 31, 1u);  // hours
  EXPECT_EQ((v >> 20) & 63, 0u);  // minutes
  EXPECT_EQ((v >> 19) & 1, 1u);   // marker
  EXPECT_EQ((v >> 13) & 63, 0u);  // seconds
  EXPECT_EQ((v >> 7) & 63, 5u);   // pictures
  EXPECT_EQ(v & 0x7F, 0x7Fu);     // closed_gop, broken_link and the rest kept
}

// The stamped time code as text, ';' before the pictures when the drop
// flag is set.
std::string StampedText(const MediaFileDescriptor& d, std::uint32_t entry) {
  std::vector<std::uint8_t> picture = {0, 0, 1, 0xB8, 0, 0x08, 0, 0x40, 0, 0, 1, 0};
  StampGopTimecode(d, entry, picture.data(), picture.size());
  const std::uint32_t v = (std::uint32_t(picture[4]) << 24) | (picture[5] << 16) | (picture[6] << 8) | picture[7];
  if (!((v >> 19) & 1) || (v & 0x7F) != 0x40) return "marker or flags lost";
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", (v >> 26) & 31, (v >> 20) & 63, (v >> 13) & 63,
                (v >> 31) ? ';' : ':', (v >> 7) & 63);
  return text;
}

// Entries count pictures of the clip's rate from the header's start; the
// text counts the display's frames, drop-frame on the drop-frame display.
TEST_F(SampleReadTest, GopTimecodeCountsPicturesOnTheDisplay) {
  struct Case {
    const char* name;
    std::uint8_t rateCode;
    std::uint32_t rateNumerator, rateDenominator;  // the clip's pictures; 0 = not known
    std::uint32_t start;
    std::uint32_t entry;
    const char* text;
  } cases[] = {
      // 1:02:03;04 is 111582 at 30 drop-frame: 62 minutes drop 2 * (62 - 6).
      {"29.97 drop-frame", 10, 30000, 1001, 111582, 0, "01:02:03;04"},
      {"29.97 drop-frame, last of minute 0", 10, 30000, 1001, 1798, 1, "00:00:59;29"},
      {"29.97 drop-frame, minute 1 starts at ;02", 10, 30000, 1001, 1798, 2, "00:01:00;02"},
      {"29.97 drop-frame, minute 10 keeps ;00", 10, 30000, 1001, 17980, 2, "00:10:00;00"},
      {"29.97 drop-frame, before minute 10", 10, 30000, 1001, 17980, 1, "00:09:59;29"},
      {"59.94i on the 29.97 drop-frame display", 10, 30000, 1001, 1800, 0, "00:01:00;02"},
      {"29.97 drop-frame, rate not known", 10, 0, 1, 111582, 0, "01:02:03;04"},
      // 59.94p drop-frame: two pictures to a 29.97 drop-frame frame.
      {"59.94p drop-frame, pair 1799", 10, 60000, 1001, 3598, 1, "00:00:59;29"},
      {"59.94p drop-frame, minute 1", 10, 60000, 1001, 3598, 2, "00:01:00;02"},
      {"59.94p drop-frame, second of the pair", 10, 60000, 1001, 3598, 3, "00:01:00;02"},
      {"59.94p drop-frame, an hour on", 10, 60000, 1001, 215812, 0, "01:00:00;14"},
      {"59.94p non-drop", 14, 60000, 1001, 2160024, 0, "10:00:00:24"},
      {"59.94i non-drop", 9, 30000, 1001, 1080000, 0, "10:00:00:00"},
      {"25", 6, 25, 1, 90000, 5, "01:00:00:05"},
      {"25 wraps at midnight", 6, 25, 1, 25 * 86400 - 1, 1, "00:00:00:00"},
      {"50p", 12, 50, 1, 4319998, 0, "23:59:59:48"},
      {"50p wraps at midnight", 12, 50, 1, 4319998, 3, "00:00:00:01"},
      {"23.98", 2, 24000, 1001, 14400, 1, "00:10:00:01"},
      {"no start", 6, 25, 1, index::kNoTimecodeStart, 26, "00:00:01:01"},
  };
  for (const auto& c : cases) {
    HeaderFields h;
    h.frameRateCode = c.rateCode;
    h.timecodeStart = c.start;
    MediaFileDescriptor d = Open(h, {Picture(10, 0)});
    d.pictureRateNumerator = c.rateNumerator;
    d.pictureRateDenominator = c.rateDenominator;
    EXPECT_EQ(StampedText(d, c.entry), c.text) << c.name;
  }
}

// Two mono tracks per chunk, with a chunk too small to hold a sample of
// each: reads from any start find the right chunk and track half.
TEST_F(SampleReadTest, TrackHalvesFromAnyStart) {
  HeaderFields h;
  h.layoutCode = audio_layout::kTwoMono;
  const std::uint32_t sizes[] = {8, 1, 8, 12};
  const std::uint64_t pictures[] = {0, 100, 200, 300};
  std::vector<EntryFields> entries;
  for (int i = 0; i < 4; ++i) {
    EntryFields e = Picture(10, pictures[i]);
    e.audioSize = sizes[i];
    e.audioPosition = 10;
    entries.push_back(e);
  }
  MediaFileDescriptor d = Open(h, entries);
  // Track t of chunk i: bytes at pictures[i] + 10 + t * (size / 2).
  for (std::uint32_t track = 0; track < 2; ++track) {
    std::vector<std::uint8_t> whole;
    for (int i = 0; i < 4; ++i)
      for (std::uint32_t b = 0; b < sizes[i] / 2; ++b)
        whole.push_back(Byte(pictures[i] + 10 + track * (sizes[i] / 2) + b));
    ASSERT_EQ(whole.size(), 14u);
    for (std::uint32_t start = 0; start < 7; ++start) {
      std::vector<std::uint8_t> out(32, 0);
      std::uint32_t delivered = 0;
      EXPECT_EQ(ReadAudio(d, track, start, 7 - start, 2, out.data(), delivered), 0) << track << " " << start;
      EXPECT_EQ(delivered, 7 - start);
      EXPECT_TRUE(std::equal(whole.begin() + 2 * start, whole.end(), out.begin())) << track << " " << start;
    }
  }
}
