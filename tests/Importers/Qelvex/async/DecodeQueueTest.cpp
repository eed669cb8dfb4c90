// The decode queue on the reference host's worker pool, with the work of a
// request replaced by a probe: units and references, which requests Cancel
// and CancelAll withdraw, and that CancelAll waits for every worker of the
// queue, not just the first to finish.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "Host/SuiteRegistry.h"
#include "Host/WorkerPool.h"
#include "SuiteCache.h"
#include "async/XDCAMEXDecodeQueue.h"

namespace {

using Qelvex::DecodeRequest;
using tessel::classref::InterfaceRef;

// Records what reaches ProcessRequest; optionally holds each request until
// released, or throws.
class Probe : public Qelvex::XDCAMEXDecodeQueue {
 public:
  static InterfaceRef<Probe> Make(bool registered, std::atomic<bool>* destroyed = nullptr) {
    InterfaceRef<Probe> probe(new Probe(destroyed));
    if (registered) probe->Register();
    return probe;
  }
  ~Probe() override {
    if (mDestroyed) *mDestroyed = true;
  }

  std::vector<DecodeRequest> Seen() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSeen;
  }
  void HoldRequests() { mHold = true; }
  void ThrowOnRequests() { mThrow = true; }
  using Qelvex::XDCAMEXDecodeQueue::Release;
  // Lets `count` held requests go on.
  void Release(int count) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReleases += count;
    mChanged.notify_all();
  }
  void WaitUntilHolding(int count) {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [&] { return mHolding >= count; });
  }

 protected:
  void ProcessRequest(const DecodeRequest& request) override {
    std::unique_lock<std::mutex> lock(mMutex);
    mSeen.push_back(request);
    if (mThrow) throw std::runtime_error("probe");
    if (!mHold) return;
    ++mHolding;
    mChanged.notify_all();
    mChanged.wait(lock, [&] { return mReleases > 0; });
    --mReleases;
    --mHolding;
  }

 private:
  explicit Probe(std::atomic<bool>* destroyed) : mDestroyed(destroyed) {}
  std::atomic<bool>* mDestroyed;
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<DecodeRequest> mSeen;
  bool mHold = false;
  bool mThrow = false;
  int mHolding = 0;
  int mReleases = 0;
};

DecodeRequest Request(uint32_t frame, int32_t importerID = 1, uint32_t pixelFormat = PixelFormat_YUV420Interlaced) {
  DecodeRequest request;
  request.frame = frame;
  request.importerID = importerID;
  request.streamIndex = 0;
  request.pixelAspectRatio = {4, 3};
  request.width = 1440;
  request.height = 1080;
  request.pixelFormat = pixelFormat;
  return request;
}

class DecodeQueue : public testing::Test {
 protected:
  void SetUp() override { Qelvex::SuiteCache::Get().RegisterBasicSuite(Host::SuiteRegistry::GetBasicSuite()); }
  void TearDown() override { Host::WorkerPool::Instance().WaitIdle(); }
};

TEST_F(DecodeQueue, EachEnqueueIsOneUnitAndTheQueueOutlivesItsCreatorUntilTheLastUnitRan) {
  auto& pool = Host::WorkerPool::Instance();
  pool.WaitIdle();
  const size_t registrations = pool.RegistrationCount();
  std::atomic<bool> destroyed{false};
  auto probe = Probe::Make(true, &destroyed);
  ASSERT_TRUE(probe->IsRegistered());
  EXPECT_EQ(pool.RegistrationCount(), registrations + 1);
  Probe* raw = probe.Get();
  raw->HoldRequests();
  for (uint32_t f = 0; f < 5; ++f) raw->Enqueue(Request(f));
  raw->WaitUntilHolding(1);
  // The importer lets go while every unit still holds the queue.
  probe.Reset();
  EXPECT_FALSE(destroyed.load());
  raw->Release(5);
  pool.WaitIdle();
  EXPECT_TRUE(destroyed.load());
  // The last unit's release unregistered the queue from inside its callback.
  EXPECT_EQ(pool.RegistrationCount(), registrations);
}

TEST_F(DecodeQueue, RequestsAreServedOldestFirstOnePerUnit) {
  auto probe = Probe::Make(false);
  for (uint32_t f : {4u, 2u, 9u}) probe->Enqueue(Request(f));
  EXPECT_EQ(probe->PendingCount(), 3u);
  for (int i = 0; i < 4; ++i) probe->ProcessNext();  // the fourth finds nothing
  const auto seen = probe->Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].frame, 4u);
  EXPECT_EQ(seen[1].frame, 2u);
  EXPECT_EQ(seen[2].frame, 9u);
}

TEST_F(DecodeQueue, CancelWithdrawsOnlyTheFirstRequestEqualInEveryComparedField) {
  const DecodeRequest queued = Request(7);
  struct Case {
    const char* what;
    DecodeRequest probe;
    bool withdrawn;
  };
  std::vector<Case> cases;
  cases.push_back({"the same read", queued, true});
  {
    DecodeRequest other = queued;
    other.mediaFiles = boost::make_shared<Qelvex::MediaFileList>();
    other.decodeLock = boost::make_shared<tessel::threads::RecursiveMutex>();
    other.decoderData = boost::make_shared<Qelvex::DecoderInstanceData>();
    cases.push_back({"other shared references", other, true});
  }
  {
    DecodeRequest other = queued;
    other.pixelAspectRatio = {8, 6};
    cases.push_back({"an equal aspect ratio in other terms", other, true});
  }
  auto changed = [&](const char* what, auto change) {
    DecodeRequest other = queued;
    change(other);
    cases.push_back({what, other, false});
  };
  changed("frame", [](DecodeRequest& r) { r.frame = 8; });
  changed("importer", [](DecodeRequest& r) { r.importerID = 2; });
  changed("stream", [](DecodeRequest& r) { r.streamIndex = 1; });
  changed("aspect", [](DecodeRequest& r) { r.pixelAspectRatio = {1, 1}; });
  changed("width", [](DecodeRequest& r) { r.width = 720; });
  changed("height", [](DecodeRequest& r) { r.height = 540; });
  changed("compressed format", [](DecodeRequest& r) { r.pixelFormat = PixelFormat_Compressed; });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto probe = Probe::Make(false);
    probe->Enqueue(queued);
    probe->Enqueue(Request(1));
    probe->Enqueue(queued);
    probe->Cancel(c.probe);
    EXPECT_EQ(probe->PendingCount(), c.withdrawn ? 2u : 3u);
    for (int i = 0; i < 3; ++i) probe->ProcessNext();
    const auto seen = probe->Seen();
    // The first equal one went; the later duplicate stays in its place.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].frame, c.withdrawn ? 1u : 7u);
  }
}

TEST_F(DecodeQueue, CancelAllWithdrawsEveryRequestOfTheImporterAndNoOther) {
  auto probe = Probe::Make(false);
  for (uint32_t f = 0; f < 6; ++f) probe->Enqueue(Request(f, f % 2 ? 5 : 6));
  probe->Enqueue(Request(10, 5, PixelFormat_Compressed));
  probe->CancelAll(5);  // nothing runs: returns at once
  EXPECT_EQ(probe->PendingCount(), 3u);
  for (int i = 0; i < 3; ++i) probe->ProcessNext();
  for (const DecodeRequest& r : probe->Seen()) EXPECT_EQ(r.importerID, 6);
}

TEST_F(DecodeQueue, CancelAllWaitsUntilEveryWorkerOfTheQueueHasFinished) {
  auto& pool = Host::WorkerPool::Instance();
  if (pool.WorkerCount() < 2) GTEST_SKIP() << "needs two workers";
  auto probe = Probe::Make(true);
  probe->HoldRequests();
  probe->Enqueue(Request(1));
  probe->Enqueue(Request(2));
  probe->WaitUntilHolding(2);
  std::promise<void> returned;
  auto done = returned.get_future();
  std::thread flusher([&] {
    probe->CancelAll(1);
    returned.set_value();
  });
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // One worker finishing is not enough: the other still prepares a request.
  probe->Release(1);
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  probe->Release(1);
  EXPECT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  flusher.join();
}

TEST_F(DecodeQueue, ARequestThatThrowsStaysInsideTheWorkerAndLeavesTheGateOpen) {
  std::atomic<bool> destroyed{false};
  auto probe = Probe::Make(true, &destroyed);
  probe->ThrowOnRequests();
  probe->Enqueue(Request(3));
  Host::WorkerPool::Instance().WaitIdle();
  EXPECT_EQ(probe->Seen().size(), 1u);
  probe->CancelAll(1);  // would wait forever on a gate left closed
  probe.Reset();
  EXPECT_TRUE(destroyed.load()) << "the unit's reference was dropped";
}

TEST_F(DecodeQueue, AnswersItsOwnInterfaceOnly) {
  auto probe = Probe::Make(false);
  void* found = reinterpret_cast<void*>(1);
  EXPECT_EQ(probe->QueryInterface(Qelvex::XDCAMEXDecodeQueue::kInterfaceID, &found), 0);
  EXPECT_EQ(found, static_cast<Qelvex::XDCAMEXDecodeQueue*>(probe.Get()));
  const auto words = tessel::classref::InterfaceID::FromWords(0x42ACB6D1130D8421ull, 0x723E8ACF3A40BDADull);
  EXPECT_TRUE(words == Qelvex::XDCAMEXDecodeQueue::kInterfaceID);
  const auto other = tessel::classref::InterfaceID::FromWords(0x42ACB6D1130D8421ull, 0x723E8ACF3A40BDAEull);
  EXPECT_EQ(probe->QueryInterface(other, &found), int32_t(0xA00A0001));
  EXPECT_EQ(found, nullptr);
  const uint32_t before = probe->RefCount();
  tessel::classref::Unknown* unknown = nullptr;
  probe->GetUnknownRef(&unknown);
  EXPECT_EQ(unknown, probe->GetUnknown());
  EXPECT_EQ(probe->RefCount(), before + 1);
  unknown->Release();
}

}  // namespace
