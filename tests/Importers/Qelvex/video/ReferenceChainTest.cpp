// Frame fetches on a synthetic picture index, straight through the plug-in's
// video code with the reference host's suites: how far references are
// followed and what is left allocated.
#include <gtest/gtest.h>

#include <vector>

#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "Host/PixelBuffer.h"
#include "Host/SuiteRegistry.h"
#include "Host/VideoSuites.h"
#include "SuiteCache.h"
#include "index/PictureIndex.h"
#include "video/FetchFrame.h"

namespace {

constexpr uint32_t kYV17 = 0x37317679;

// An index of one I picture followed by P pictures only, each 100 bytes. No
// MP4 file is open, so no picture can be read.
Qelvex::MediaFileDescriptor AllPredicted(uint32_t pictures) {
  std::vector<uint8_t> data(Qelvex::index::kHeaderSize + size_t(pictures) * Qelvex::index::kEntrySize, 0);
  for (uint32_t i = 0; i < pictures; ++i) {
    const uint64_t type = i == 0 ? Qelvex::kPictureI : Qelvex::kPictureP;
    const uint64_t word = (type << 61) | (uint64_t(100) << 40) | uint64_t(i) * 100;
    for (int b = 0; b < 8; ++b)
      data[Qelvex::index::kHeaderSize + size_t(i) * Qelvex::index::kEntrySize + size_t(b)] =
          uint8_t(word >> (56 - 8 * b));
  }
  Qelvex::MediaFileDescriptor descriptor;
  descriptor.mediaPath = u"/cards/synthetic.MP4";
  descriptor.frameCount = pictures;
  Qelvex::BuildFrameTablesFromData(descriptor, std::move(data), uint64_t(pictures) * 100 + 100);
  return descriptor;
}

class ReferenceChain : public testing::Test {
 protected:
  void SetUp() override {
    Qelvex::SuiteCache::Get().RegisterBasicSuite(Host::SuiteRegistry::GetBasicSuite());
    Host::FrameCache::Instance().Clear();
    Host::ErrorLog::Instance().Clear();
    mBuffer.assign(Qelvex::index::kMaxPictureSize, 0);
    // A data buffer without a decoder handle: nothing here reaches the decoder.
    mDecoder.mDataBuffer = mBuffer.data();
    mDecoder.mPrimed = true;
    mContext.decoder = &mDecoder;
    mContext.importerID = 77;
    mContext.pixelFormat = kYV17;
    mContext.frameWidth = 64;
    mContext.frameHeight = 32;
    mContext.aspectNumerator = mContext.aspectDenominator = 1;
  }
  void TearDown() override { Host::FrameCache::Instance().Clear(); }

  std::vector<uint8_t> mBuffer;
  Qelvex::DecoderInstanceData mDecoder;
  Qelvex::FetchContext mContext;
};

TEST_F(ReferenceChain, UnreadablePicturesAreStillDeliveredCachedAndReported) {
  const auto descriptor = AllPredicted(6);
  ASSERT_FALSE(descriptor.indexData.empty());
  FpixHandle frame = nullptr;
  ASSERT_EQ(Qelvex::FetchFrame(mContext, descriptor, 5, &frame, 0, 0), 0);
  ASSERT_NE(frame, nullptr);
  // The whole chain back to the I picture went into the cache, oldest first,
  // with one error for each picture.
  const auto additions = Host::FrameCache::Instance().Additions();
  ASSERT_EQ(additions.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(additions[size_t(i)].key.frame, i);
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 6u);
  EXPECT_EQ(Host::PixelBuffer::FromHandle(frame)->Data()[0], 0x51) << "the failure colour, not stale memory";
  Host::PixelBuffer::FromHandle(frame)->Release();
}

TEST_F(ReferenceChain, AChainDeeperThanTheLimitFailsWithNothingLeftBehind) {
  const uint32_t pictures = Qelvex::kMaxReferenceDepth + 10;
  const auto descriptor = AllPredicted(pictures);
  const size_t liveBefore = Host::PixelBuffer::LiveCount();
  FpixHandle frame = reinterpret_cast<FpixHandle>(uintptr_t(1));
  EXPECT_EQ(Qelvex::FetchFrame(mContext, descriptor, pictures - 1, &frame, 0, 0), Qelvex::kFetchFailed);
  EXPECT_EQ(frame, nullptr);
  EXPECT_EQ(Host::PixelBuffer::LiveCount(), liveBefore + Host::FrameCache::Instance().EntryCount());
  // Within the limit the same index delivers.
  ASSERT_EQ(Qelvex::FetchFrame(mContext, descriptor, Qelvex::kMaxReferenceDepth, &frame, 0, 0), 0);
  ASSERT_NE(frame, nullptr);
  Host::PixelBuffer::FromHandle(frame)->Release();
}

TEST_F(ReferenceChain, AClosedDecoderDeliversNothing) {
  const auto descriptor = AllPredicted(3);
  mDecoder.mDataBuffer = nullptr;
  FpixHandle frame = nullptr;
  EXPECT_EQ(Qelvex::FetchFrame(mContext, descriptor, 0, &frame, 0, 0), Qelvex::kFetchFailed);
  EXPECT_EQ(frame, nullptr);
  EXPECT_EQ(Host::FrameCache::Instance().EntryCount(), 0u);
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

}  // namespace
