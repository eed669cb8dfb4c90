// Raw frames (compressed pictures under a text key) in the host's frame
// cache: one memory budget and one least-recently-used order with decoded
// frames, replacement by key, buffers that outlive eviction, concurrent use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Host/FrameCache.h"
#include "Host/PixelBuffer.h"
#include "Host/VideoSuites.h"

namespace {

constexpr uint32_t kYVI7 = 0x37697679;
constexpr uint32_t kCompressed = 0x30344D40;

class RawFrameCache : public testing::Test {
 protected:
  void SetUp() override {
    Host::FrameCache::Instance().Clear();
    ASSERT_EQ(RK_GetPlanarLayout(RK_PixelFormat_Planar420Interlaced, 64, 32, &layout), RK_Success);
    unit = layout.totalBytes;
    liveAtStart = Host::PixelBuffer::LiveCount();
  }
  void TearDown() override {
    Host::FrameCache::Instance().Clear();
    Host::FrameCache::Instance().SetBudget(Host::FrameCache::kDefaultBudgetBytes);
    EXPECT_EQ(Host::PixelBuffer::LiveCount(), liveAtStart) << "buffers leaked";
  }

  // A compressed picture of `bytes` bytes, each byte = fill, added under key;
  // the caller's reference is dropped, as the plug-in does.
  FpixHandle AddRaw(const std::string& key, uint32_t bytes, uint8_t fill) {
    FpixHandle raw = nullptr;
    EXPECT_EQ(creator.CreateCustomPixelBuffer(&raw, FpixAccessReadWrite, kCompressed, 1, 1, 1, 1, bytes),
              FpixSuccess);
    char* data = nullptr;
    EXPECT_EQ(fpix.GetPixels(raw, FpixAccessReadWrite, &data), FpixSuccess);
    std::memset(data, fill, bytes);
    EXPECT_EQ(cache.AddRawFrameToCache(key.c_str(), raw), FpixSuccess);
    EXPECT_EQ(fpix.Dispose(raw), FpixSuccess);
    return raw;
  }
  FpixHandle GetRaw(const std::string& key) {
    FpixHandle out = reinterpret_cast<FpixHandle>(uintptr_t(1));
    EXPECT_EQ(cache.GetRawFrameFromCache(key.c_str(), &out), FpixSuccess);
    return out;
  }
  bool HasRaw(const std::string& key) {
    FpixHandle got = GetRaw(key);
    fpix.Dispose(got);
    return got != nullptr;
  }
  void AddDecoded(int32_t frame) {
    FpixHandle handle = nullptr;
    ASSERT_EQ(creator.CreatePixelBuffer(&handle, FpixAccessReadWrite, kYVI7, 64, 32, 0, 0, 1, 1), FpixSuccess);
    ASSERT_EQ(cache.AddFrameToCache(1, 0, handle, frame, nullptr, 0), FpixSuccess);
    fpix.Dispose(handle);
  }
  bool HasDecoded(int32_t frame) {
    FpixHandle got = nullptr;
    cache.GetFrameFromCache(1, 0, frame, 0, nullptr, &got, nullptr, 0);
    fpix.Dispose(got);
    return got != nullptr;
  }

  const FpixSuite1& fpix = *Host::GetFpixSuite();
  const FpixCreatorSuite3& creator = *Host::GetFpixCreatorSuite();
  const FpixCacheSuite7& cache = *Host::GetFpixCacheSuite();
  RK_PlanarLayout layout{};
  uint32_t unit = 0;
  size_t liveAtStart = 0;
};

TEST_F(RawFrameCache, RawAndDecodedFramesShareOneBudgetAndOneRecencyOrder) {
  Host::FrameCache& frames = Host::FrameCache::Instance();
  frames.SetBudget(3 * size_t(unit));  // room for three entries of one unit each
  AddDecoded(0);
  AddRaw("raw-a", unit, 1);
  AddDecoded(1);
  EXPECT_TRUE(HasDecoded(0));  // oldest first now: raw-a, 1, 0
  AddRaw("raw-b", unit, 2);    // raw-a goes
  EXPECT_FALSE(HasRaw("raw-a"));
  EXPECT_TRUE(HasDecoded(1));
  EXPECT_TRUE(HasDecoded(0));
  EXPECT_TRUE(HasRaw("raw-b"));  // order now: 1, 0, raw-b
  AddDecoded(2);                 // decoded 1 goes, the raw frame used last stays
  EXPECT_FALSE(HasDecoded(1));
  EXPECT_TRUE(HasRaw("raw-b"));
  EXPECT_EQ(frames.Evictions(), 2u);
  EXPECT_EQ(frames.BytesHeld(), 3 * size_t(unit));

  // A raw frame larger than the whole budget is kept alone, like a decoded one.
  AddRaw("raw-big", 4 * unit, 3);
  EXPECT_EQ(frames.EntryCount(), 1u);
  EXPECT_TRUE(HasRaw("raw-big"));
  EXPECT_EQ(frames.BytesHeld(), 4 * size_t(unit));
}

TEST_F(RawFrameCache, TheSameKeyReplacesAndABufferInUseOutlivesEviction) {
  const FpixHandle first = AddRaw("key", 1000, 0x11);
  FpixHandle held = GetRaw("key");
  ASSERT_EQ(held, first);
  const FpixHandle second = AddRaw("key", 3000, 0x22);
  EXPECT_EQ(Host::FrameCache::Instance().EntryCount(), 1u);
  EXPECT_EQ(Host::FrameCache::Instance().BytesHeld(), 3000u) << "the replaced frame's bytes leave the budget";
  FpixHandle now = GetRaw("key");
  EXPECT_EQ(now, second);
  fpix.Dispose(now);

  // The first buffer left the cache but the holder's reference keeps it whole.
  char* data = nullptr;
  ASSERT_EQ(fpix.GetPixels(held, FpixAccessRead, &data), FpixSuccess);
  EXPECT_EQ(std::string(data, 1000), std::string(1000, '\x11'));
  EXPECT_EQ(fpix.Dispose(held), FpixSuccess);
  EXPECT_EQ(Host::PixelBuffer::FromHandle(first), nullptr) << "gone with the last reference";

  // Adding the cached buffer again under its own key keeps it alive.
  FpixHandle again = GetRaw("key");
  EXPECT_EQ(cache.AddRawFrameToCache("key", again), FpixSuccess);
  fpix.Dispose(again);
  EXPECT_TRUE(HasRaw("key"));
  EXPECT_EQ(Host::FrameCache::Instance().BytesHeld(), 3000u);
}

TEST_F(RawFrameCache, BadArgumentsAreRefusedWithoutTouchingTheCache) {
  AddRaw("kept", 10, 0);
  FpixHandle raw = nullptr;
  ASSERT_EQ(creator.CreateCustomPixelBuffer(&raw, FpixAccessReadWrite, kCompressed, 1, 1, 1, 1, 10), FpixSuccess);
  EXPECT_EQ(cache.AddRawFrameToCache(nullptr, raw), FpixErrorArgument);
  EXPECT_EQ(cache.AddRawFrameToCache("other", nullptr), FpixErrorArgument);
  fpix.Dispose(raw);
  EXPECT_EQ(cache.AddRawFrameToCache("other", raw), FpixErrorArgument) << "a disposed handle";
  EXPECT_EQ(cache.GetRawFrameFromCache("kept", nullptr), FpixErrorArgument);
  EXPECT_EQ(cache.RemoveRawFrame(nullptr), FpixErrorArgument);
  EXPECT_EQ(Host::FrameCache::Instance().EntryCount(), 1u);
  EXPECT_FALSE(HasRaw("other"));
  EXPECT_FALSE(HasRaw("")) << "the empty key is a key like any other";
}

TEST_F(RawFrameCache, ConcurrentPushesAndLookupsUnderEviction) {
  Host::FrameCache::Instance().SetBudget(16 * size_t(unit));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 400; ++i) {
        const int frame = (i * 5 + t) % 48;
        const std::string key = "frame-" + std::to_string(frame);
        if (FpixHandle got = GetRaw(key)) {
          char* data = nullptr;
          EXPECT_EQ(fpix.GetPixels(got, FpixAccessRead, &data), FpixSuccess);
          EXPECT_EQ(uint8_t(data[unit - 1]), uint8_t(frame)) << "the bytes belong to the key";
          fpix.Dispose(got);
        } else if (i % 3) {
          AddRaw(key, unit, uint8_t(frame));
        } else {
          AddDecoded(frame);
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(Host::FrameCache::Instance().BytesHeld(), 16 * size_t(unit));
  EXPECT_EQ(Host::PixelBuffer::LiveCount(), liveAtStart + Host::FrameCache::Instance().EntryCount());
}

}  // namespace
