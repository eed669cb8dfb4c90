// The description's frame table around the size where it is converted in
// parallel chunks: 512 and 513 pairs (and a table with a partial last chunk)
// come out of the JSON text, as Python reads it, in the order they went in.
#include <gtest/gtest.h>

#include "ParsedDescription.h"
#include "async/FrameFormatDescription.h"

namespace {

TEST(StorageFramesJson, EveryPairKeepsItsPlaceOnBothSidesOfTheParallelThreshold) {
  for (size_t n : {size_t(0), size_t(1), size_t(31), size_t(512), size_t(513), size_t(544), size_t(2085)}) {
    SCOPED_TRACE(n);
    Qelvex::FrameFormatDescription description;
    description.mPixelFormat = 0x30344D40;
    description.mBitrate = 25000000;
    for (size_t i = 0; i < n; ++i)
      description.mStorageFrames.emplace_back(int64_t(i * 7919 % (n + 1)), -int64_t(i % 15));
    description.mEstimatedStreamSize = 0xFFFFFFFFFFull;
    const tessel::UTF16String text = Qelvex::FormatDescriptionJSON(description);
    std::string bytes;
    for (char16_t unit : text) {
      bytes.push_back(char(unit & 0xFF));
      bytes.push_back(char(unit >> 8));
    }
    const asynctest::ParsedDescription parsed = asynctest::ParseDescription(bytes);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.storageFrames, description.mStorageFrames);
    EXPECT_EQ(parsed.scalars.at("mEstimatedStreamSize"), "int 1099511627775");
  }
}

}  // namespace
