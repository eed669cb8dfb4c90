// The host's reader of a compressed stream's description: what it takes
// from the plug-in's text, and the texts it refuses without reading past
// them.
#include <gtest/gtest.h>

#include "Host/StreamDescription.h"

namespace {

TEST(StreamDescription, ReadsEveryMemberAndSkipsUnknownOnes) {
  const std::string text =
      "{\"mPixelFormat\":808734016,\"mBitrate\":35000000,\"mIFrameOnly\":false,"
      "\"mStorageFrames\":[[0,0],[3,-1],[1,-1],[2,-2],[4,0]],\"later\":{\"a\":[1.5,\"x\\\"y\",null,true]},"
      "\"mEstimatedStreamSize\":18446744073709551615,\"mOrigin\":0}";
  Host::StreamDescription d;
  std::string why;
  ASSERT_TRUE(Host::ParseStreamDescription(text, d, why)) << why;
  EXPECT_EQ(d.pixelFormat, 0x30344D40u);
  EXPECT_EQ(d.bitrate, 35000000);
  EXPECT_FALSE(d.iFrameOnly);
  EXPECT_EQ(d.estimatedStreamSize, UINT64_MAX);
  EXPECT_EQ(d.storageFrames.size(), 5u);
  EXPECT_EQ(d.StorageOrder(), (std::vector<int64_t>{0, 2, 3, 1, 4}));
  EXPECT_EQ(d.DecodeStarts(), (std::vector<int64_t>{0, 4}));
  // The plug-in's own layout with blanks and line breaks reads the same.
  Host::StreamDescription spaced;
  ASSERT_TRUE(Host::ParseStreamDescription(
      " {\n \"mPixelFormat\" : 808734016 ,\n \"mStorageFrames\" : [ [ 0 , 0 ] ]\n }\n", spaced, why))
      << why;
  EXPECT_EQ(spaced.storageFrames.size(), 1u);
  // The pairs as given, and an exponent inside a skipped member.
  Host::StreamDescription plain;
  ASSERT_TRUE(Host::ParseStreamDescription(
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[[0,0],[2,-2],[1,-1]],\"mOther\":{\"a\":[1,1.5e3]}}", plain,
      why))
      << why;
  EXPECT_EQ(plain.storageFrames, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {2, -2}, {1, -1}}));
}

TEST(StreamDescription, RefusesWhatIsNotADescription) {
  const char* texts[] = {
      "",
      "[]",
      "{",
      "{}",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[[0,0]]",
      "{\"mPixelFormat\":808734016}",
      "{\"mStorageFrames\":[]}",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[[1]]}",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[[1,2,3]]}",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[[1,2.5]]}",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[[0.5,0]]}",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[[1,99999999999999999999]]}",
      "{\"mPixelFormat\":-1,\"mStorageFrames\":[]}",
      "{\"mPixelFormat\":4294967296,\"mStorageFrames\":[]}",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[],\"mIFrameOnly\":1}",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[]} trailing",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[],\"x\":\"unterminated}",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[],\"x\":[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]}",
      "{\"mPixelFormat\":808734016,\"mStorageFrames\":[],\"x\":\"\\u12\"}",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Host::StreamDescription d;
    std::string why;
    EXPECT_FALSE(Host::ParseStreamDescription(text, d, why));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
