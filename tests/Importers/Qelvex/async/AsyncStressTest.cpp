// Asynchronous importers under load, for ThreadSanitizer and
// AddressSanitizer: 8 workers, 4 importers on 2 clips, 4 host threads making
// random initiate, cancel, flush, get and delete calls (an importer deleted
// with its requests in flight, and a new one made in its place) for a
// bounded time. Every frame that arrives equals the synchronous path's.
//
// The time is a few seconds; longer under ThreadSanitizer, and
// QELVEX_STRESS_SECONDS sets it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <shared_mutex>
#include <thread>

#include "AsyncTestSupport.h"
#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "Host/WorkerPool.h"

namespace {

using namespace videotest;
using namespace asynctest;

#if defined(__SANITIZE_THREAD__)
constexpr double kDefaultSeconds = 20;
#else
constexpr double kDefaultSeconds = 3;
#endif

double StressSeconds() {
  if (const char* text = std::getenv("QELVEX_STRESS_SECONDS")) return std::atof(text);
  return kDefaultSeconds;
}

// A clip with the synchronous path's frames and compressed frames.
struct ReferenceClip {
  std::unique_ptr<CardFolder> cards;
  OpenClip clip;  // the open the importers are made for
  int frames = 0;
  std::vector<Picture> pictures;
  std::vector<std::vector<uint8_t>> compressed;
};

void MakeReference(ReferenceClip& r, cardgen::GopMode gop, int frames) {
  cardgen::CardOptions options;
  options.format = "720p59.94";
  options.gop = gop;
  options.frames = frames;
  r.cards = std::make_unique<CardFolder>(options);
  r.frames = frames;
  const std::u16string path = r.cards->Path(r.cards->Manifest().clips.front().mp4);
  OpenClip sync = Open(path);
  ASSERT_NE(sync.instance, nullptr);
  for (int f = 0; f < frames; ++f) {
    r.pictures.push_back(FetchPicture(sync, f));
    FpixHandle buffer = nullptr;
    ASSERT_EQ(RequestFrame(sync, f, OnlyFormat(PixelFormat_Compressed), &buffer), resultSuccess);
    r.compressed.push_back(Host::CustomBufferBytes(buffer));
    Fpix().Dispose(buffer);
  }
  Dispose(sync);
  r.clip = Open(path);
  ASSERT_NE(r.clip.instance, nullptr);
}

// One importer slot: calls hold the lock shared, deleting holds it alone.
struct Slot {
  std::shared_mutex lock;
  std::unique_ptr<Host::AsyncImporter> importer;
  ReferenceClip* clip = nullptr;
};

TEST(AsyncStress, RandomCallsFromHostThreadsOnSharedImportersDeliverOnlyTheRightFrames) {
  auto& pool = Host::WorkerPool::Instance();
  pool.WaitIdle();
  pool.SetWorkerCount(8);
  Host::ErrorLog::Instance().Clear();
  ReferenceClip clips[2];
  MakeReference(clips[0], cardgen::GopMode::Open, 24);
  MakeReference(clips[1], cardgen::GopMode::OpenLeading, 18);
  ASSERT_FALSE(HasFatalFailure());
  Host::FrameCache::Instance().Clear();

  Slot slots[4];
  for (int i = 0; i < 4; ++i) {
    slots[i].clip = &clips[i % 2];
    slots[i].importer = MakeImporter(slots[i].clip->clip);
    ASSERT_NE(slots[i].importer, nullptr);
  }

  std::atomic<int> wrong{0}, decoded{0}, compressed{0}, deletes{0}, failedCreations{0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(StressSeconds());
  auto drive = [&](uint32_t seed) {
    std::mt19937 random(seed);
    while (std::chrono::steady_clock::now() < end) {
      Slot& slot = slots[random() % 4];
      const int action = int(random() % 100);
      if (action < 3) {  // delete, requests in flight or not, and make another
        std::unique_lock<std::shared_mutex> alone(slot.lock);
        slot.importer.reset();
        ++deletes;
        int32_t result = -1;
        slot.importer = Host::AsyncImporter::Create(Plugin(), slot.clip->clip.instance, &result);
        if (!slot.importer) ++failedCreations;
        continue;
      }
      std::shared_lock<std::shared_mutex> shared(slot.lock);
      Host::AsyncImporter* importer = slot.importer.get();
      if (!importer) continue;
      const ReferenceClip& clip = *slot.clip;
      const int frame = int(random() % uint32_t(clip.frames));
      const int64_t time = FrameTime(clip.clip, frame) + int64_t(random() % 1000);
      const bool wantCompressed = random() % 4 == 0;
      const auto formats = wantCompressed ? OnlyFormat(PixelFormat_Compressed) : NativeFormat(clip.clip);
      if (action < 45) {
        importer->Request(time, formats);
      } else if (action < 55) {
        importer->Cancel(time, formats);
      } else if (action < 58) {
        importer->Flush();
      } else {
        FpixHandle buffer = nullptr;
        if (importer->Get(time, formats, &buffer) != asyncResultDone) continue;
        if (wantCompressed) {
          ++compressed;
          if (Host::CustomBufferBytes(buffer) != clip.compressed[size_t(frame)]) ++wrong;
        } else {
          ++decoded;
          if (!(CopyPicture(buffer) == clip.pictures[size_t(frame)])) ++wrong;
        }
        Fpix().Dispose(buffer);
      }
    }
  };
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) threads.emplace_back(drive, 100 + t);
  for (auto& t : threads) t.join();
  for (Slot& slot : slots) slot.importer.reset();
  pool.WaitIdle();
  pool.SetWorkerCount(0);

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(failedCreations.load(), 0);
  EXPECT_GT(decoded.load(), 0);
  EXPECT_GT(compressed.load(), 0);
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
  std::printf("stress: %d decoded and %d compressed frames checked, %d deletes\n", decoded.load(), compressed.load(),
              deletes.load());
  for (ReferenceClip& c : clips) Dispose(c.clip);
}

}  // namespace
