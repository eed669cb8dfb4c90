// Released planar buffers handed out again: through the suites a plug-in
// uses, within the host cache's budget, and from several threads at once.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Host/FrameCache.h"
#include "Host/PixelBuffer.h"
#include "Host/PixelBufferPool.h"
#include "Host/VideoSuites.h"

namespace {

constexpr uint32_t kYV17 = 0x37317679;
constexpr uint32_t kYVI7 = 0x37697679;

class PixelBufferPoolTest : public testing::Test {
 protected:
  void SetUp() override {
    Cache().Clear();
    Cache().SetBudget(Host::FrameCache::kDefaultBudgetBytes);
    Pool().Clear();
    mLiveAtStart = Host::PixelBuffer::LiveCount();
  }
  void TearDown() override {
    Cache().Clear();
    Cache().SetBudget(Host::FrameCache::kDefaultBudgetBytes);
    Pool().Clear();
    EXPECT_EQ(Host::PixelBuffer::LiveCount(), mLiveAtStart) << "buffers leaked";
  }
  static Host::FrameCache& Cache() { return Host::FrameCache::Instance(); }
  static Host::PixelBufferPool& Pool() { return Host::PixelBufferPool::Instance(); }

  FpixHandle Make(uint32_t format, uint32_t width, uint32_t height, bool clear = false) {
    FpixHandle handle = nullptr;
    EXPECT_EQ(creator.CreatePixelBuffer(&handle, FpixAccessReadWrite, format, width, height, clear, 0, 1, 1),
              FpixSuccess);
    return handle;
  }
  uint8_t* Pixels(FpixHandle handle) {
    char* pixels = nullptr;
    EXPECT_EQ(fpix.GetPixels(handle, FpixAccessReadWrite, &pixels), FpixSuccess);
    return reinterpret_cast<uint8_t*>(pixels);
  }
  static size_t Bytes(uint32_t format, uint32_t width, uint32_t height) {
    RK_PlanarLayout layout{};
    EXPECT_EQ(RK_GetPlanarLayout(format == kYV17 ? RK_PixelFormat_Planar420Progressive
                                                 : RK_PixelFormat_Planar420Interlaced,
                                 int32_t(width), int32_t(height), &layout),
              RK_Success);
    return layout.totalBytes;
  }

  const FpixSuite1& fpix = *Host::GetFpixSuite();
  const FpixCreatorSuite3& creator = *Host::GetFpixCreatorSuite();
  const FpixCacheSuite7& cache = *Host::GetFpixCacheSuite();
  size_t mLiveAtStart = 0;
};

TEST_F(PixelBufferPoolTest, AReleasedBlockServesTheNextBufferOfItsLayoutOnly) {
  FpixHandle first = Make(kYVI7, 64, 32);
  uint8_t* block = Pixels(first);
  const size_t bytes = Bytes(kYVI7, 64, 32);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % Host::PixelBufferPool::kBlockAlignment, 0u);
  std::memset(block, 0x5A, bytes);
  ASSERT_EQ(fpix.Dispose(first), FpixSuccess);
  EXPECT_EQ(Pool().BlockCount(), 1u);

  // Another layout of the same format, another format, a custom buffer: all
  // fresh, and the kept block stays.
  const size_t reusesBefore = Pool().Reuses();
  for (auto [format, width, height] : {std::tuple{kYVI7, 64u, 48u}, std::tuple{kYV17, 64u, 32u}}) {
    FpixHandle other = Make(format, width, height);
    EXPECT_NE(Pixels(other), block);
    fpix.Dispose(other);
  }
  FpixHandle custom = nullptr;
  ASSERT_EQ(creator.CreateCustomPixelBuffer(&custom, FpixAccessReadWrite, 0x30344D40, 1, 1, 1, 1, uint32_t(bytes)),
            FpixSuccess);
  EXPECT_NE(Pixels(custom), block);
  fpix.Dispose(custom);
  EXPECT_EQ(Pool().Reuses(), reusesBefore);

  // The same layout gets the block back with its old pixels, unless the
  // caller asks for a cleared buffer.
  FpixHandle again = Make(kYVI7, 64, 32);
  EXPECT_EQ(Pixels(again), block);
  EXPECT_EQ(Pool().Reuses(), reusesBefore + 1);
  EXPECT_EQ(Pixels(again)[bytes - 1], 0x5A);
  fpix.Dispose(again);
  FpixHandle cleared = Make(kYVI7, 64, 32, true);
  EXPECT_EQ(Pixels(cleared), block);
  const std::vector<uint8_t> zeros(bytes, 0);
  EXPECT_EQ(std::memcmp(Pixels(cleared), zeros.data(), bytes), 0);
  fpix.Dispose(cleared);
}

TEST_F(PixelBufferPoolTest, KeepsAFewBlocksPerLayoutWithinTheBudget) {
  const size_t bytes = Bytes(kYV17, 64, 32);
  std::vector<FpixHandle> held;
  for (int i = 0; i < 10; ++i) held.push_back(Make(kYV17, 64, 32));
  for (FpixHandle h : held) fpix.Dispose(h);
  EXPECT_EQ(Pool().BlockCount(), Host::PixelBufferPool::kBlocksPerLayout);

  // Cached entries and kept blocks share the budget; the blocks give way.
  Cache().SetBudget(5 * bytes);
  for (int32_t frame = 0; frame < 3; ++frame) {
    FpixHandle h = Make(kYV17, 128, 32);  // another layout, not taken from the pool
    cache.AddFrameToCache(1, 0, h, frame, nullptr, 0);
    fpix.Dispose(h);
    EXPECT_LE(Cache().BytesHeld() + Pool().BytesHeld(), 5 * bytes) << frame;
  }
  Cache().SetBudget(1);
  EXPECT_EQ(Pool().BlockCount(), 0u);
}

// Frames decoded one after another, each added to the cache and dropped by
// the caller as the plug-in does, some with a reference decoded in the
// middle of them (two buffers made before either is added): after the first
// few, every new buffer is an evicted one's block, and the cache with the
// pool stays in the budget, counting each block by its bytes. A small frame
// and a 1080-line one.
TEST_F(PixelBufferPoolTest, ASequenceOfFramesReusesEvictedBlocks) {
  for (auto [width, height] : {std::pair{256u, 64u}, std::pair{1920u, 1080u}}) {
    const size_t bytes = Bytes(kYVI7, width, height);
    for (size_t budgetBuffers : {Host::FrameCache::kSpareBuffers, size_t(6), size_t(12)}) {
      for (bool nested : {false, true}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height << ", " << budgetBuffers << " buffers"
                                        << (nested ? ", nested" : ""));
        Cache().Clear();
        Pool().Clear();
        Cache().SetBudget(budgetBuffers * bytes);
        const size_t reusesBefore = Pool().Reuses();
        size_t made = 0;
        int32_t frame = 0;
        while (frame < 120) {
          // Every third frame, as a B picture whose later reference is decoded
          // while its own buffer waits.
          const int count = nested && frame % 3 == 0 ? 2 : 1;
          std::vector<FpixHandle> handles;
          for (int i = 0; i < count; ++i, ++made) handles.push_back(Make(kYVI7, width, height));
          for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
            ASSERT_EQ(cache.AddFrameToCache(2, 0, *it, frame++, nullptr, 0), FpixSuccess);
            fpix.Dispose(*it);
            ASSERT_LE(Cache().BytesHeld() + Pool().BytesHeld(), budgetBuffers * bytes) << frame;
          }
        }
        // Fresh blocks only until the cache first fills.
        EXPECT_GE(Pool().Reuses() - reusesBefore, made - budgetBuffers - 1);
        // The cache keeps the most recent frames, short of the budget by the
        // blocks kept for the next ones.
        EXPECT_EQ(Cache().EntryCount(), budgetBuffers - Host::FrameCache::kSpareBlocks);
        EXPECT_EQ(Cache().BytesHeld(), Cache().EntryCount() * bytes);
        EXPECT_EQ(Pool().BytesHeld(), Pool().BlockCount() * bytes);
      }
    }
  }
}

TEST_F(PixelBufferPoolTest, ConcurrentBuffersAndCacheUseStayConsistent) {
  const size_t bytes = Bytes(kYVI7, 64, 32);
  Cache().SetBudget(8 * bytes);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 400; ++i) {
        const uint32_t height = (i + t) % 3 ? 32 : 48;
        FpixHandle h = Make(kYVI7, 64, height);
        uint8_t* pixels = Pixels(h);
        std::memset(pixels, t, 64);  // a block is one buffer's at a time
        if (i % 2) cache.AddFrameToCache(3, t, h, i, nullptr, 0);
        for (int k = 0; k < 64; ++k) ASSERT_EQ(pixels[k], uint8_t(t));
        fpix.Dispose(h);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_LE(Cache().BytesHeld() + Pool().BytesHeld(), 8 * bytes);
  EXPECT_EQ(Host::PixelBuffer::LiveCount(), mLiveAtStart + Cache().EntryCount());
}

}  // namespace
