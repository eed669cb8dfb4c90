// The C interface as its callers see it: instance life cycle and what the
// parse helpers report.
#include <gtest/gtest.h>

#include "Peers.h"
#include "StreamDecoder/StreamDecoder.h"

namespace {

TEST(StreamDecoderApi, InstanceOwnsItsBuffer) {
  // The caller's record is passed through, whatever it holds.
  const int32_t callerRecord = 7;
  StreamDecoder_Handle h = nullptr;
  uint8_t* buffer = nullptr;
  ASSERT_EQ(StreamDecoder_OpenBufferInstance(&callerRecord, 0x180000, &h, &buffer), 0);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(buffer, nullptr);
  buffer[0] = 1;
  buffer[0x180000 - 1] = 2;  // the whole size is writable
  StreamDecoder_SequenceInfo info;
  EXPECT_EQ(StreamDecoder_GetSequenceInfo(h, &info), StreamDecoder_ErrorNoSequence);
  EXPECT_EQ(StreamDecoder_SetOption(h, StreamDecoder_OptionSliceThreads, 0), 0);
  EXPECT_NE(StreamDecoder_SetOption(h, 999, 0), 0);
  EXPECT_EQ(StreamDecoder_CloseFile(h), 0);
  EXPECT_EQ(StreamDecoder_CloseFile(nullptr), 0);
  EXPECT_NE(StreamDecoder_OpenBufferInstance(nullptr, 0x180000, nullptr, &buffer), 0);
  EXPECT_EQ(buffer, nullptr);
}

TEST(StreamDecoderApi, ParseHelpersReportSequenceAndPicture) {
  sdtest::EncodeOptions o;
  o.width = 200;
  o.height = 120;
  o.frames = 3;
  o.interlaced = true;
  std::vector<uint8_t> s = sdtest::EncodeWithLibav(o);
  StreamDecoder_SequenceInfo seq{};
  ASSERT_EQ(StreamDecoder_ParseSequence(s.data(), s.size(), &seq), 0);
  EXPECT_EQ(seq.displayWidth, 200);
  EXPECT_EQ(seq.displayHeight, 120);
  EXPECT_EQ(seq.codedWidth, 208);
  EXPECT_EQ(seq.codedHeight, 128);  // interlaced: whole pairs of field macroblock rows
  EXPECT_EQ(seq.chromaFormat, 1);
  EXPECT_EQ(seq.progressiveSequence, 0);
  EXPECT_EQ(seq.mpeg2, 1);
  StreamDecoder_PictureInfo pic{};
  ASSERT_EQ(StreamDecoder_ParsePicture(s.data(), s.size(), &pic), 0);
  EXPECT_EQ(pic.pictureType, 1);
  EXPECT_EQ(pic.hasSequenceHeader, 1);
  EXPECT_EQ(pic.hasGopHeader, 1);
  EXPECT_EQ(pic.pictureStructure, 3);
  const uint8_t junk[] = {1, 2, 3, 0, 0, 1, 0xB7};
  EXPECT_NE(StreamDecoder_ParseSequence(junk, sizeof junk, &seq), 0);
  EXPECT_NE(StreamDecoder_ParsePicture(junk, sizeof junk, &pic), 0);
}

}  // namespace
