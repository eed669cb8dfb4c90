// The Fpix Cache suite and the host cache behind it: keys, references held by
// the cache, least-recently-used eviction under the budget, raw frames, the
// record of additions, and concurrent use.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Host/FrameCache.h"
#include "Host/PixelBuffer.h"
#include "Host/VideoSuites.h"

namespace {

constexpr uint32_t kYV17 = 0x37317679;
constexpr uint32_t kYVI7 = 0x37697679;

class FrameCacheSuite : public testing::Test {
 protected:
  void SetUp() override {
    Host::FrameCache::Instance().Clear();
    Host::FrameCache::Instance().SetBudget(Host::FrameCache::kDefaultBudgetBytes);
    mLiveAtStart = Host::PixelBuffer::LiveCount();
  }
  void TearDown() override {
    Host::FrameCache::Instance().Clear();
    Host::FrameCache::Instance().SetBudget(Host::FrameCache::kDefaultBudgetBytes);
    EXPECT_EQ(Host::PixelBuffer::LiveCount(), mLiveAtStart) << "buffers leaked";
  }

  FpixHandle Make(uint32_t format, uint32_t width, uint32_t height) {
    FpixHandle handle = nullptr;
    EXPECT_EQ(creator.CreatePixelBuffer(&handle, FpixAccessReadWrite, format, width, height, 0, 0, 1, 1),
              FpixSuccess);
    return handle;
  }
  // Adds a buffer and drops the caller's reference, as the plug-in does.
  FpixHandle AddAndDrop(int32_t id, int32_t stream, int32_t frame, uint32_t format, uint32_t width, uint32_t height) {
    FpixHandle handle = Make(format, width, height);
    EXPECT_EQ(cache.AddFrameToCache(id, stream, handle, frame, nullptr, 0), FpixSuccess);
    EXPECT_EQ(fpix.Dispose(handle), FpixSuccess);
    return handle;
  }
  FpixHandle Get(int32_t id, int32_t stream, int32_t frame, std::vector<FrameFormat> formats) {
    FpixHandle out = reinterpret_cast<FpixHandle>(uintptr_t(1));
    const int32_t result = cache.GetFrameFromCache(id, stream, frame, int32_t(formats.size()),
                                                   formats.empty() ? nullptr : formats.data(), &out, nullptr, 0);
    EXPECT_EQ(result < 0, out == nullptr);
    return out;
  }

  const FpixSuite1& fpix = *Host::GetFpixSuite();
  const FpixCreatorSuite3& creator = *Host::GetFpixCreatorSuite();
  const FpixCacheSuite7& cache = *Host::GetFpixCacheSuite();
  size_t mLiveAtStart = 0;
};

TEST_F(FrameCacheSuite, EveryKeyFieldSeparatesEntries) {
  const FpixHandle stored = AddAndDrop(7, 1, 42, kYVI7, 960, 540);
  struct Case {
    const char* what;
    int32_t id, stream, frame;
    std::vector<FrameFormat> formats;
    bool hit;
  };
  const Case cases[] = {
      {"exact", 7, 1, 42, {{960, 540, kYVI7}}, true},
      {"any format", 7, 1, 42, {}, true},
      {"wildcards", 7, 1, 42, {{0, 0, 0}}, true},
      {"wildcard format", 7, 1, 42, {{960, 540, 0}}, true},
      {"other importer", 8, 1, 42, {{960, 540, kYVI7}}, false},
      {"other stream", 7, 0, 42, {{960, 540, kYVI7}}, false},
      {"other frame", 7, 1, 43, {{960, 540, kYVI7}}, false},
      {"other width", 7, 1, 42, {{1920, 540, kYVI7}}, false},
      {"other height", 7, 1, 42, {{960, 1080, kYVI7}}, false},
      {"other format", 7, 1, 42, {{960, 540, kYV17}}, false},
      {"second format hits", 7, 1, 42, {{1920, 1080, kYVI7}, {960, 540, kYVI7}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FpixHandle got = Get(c.id, c.stream, c.frame, c.formats);
    EXPECT_EQ(got != nullptr, c.hit);
    if (got) {
      EXPECT_EQ(got, stored);
      EXPECT_EQ(fpix.Dispose(got), FpixSuccess);
    }
  }
}

TEST_F(FrameCacheSuite, FormatsAreTriedInTheOrderGiven) {
  const FpixHandle full = AddAndDrop(1, 0, 5, kYVI7, 1920, 1080);
  const FpixHandle half = AddAndDrop(1, 0, 5, kYVI7, 960, 540);
  FpixHandle got = Get(1, 0, 5, {{960, 540, kYVI7}, {1920, 1080, kYVI7}});
  EXPECT_EQ(got, half);
  fpix.Dispose(got);
  got = Get(1, 0, 5, {{1920, 1080, kYVI7}, {960, 540, kYVI7}});
  EXPECT_EQ(got, full);
  fpix.Dispose(got);
}

TEST_F(FrameCacheSuite, TheCacheHoldsItsOwnReferenceAndReplacesByKey) {
  FpixHandle first = AddAndDrop(1, 0, 0, kYV17, 64, 32);
  FpixHandle got = Get(1, 0, 0, {{64, 32, kYV17}});
  ASSERT_EQ(got, first) << "the caller's dispose left the cache's reference";
  EXPECT_EQ(Host::PixelBuffer::FromHandle(got)->RefCount(), 2u);
  fpix.Dispose(got);

  // The same key again replaces the entry and drops the old buffer.
  FpixHandle second = Make(kYV17, 64, 32);
  ASSERT_EQ(cache.AddFrameToCache(1, 0, second, 0, nullptr, 0), FpixSuccess);
  EXPECT_EQ(Host::PixelBuffer::FromHandle(first), nullptr);
  EXPECT_EQ(Host::FrameCache::Instance().EntryCount(), 1u);
  got = Get(1, 0, 0, {});
  EXPECT_EQ(got, second);
  fpix.Dispose(got);
  fpix.Dispose(second);

  EXPECT_EQ(cache.AddFrameToCache(1, 0, nullptr, 0, nullptr, 0), FpixErrorArgument);
  FpixHandle out = nullptr;
  EXPECT_EQ(cache.GetFrameFromCache(1, 0, 0, 1, nullptr, &out, nullptr, 0), FpixErrorArgument);
}

TEST_F(FrameCacheSuite, EvictsLeastRecentlyUsedOverBudgetButKeepsBuffersInUse) {
  // Four frames of one size; room for three.
  RK_PlanarLayout layout;
  ASSERT_EQ(RK_GetPlanarLayout(RK_PixelFormat_Planar420Progressive, 64, 32, &layout), RK_Success);
  Host::FrameCache::Instance().SetBudget(3 * layout.totalBytes);
  AddAndDrop(1, 0, 0, kYV17, 64, 32);
  AddAndDrop(1, 0, 1, kYV17, 64, 32);
  AddAndDrop(1, 0, 2, kYV17, 64, 32);
  FpixHandle held = Get(1, 0, 0, {});  // frame 0 becomes the most recent
  ASSERT_NE(held, nullptr);
  AddAndDrop(1, 0, 3, kYV17, 64, 32);  // frame 1 is now the oldest and goes
  EXPECT_EQ(Host::FrameCache::Instance().Evictions(), 1u);
  EXPECT_EQ(Host::FrameCache::Instance().BytesHeld(), 3 * layout.totalBytes);
  for (int32_t frame : {0, 2, 3}) {
    FpixHandle got = Get(1, 0, frame, {});
    EXPECT_NE(got, nullptr) << frame;
    fpix.Dispose(got);
  }
  EXPECT_EQ(Get(1, 0, 1, {}), nullptr);

  // Shrinking the budget to less than one frame keeps only the newest entry;
  // a buffer the caller still holds stays valid.
  AddAndDrop(1, 0, 4, kYV17, 64, 32);
  Host::FrameCache::Instance().SetBudget(1);
  EXPECT_EQ(Host::FrameCache::Instance().EntryCount(), 1u);
  FpixHandle newest = Get(1, 0, 4, {});
  EXPECT_NE(newest, nullptr);
  fpix.Dispose(newest);
  FpixRect bounds;
  EXPECT_EQ(fpix.GetBounds(held, &bounds), FpixSuccess);
  EXPECT_EQ(fpix.Dispose(held), FpixSuccess);
}

TEST_F(FrameCacheSuite, RawFramesAreKeyedByTextAndShareTheRecordOfAdditions) {
  FpixHandle raw = nullptr;
  ASSERT_EQ(creator.CreateCustomPixelBuffer(&raw, FpixAccessReadWrite, 0x30344D40, 1, 1, 1, 1, 100), FpixSuccess);
  AddAndDrop(3, 0, 9, kYVI7, 64, 32);
  ASSERT_EQ(cache.AddRawFrameToCache("0a1b2c3d-0000-0000-0000-000000000001", raw), FpixSuccess);
  fpix.Dispose(raw);
  AddAndDrop(3, 0, 8, kYVI7, 64, 32);

  FpixHandle got = reinterpret_cast<FpixHandle>(uintptr_t(1));
  EXPECT_EQ(cache.GetRawFrameFromCache("0a1b2c3d-0000-0000-0000-000000000001", &got), FpixSuccess);
  EXPECT_EQ(got, raw);
  fpix.Dispose(got);
  EXPECT_EQ(cache.GetRawFrameFromCache("0a1b2c3d-0000-0000-0000-000000000002", &got), FpixSuccess);
  EXPECT_EQ(got, nullptr) << "a miss leaves the handle null";
  EXPECT_EQ(cache.GetRawFrameFromCache(nullptr, &got), FpixErrorArgument);

  const auto additions = Host::FrameCache::Instance().Additions();
  ASSERT_EQ(additions.size(), 3u);
  EXPECT_FALSE(additions[0].raw);
  EXPECT_EQ(additions[0].key, (Host::FrameKey{3, 0, 9, 64, 32, kYVI7}));
  EXPECT_TRUE(additions[1].raw);
  EXPECT_EQ(additions[1].rawKey, "0a1b2c3d-0000-0000-0000-000000000001");
  EXPECT_EQ(additions[2].key.frame, 8);

  // Flushing an importer drops its decoded frames; raw frames go by key.
  EXPECT_EQ(cache.FlushImporter(3), FpixSuccess);
  EXPECT_EQ(Get(3, 0, 9, {}), nullptr);
  EXPECT_EQ(cache.RemoveRawFrame("0a1b2c3d-0000-0000-0000-000000000001"), FpixSuccess);
  EXPECT_EQ(Host::FrameCache::Instance().EntryCount(), 0u);
}

TEST_F(FrameCacheSuite, RemoveFrameDropsEverySizeOfThatFrameOnly) {
  AddAndDrop(2, 0, 10, kYVI7, 64, 32);
  AddAndDrop(2, 0, 10, kYVI7, 32, 32);
  AddAndDrop(2, 0, 11, kYVI7, 64, 32);
  AddAndDrop(2, 1, 10, kYVI7, 64, 32);
  EXPECT_EQ(cache.RemoveFrame(2, 0, 10), FpixSuccess);
  EXPECT_EQ(Get(2, 0, 10, {}), nullptr);
  for (auto [stream, frame] : {std::pair{0, 11}, std::pair{1, 10}}) {
    FpixHandle got = Get(2, stream, frame, {});
    EXPECT_NE(got, nullptr);
    fpix.Dispose(got);
  }
}

TEST_F(FrameCacheSuite, ConcurrentAddsAndLookupsKeepCountsRight) {
  RK_PlanarLayout layout;
  ASSERT_EQ(RK_GetPlanarLayout(RK_PixelFormat_Planar420Interlaced, 64, 32, &layout), RK_Success);
  Host::FrameCache::Instance().SetBudget(20 * layout.totalBytes);  // evictions happen all along
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const int32_t frame = (i * 7 + t) % 40;
        FpixHandle got = Get(1, 0, frame, {{64, 32, kYVI7}});
        if (got) {
          FpixRect bounds;
          EXPECT_EQ(fpix.GetBounds(got, &bounds), FpixSuccess);
          fpix.Dispose(got);
        } else {
          AddAndDrop(1, 0, frame, kYVI7, 64, 32);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_LE(Host::FrameCache::Instance().BytesHeld(), 20 * layout.totalBytes);
  EXPECT_EQ(Host::PixelBuffer::LiveCount(), mLiveAtStart + Host::FrameCache::Instance().EntryCount());
}

}  // namespace
