// The suite cache and the plug-in's table of suites, against a scripted
// basic suite.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "SuiteCache.h"
#include "Suites.h"

namespace {

// The host side: suites by (name, version), every request counted.
std::map<std::pair<std::string, int32_t>, const void*> gHostSuites;
std::map<std::pair<std::string, int32_t>, int> gAsked;
std::atomic<int> gAskedTotal{0};
const void* gLeftOnRefusal = nullptr;  // what a refusing host leaves in the out pointer

int32_t HostAcquire(const char* name, int32_t version, const void** suite) {
  ++gAsked[{name, version}];
  ++gAskedTotal;
  auto it = gHostSuites.find({name, version});
  if (it == gHostSuites.end()) {
    if (gLeftOnRefusal) *suite = gLeftOnRefusal;
    return -1;
  }
  *suite = it->second;
  return 0;
}
const BasicSuite kBasic{HostAcquire, nullptr};
const BasicSuite kOtherBasic{HostAcquire, nullptr};

const int kTableA = 1, kTableB = 2, kTableC = 3;

class SuiteCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gHostSuites = {{{"Vistrel Fpix Suite", 1}, &kTableA},
                   {{"Vistrel Fpix Suite", 3}, &kTableB},
                   {{"Vistrel Time Suite", 1}, &kTableC}};
    gAsked.clear();
    gAskedTotal = 0;
    gLeftOnRefusal = nullptr;
  }
  Qelvex::SuiteCache cache;
};

TEST_F(SuiteCacheTest, NothingBeforeTheBasicSuiteIsRegistered) {
  const void* out = &kTableC;
  EXPECT_EQ(cache.AcquireSuite("Vistrel Fpix Suite", 1, &out), errNoBasicSuite);
  EXPECT_EQ(out, &kTableC);
  const Qelvex::HostSuites suites = Qelvex::AcquireHostSuites(cache);
  EXPECT_EQ(suites.fpix, nullptr);
  EXPECT_EQ(suites.time, nullptr);
  EXPECT_EQ(gAskedTotal, 0);
}

TEST_F(SuiteCacheTest, FirstRegistrationIsKeptAndEachIsCounted) {
  cache.RegisterBasicSuite(&kBasic);
  cache.RegisterBasicSuite(&kOtherBasic);
  EXPECT_EQ(cache.GetBasicSuite(), &kBasic);
  EXPECT_EQ(cache.RegistrationCount(), 2u);
}

TEST_F(SuiteCacheTest, AMissingBasicSuiteIsReplacedByALaterOne) {
  cache.RegisterBasicSuite(nullptr);
  cache.RegisterBasicSuite(&kOtherBasic);
  EXPECT_EQ(cache.GetBasicSuite(), &kOtherBasic);
  EXPECT_EQ(cache.RegistrationCount(), 2u);
}

TEST_F(SuiteCacheTest, VersionsAreCachedSeparatelyAndAskedOnce) {
  cache.RegisterBasicSuite(&kBasic);
  for (int round = 0; round < 3; ++round) {
    const void* v1 = nullptr;
    const void* v3 = nullptr;
    EXPECT_EQ(cache.AcquireSuite("Vistrel Fpix Suite", 1, &v1), 0);
    EXPECT_EQ(cache.AcquireSuite("Vistrel Fpix Suite", 3, &v3), 0);
    EXPECT_EQ(v1, &kTableA);
    EXPECT_EQ(v3, &kTableB);
  }
  EXPECT_EQ((gAsked[{"Vistrel Fpix Suite", 1}]), 1);
  EXPECT_EQ((gAsked[{"Vistrel Fpix Suite", 3}]), 1);
  EXPECT_EQ(cache.CachedCount(), 2u);
}

TEST_F(SuiteCacheTest, ARefusedSuiteIsCachedWithWhatTheHostLeft) {
  cache.RegisterBasicSuite(&kBasic);
  const void* out = nullptr;
  EXPECT_EQ(cache.AcquireSuite("Vistrel Error Suite", 3, &out), -1);
  EXPECT_EQ(out, nullptr);
  // Asked again: answered from the cache, with success and the value left.
  out = &kTableA;
  EXPECT_EQ(cache.AcquireSuite("Vistrel Error Suite", 3, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ((gAsked[{"Vistrel Error Suite", 3}]), 1);

  // A host that scribbles on refusal: the scribble is what is cached.
  gLeftOnRefusal = &kTableC;
  out = nullptr;
  EXPECT_EQ(cache.AcquireSuite("Vistrel Legacy Suite", 1, &out), -1);
  out = nullptr;
  EXPECT_EQ(cache.AcquireSuite("Vistrel Legacy Suite", 1, &out), 0);
  EXPECT_EQ(out, &kTableC);
}

// Each entry of the table is the host's table for its own name and version;
// a suite the host refuses is none, and no suite is asked for twice.
TEST_F(SuiteCacheTest, TheTableHoldsEachSuiteByItsNameAndNoneForARefusedOne) {
  const int kFileManager = 4, kCache = 5, kCreator = 6, kAccelerator = 7, kError = 8, kWork = 9;
  gHostSuites = {{{"Importer File Manager Suite", 4}, &kFileManager},
                 {{"Vistrel Fpix Suite", 1}, &kTableA},
                 {{"Vistrel Fpix Suite", 3}, &kTableB},
                 {{"Vistrel Fpix Cache Suite", 7}, &kCache},
                 {{"Vistrel Fpix Creator 2 Suite", 3}, &kCreator},
                 {{"Vistrel Time Suite", 1}, &kTableC},
                 {{"Vistrel Media Accelerator Suite", 4}, &kAccelerator},
                 {{"Vistrel Error Suite", 3}, &kError},
                 {{"Vistrel Threaded Work Suite", 2}, &kWork}};
  cache.RegisterBasicSuite(&kBasic);
  const Qelvex::HostSuites suites = Qelvex::AcquireHostSuites(cache);
  EXPECT_EQ(static_cast<const void*>(suites.fileManager), &kFileManager);
  EXPECT_EQ(static_cast<const void*>(suites.fpix), &kTableA);
  EXPECT_EQ(static_cast<const void*>(suites.fpixCache), &kCache);
  EXPECT_EQ(static_cast<const void*>(suites.fpixCreator), &kCreator);
  EXPECT_EQ(static_cast<const void*>(suites.time), &kTableC);
  EXPECT_EQ(static_cast<const void*>(suites.mediaAccelerator), &kAccelerator);
  EXPECT_EQ(static_cast<const void*>(suites.error), &kError);
  EXPECT_EQ(static_cast<const void*>(suites.threadedWork), &kWork);
  EXPECT_EQ(gAskedTotal, 8);

  Qelvex::SuiteCache refusing;
  gHostSuites.erase({"Vistrel Error Suite", 3});
  refusing.RegisterBasicSuite(&kBasic);
  EXPECT_EQ(Qelvex::AcquireHostSuites(refusing).error, nullptr);
  EXPECT_EQ(Qelvex::AcquireHostSuites(refusing).error, nullptr);
  EXPECT_EQ((gAsked[{"Vistrel Error Suite", 3}]), 2);  // once per cache
  EXPECT_EQ(static_cast<const void*>(Qelvex::AcquireHostSuites(refusing).fpix), &kTableA);
}

TEST_F(SuiteCacheTest, ConcurrentFirstUsesAskTheHostOnce) {
  cache.RegisterBasicSuite(&kBasic);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (static_cast<const void*>(Qelvex::AcquireHostSuites(cache).time) != &kTableC) ++wrong;
        const void* out = nullptr;
        if (cache.AcquireSuite("Vistrel Time Suite", 1, &out) != 0 || out != &kTableC) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ((gAsked[{"Vistrel Time Suite", 1}]), 1);
}

}  // namespace
