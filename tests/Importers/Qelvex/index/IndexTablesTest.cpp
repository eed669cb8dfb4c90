// Index decoding, frame tables and the stream-order walks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "IndexBytes.h"
#include "index/PictureIndex.h"

using namespace Qelvex;
using qelvex_test::EntryFields;
using qelvex_test::HeaderFields;
using qelvex_test::IndexBytes;

namespace {

constexpr std::uint8_t I = kPictureI, P = kPictureP, B1 = kPictureBOneReference, B2 = kPictureBTwoReferences;

// Frames given in display order as (type, stream position); offsets are
// 1000 * stream position so the stream order is the given one.
MediaFileDescriptor MakeGop(const std::vector<std::pair<std::uint8_t, int>>& frames) {
  std::vector<EntryFields> entries;
  for (const auto& [type, streamPos] : frames) {
    EntryFields e;
    e.type = type;
    e.pictureSize = 100;
    e.pictureOffset = 1000u * streamPos;
    entries.push_back(e);
  }
  MediaFileDescriptor d;
  d.frameCount = std::uint32_t(frames.size());
  BuildFrameTablesFromData(d, IndexBytes({}, entries), 1u << 30);
  return d;
}

}  // namespace

TEST(IndexDecodeTest, EntryFieldsRoundTripAtTheirLimits) {
  const EntryFields cases[] = {
      {0, 0, 0, 0, 0, false, 0, 0, 0},
      {3, 0x1FFFFF, 0x7FFFFFFFFFull, 0x1FFFFF, 0x7FFFFF, true, 0xFFFF, 3, 1},
      {2, 12345, 0x123456789ull, 4000, -1, false, 7, 1, 0},
      {1, 1, 1, 1, -0x800000, true, 0, 2, 1},
  };
  for (const auto& c : cases) {
    const auto bytes = IndexBytes({}, {c});
    const IndexEntry e = DecodeIndexEntry(bytes.data() + 32);
    EXPECT_EQ(e.pictureType, c.type);
    EXPECT_EQ(e.pictureSize, c.pictureSize);
    EXPECT_EQ(e.pictureOffset, c.pictureOffset);
    EXPECT_EQ(e.audioChunkSize, c.audioSize);
    EXPECT_EQ(e.audioChunkPosition, c.audioPosition);
    EXPECT_EQ(e.flag, c.flag);
    EXPECT_EQ(e.field16, c.field16);
    EXPECT_EQ(e.field2, c.field2);
    EXPECT_EQ(e.field1, c.field1);
  }
}

TEST(IndexDecodeTest, HeaderFields) {
  HeaderFields h;
  h.audioAdjustment = 0xA5;
  h.frameRateCode = 31;
  h.sampleSizeCode = 2;
  h.layoutCode = 18;
  h.timecodeStart = 0x0ABCDEF1;
  auto bytes = IndexBytes(h, {});
  bytes[12] |= 0xF0;  // bits that are not the time code must not leak into it
  bytes[7] |= 0x07;
  const IndexHeader d = DecodeIndexHeader(bytes.data());
  EXPECT_EQ(d.audioPositionAdjustment, 0xA5);
  EXPECT_EQ(d.frameRateCode, 31);
  EXPECT_EQ(d.byte7Low, 3);
  EXPECT_EQ(d.audioSampleSizeCode, 2);
  EXPECT_EQ(d.audioLayoutCode, 18);
  EXPECT_EQ(d.timecodeStart, 0x0ABCDEF1u);
  EXPECT_EQ(d.byte12High, 0xF);
}

TEST(IndexDecodeTest, EntryPastTheEndReadsAsZeroAndFalse) {
  MediaFileDescriptor d = MakeGop({{P, 1}, {I, 0}});
  IndexEntry e;
  EXPECT_TRUE(ReadIndexEntry(d, 1, e));
  EXPECT_EQ(e.pictureType, I);
  e.pictureOffset = 77;
  EXPECT_FALSE(ReadIndexEntry(d, 2, e));
  EXPECT_EQ(e.pictureType, 0);
  EXPECT_EQ(e.pictureOffset, 0u);
  EXPECT_EQ(e.pictureSize, 0u);
  EXPECT_FALSE(ReadIndexEntry(d, 0xFFFFFFFFu, e));
}

TEST(FrameTablesTest, StreamOrderFollowsOffsets) {
  std::vector<EntryFields> entries(4);
  const std::uint64_t offsets[] = {0, 300, 100, 200};
  for (int i = 0; i < 4; ++i) entries[i].pictureOffset = offsets[i];
  entries[1].audioSize = 40;
  entries[3].audioSize = 8;
  MediaFileDescriptor d;
  BuildFrameTablesFromData(d, IndexBytes({}, entries), 1000);
  ASSERT_FALSE(d.indexData.empty());
  EXPECT_EQ(d.streamOrderList, (std::vector<std::uint32_t>{0, 2, 3, 1}));
  EXPECT_EQ(d.streamOrderMap.size(), 4u);
  // entries without audio are left out
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> chunks{{40, 1}, {8, 3}};
  EXPECT_EQ(d.audioChunkList, chunks);
}

TEST(FrameTablesTest, DuplicateOffsetKeepsTheLaterEntry) {
  std::vector<EntryFields> entries(3);
  entries[0].pictureOffset = 50;
  entries[1].pictureOffset = 10;
  entries[2].pictureOffset = 50;
  MediaFileDescriptor d;
  BuildFrameTablesFromData(d, IndexBytes({}, entries), 1000);
  ASSERT_FALSE(d.indexData.empty());
  EXPECT_EQ(d.streamOrderMap.size(), 2u);
  EXPECT_EQ(d.streamOrderMap.at(50), 2u);
  EXPECT_EQ(d.streamOrderList, (std::vector<std::uint32_t>{1, 2, 0}));
}

TEST(FrameTablesTest, EntryAtOrPastTheMediaEndRejectsTheIndex) {
  for (std::uint64_t offset : {999ull, 1000ull, 0x7FFFFFFFFFull}) {
    std::vector<EntryFields> entries(3);
    entries[1].pictureOffset = offset;
    entries[2].pictureOffset = 20;
    MediaFileDescriptor d;
    BuildFrameTablesFromData(d, IndexBytes({}, entries), 1000);
    EXPECT_EQ(d.indexData.empty(), offset >= 1000) << offset;
  }
}

TEST(FrameTablesTest, SizesOfTheIndexFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qelvex-index-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    std::uint64_t size;
    bool accepted;
    std::uint32_t entries;
  } cases[] = {
      {0, false, 0},        {1, false, 0}, {31, false, 0},  // no room for the header
      {32, true, 0},        {47, true, 0}, {48, true, 1},  {63, true, 1}, {26214400, true, (26214400 - 32) / 16},
      {26214401, false, 0},
  };
  for (const auto& c : cases) {
    const fs::path file = dir / "I01.PPN";
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      std::vector<char> zeros(c.size, 0);
      out.write(zeros.data(), std::streamsize(zeros.size()));
    }
    MediaFileDescriptor d;
    d.indexData.assign(5, 1);  // a failed read must not leave old data behind
    BuildFrameTables(d, tessel::utility::UTF8to16(file.string()), 1000);
    EXPECT_EQ(!d.indexData.empty(), c.accepted) << c.size;
    if (c.accepted) {
      EXPECT_EQ(IndexEntryCount(d), c.entries) << c.size;
    }
  }
  MediaFileDescriptor missing;
  BuildFrameTables(missing, tessel::utility::UTF8to16((dir / "none.PPN").string()), 1000);
  EXPECT_TRUE(missing.indexData.empty());
  fs::remove_all(dir);
}

TEST(StreamOrderTest, FirstIntraEntryCountsLeadingNonIntraPictures) {
  EXPECT_EQ(FirstIntraEntry(MakeGop({{I, 0}, {B2, 2}, {P, 1}})), 0u);
  EXPECT_EQ(FirstIntraEntry(MakeGop({{B2, 1}, {B2, 2}, {I, 0}, {P, 3}})), 2u);
  EXPECT_EQ(FirstIntraEntry(MakeGop({{P, 0}, {B1, 2}, {P, 1}, {I, 3}})), 3u);
  EXPECT_EQ(FirstIntraEntry(MakeGop({{P, 0}, {P, 1}})), 2u);  // none: the entry count
  EXPECT_EQ(FirstIntraEntry(MediaFileDescriptor{}), 0u);
}

// A closed group in display order I0 B1 B2 P3 B4 B5 P6, stored as
// I0 P3 B1 B2 P6 B4 B5.
TEST(StreamOrderTest, ReferencesInAClosedGroup) {
  const MediaFileDescriptor d = MakeGop({{I, 0}, {B2, 2}, {B2, 3}, {P, 1}, {B2, 5}, {B2, 6}, {P, 4}});
  const std::uint32_t N = index::kNoReference;
  struct Case {
    std::uint32_t entry, past, future;
  } cases[] = {{0, N, N}, {3, 0, N}, {1, 0, 3}, {2, 0, 3}, {6, 3, N}, {4, 3, 6}, {5, 3, 6}, {7, N, N}};
  for (const auto& c : cases) {
    std::uint32_t past = 1, future = 1;
    ReferencePair(d, c.entry, past, future);
    EXPECT_EQ(past, c.past) << c.entry;
    EXPECT_EQ(future, c.future) << c.entry;
  }
  std::uint32_t anchor = 1234;
  PreviousAnchor(d, 0, anchor);  // the first picture in stream order
  EXPECT_EQ(anchor, 1234u);
  PreviousAnchor(d, 4242, anchor);  // an offset no picture has
  EXPECT_EQ(anchor, 1234u);
  PreviousAnchor(d, 6000, anchor);  // B5 in stream: B4 then P6 before it
  EXPECT_EQ(anchor, 6u);
}

// Two open groups: display B0 B1 I2 B3 B4 P5 | B6 B7 I8 B9 B10 P11, stored as
// I2 B0 B1 P5 B3 B4 | I8 B6 B7 P11 B9 B10. The leading B pictures of the
// second group reach back to P5.
TEST(StreamOrderTest, ReferencesAndPrerollInOpenGroups) {
  const MediaFileDescriptor d = MakeGop(
      {{B2, 1}, {B2, 2}, {I, 0}, {B2, 4}, {B2, 5}, {P, 3}, {B2, 7}, {B2, 8}, {I, 6}, {B2, 10}, {B2, 11}, {P, 9}});
  const std::uint32_t N = index::kNoReference;
  struct Ref {
    std::uint32_t entry, past, future;
  } refs[] = {{2, N, N}, {0, N, 2}, {5, 2, N}, {3, 2, 5}, {8, N, N}, {6, 5, 8}, {7, 5, 8}, {11, 8, N}, {9, 8, 11}};
  for (const auto& c : refs) {
    std::uint32_t past = 0, future = 0;
    ReferencePair(d, c.entry, past, future);
    EXPECT_EQ(past, c.past) << c.entry;
    EXPECT_EQ(future, c.future) << c.entry;
  }
  // Preroll from each picture (by stream position) to where decoding starts.
  struct Preroll {
    int streamPos;
    bool found;
    std::int32_t distance;
  } prerolls[] = {
      {0, true, 0},    // I2
      {1, false, 0},   // B0: its past anchor is before the file
      {3, true, -3},   // P5 back to I2
      {4, true, -4},   // B3 needs P5 and I2
      {6, true, 0},    // I8
      {7, true, -7},   // B6 needs P5, whose group starts at I2
      {9, true, -3},   // P11 back to I8
      {10, true, -4},  // B9 back to I8
  };
  for (const auto& c : prerolls) {
    std::int32_t distance = 99;
    const bool found = PrerollDistance(d, d.streamOrderMap.find(1000u * c.streamPos), distance);
    EXPECT_EQ(found, c.found) << c.streamPos;
    if (c.found) {
      EXPECT_EQ(distance, c.distance) << c.streamPos;
    }
  }
  std::int32_t distance = 5;
  EXPECT_FALSE(PrerollDistance(d, d.streamOrderMap.end(), distance));
}
