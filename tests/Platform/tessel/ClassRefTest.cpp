// Counted interfaces: reference counting across copies, moves and threads,
// interface lookup by ID, and empty references.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tessel/InterfaceRef.h"
#include "tessel/Unknown.h"

namespace {

using namespace tessel::classref;

constexpr InterfaceID kProbeID = InterfaceID::FromWords(0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull);

std::atomic<int> gDestroyed{0};

class Probe : public Unknown {
 public:
  int32_t QueryInterface(const InterfaceID& id, void** outInterface) override {
    if (outInterface && id == kProbeID) {
      *outInterface = this;
      return kInterfaceFound;
    }
    return Unknown::QueryInterface(id, outInterface);
  }
  ~Probe() override {
    // Reads what every thread wrote before dropping its reference: the
    // deleting thread must see those writes.
    for (int value : written) sum += value;
    ++gDestroyed;
  }
  int written[8] = {};
  int sum = 0;
};

class ClassRef : public testing::Test {
 protected:
  void SetUp() override { gDestroyed = 0; }
};

TEST_F(ClassRef, ReferencesCountCopiesMovesAndAdoption) {
  Probe* probe = new Probe;
  EXPECT_EQ(probe->RefCount(), 0u) << "a new object has no reference yet";
  InterfaceRef<Probe> first(probe);
  EXPECT_EQ(probe->RefCount(), 1u);
  {
    InterfaceRef<Probe> copy = first;
    InterfaceRef<Unknown> asBase = copy;
    EXPECT_EQ(probe->RefCount(), 3u);
    EXPECT_TRUE(copy == first);
    InterfaceRef<Probe> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(probe->RefCount(), 3u) << "moving hands the reference over";
    copy = moved;  // assigning into the moved-from reference
    EXPECT_EQ(probe->RefCount(), 4u);
    copy = copy;
    EXPECT_EQ(probe->RefCount(), 4u) << "self-assignment keeps the count";
  }
  EXPECT_EQ(probe->RefCount(), 1u);

  Unknown* counted = nullptr;
  probe->GetUnknownRef(&counted);
  EXPECT_EQ(counted, static_cast<Unknown*>(probe));
  EXPECT_EQ(probe->GetUnknown(), counted);
  EXPECT_EQ(probe->RefCount(), 2u) << "GetUnknownRef counts, GetUnknown does not";
  InterfaceRef<Unknown> adopted = InterfaceRef<Unknown>::Adopt(counted);
  EXPECT_EQ(probe->RefCount(), 2u);
  adopted.Reset();
  EXPECT_EQ(probe->RefCount(), 1u);

  Probe* detached = first.Detach();
  EXPECT_FALSE(first);
  EXPECT_EQ(detached->RefCount(), 1u);
  EXPECT_EQ(gDestroyed, 0);
  EXPECT_EQ(detached->Release(), 0u);
  EXPECT_EQ(gDestroyed, 1) << "the last Release deletes";
}

TEST_F(ClassRef, QueryInterfaceMatchesTheWholeIDAndNeverCounts) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(kProbeID.bytes[i], i) << "words are little-endian";

  InterfaceRef<Probe> probe(new Probe);
  struct Case {
    const char* what;
    InterfaceID id;
    bool found;
    void* expected;
  };
  std::vector<Case> cases = {{"own ID", kProbeID, true, probe.Get()},
                             {"base ID", kUnknownInterfaceID, true, static_cast<Unknown*>(probe.Get())},
                             {"all zero", InterfaceID{}, false, nullptr}};
  for (int i = 0; i < 16; ++i) {
    InterfaceID near = kProbeID;
    near.bytes[i] ^= 0x80;
    cases.push_back({"one byte off", near, false, nullptr});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* out = &out;  // must be overwritten, found or not
    const int32_t result = probe->QueryInterface(c.id, &out);
    EXPECT_EQ(result, c.found ? kInterfaceFound : kErrorNoInterface);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(probe->RefCount(), 1u);
  }
  EXPECT_EQ(kErrorNoInterface, int32_t(0xA00A0001u));
  EXPECT_EQ(probe->QueryInterface(kProbeID, nullptr), kErrorNoInterface);

  InterfaceRef<Probe> queried = QueryInterfaceRef<Probe>(probe.Get(), kProbeID);
  EXPECT_EQ(queried.Get(), probe.Get());
  EXPECT_EQ(probe->RefCount(), 2u) << "the typed query keeps a reference of its own";
  EXPECT_FALSE(QueryInterfaceRef<Probe>(probe.Get(), InterfaceID{}));
  EXPECT_FALSE(QueryInterfaceRef<Probe>(nullptr, kProbeID));
  EXPECT_EQ(probe->RefCount(), 2u);
}

TEST_F(ClassRef, DereferencingAnEmptyReferenceThrows) {
  InterfaceRef<Probe> empty;
  EXPECT_EQ(empty.Get(), nullptr);
  EXPECT_THROW(empty->written[0] = 1, NullInterfaceException);
  EXPECT_THROW((void)*empty, NullInterfaceException);
  InterfaceRef<Probe> reset(new Probe);
  reset.Reset();
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_THROW(reset->sum++, std::logic_error);
  InterfaceRef<Probe> fromNull(nullptr);
  EXPECT_FALSE(fromNull);
}

TEST_F(ClassRef, ConcurrentReferencesDeleteOnceAfterEveryWrite) {
  for (int round = 0; round < 50; ++round) {
    InterfaceRef<Probe> shared(new Probe);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([ref = shared, t]() mutable {
        for (int i = 0; i < 200; ++i) {
          InterfaceRef<Probe> copy = ref;
          InterfaceRef<Probe> other = std::move(copy);
        }
        ref->written[t] = t + 1;
      });
    }
    shared.Reset();  // a worker's reference is the last
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(gDestroyed, round + 1);
  }
}

}  // namespace
