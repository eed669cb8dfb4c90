// The gate: open, close, waiting with and without a time limit, and waiters
// that slept through a short opening.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tessel/Threads.h"

namespace {

using tessel::threads::Gate;

void WaitForWaiters(const Gate& gate, size_t count) {
  while (gate.Waiters() != count) std::this_thread::yield();
}

TEST(Gate, OpenAndCloseDecideWhetherCallersPass) {
  Gate gate;
  EXPECT_FALSE(gate.IsOpen()) << "a gate starts closed";
  EXPECT_FALSE(gate.PassThrough(0));
  EXPECT_FALSE(gate.PassThrough(20)) << "the time limit runs out on a closed gate";
  gate.Open();
  gate.Open();
  EXPECT_TRUE(gate.IsOpen());
  EXPECT_TRUE(gate.PassThrough(0));
  EXPECT_TRUE(gate.PassThrough(Gate::kNoTimeLimit));
  gate.Close();
  EXPECT_FALSE(gate.PassThrough(0));
  EXPECT_TRUE(Gate(true).PassThrough(0));
}

TEST(Gate, OpeningReleasesEveryWaiter) {
  Gate gate;
  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&, i] {
      // Half wait without a limit, half with one far longer than the test.
      if (gate.PassThrough(i % 2 ? Gate::kNoTimeLimit : 600000)) ++passed;
    });
  WaitForWaiters(gate, 4);
  EXPECT_EQ(passed, 0);
  gate.Open();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(passed, 4);
  EXPECT_EQ(gate.Waiters(), 0u);
}

TEST(Gate, AWaiterPassesAnOpeningItSleptThrough) {
  // Workers close and open the gate in turn; a waiter must not miss an
  // opening because the next worker closed the gate before it woke.
  for (int round = 0; round < 200; ++round) {
    Gate gate;
    std::atomic<bool> passed{false};
    std::thread waiter([&] { passed = gate.PassThrough(); });
    WaitForWaiters(gate, 1);
    gate.Open();
    gate.Close();
    waiter.join();
    EXPECT_TRUE(passed);
    EXPECT_FALSE(gate.IsOpen());
    EXPECT_FALSE(gate.PassThrough(0)) << "a later caller waits for a later opening";
  }
}

}  // namespace
