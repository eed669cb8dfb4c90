// Which pictures a rewrap writes for a range: whole GOPs, no picture
// without its references, times that put each picture back in display
// order.
#include <gtest/gtest.h>

#include "CommandError.h"
#include "RewrapPlan.h"

namespace clitest {
namespace {

using QelvexCli::PlanRewrap;
using QelvexCli::StorageOrder;

// Closed GOPs of four: I0 B1 B2 P3 | I4 B5 B6 P7, stored I0 P3 B1 B2 I4 P7 B5 B6.
const StorageOrder kClosed = {{0, 0}, {2, -2}, {3, -3}, {1, -1}, {4, 0}, {6, -2}, {7, -3}, {5, -1}};
// Open: I0 B1 B2 P3 B4 B5 | I6 B7 B8 P9, B4 and B5 stored after I6 and
// predicted from P3 and I6: I0 P3 B1 B2 I6 B4 B5 P9 B7 B8.
const StorageOrder kOpen = {{0, 0}, {2, -2}, {3, -3}, {1, -1}, {5, -5}, {6, -6}, {4, 0}, {8, -4}, {9, -5}, {7, -3}};

struct Case {
  const char* name;
  const StorageOrder* order;
  int64_t first, end;            // asked
  int64_t wroteFirst, wroteEnd;  // written
  std::vector<int64_t> frames;   // in storage order
};

TEST(RewrapPlan, RangesWidenToWholeGops) {
  const Case cases[] = {
      {"closed, all", &kClosed, 0, 8, 0, 8, {0, 3, 1, 2, 4, 7, 5, 6}},
      {"closed, a B picture", &kClosed, 5, 6, 4, 8, {4, 7, 5, 6}},
      {"closed, a P picture", &kClosed, 3, 4, 0, 4, {0, 3, 1, 2}},
      {"closed, across two GOPs", &kClosed, 3, 5, 0, 8, {0, 3, 1, 2, 4, 7, 5, 6}},
      {"open, all", &kOpen, 0, 10, 0, 10, {0, 3, 1, 2, 6, 4, 5, 9, 7, 8}},
      // B4 needs P3 of the first GOP and I6 of the second.
      {"open, a B picture before the next I", &kOpen, 4, 5, 0, 10, {0, 3, 1, 2, 6, 4, 5, 9, 7, 8}},
      // From I6 on: B4 and B5, which refer to the GOP before, are left out.
      {"open, from its I", &kOpen, 6, 7, 6, 10, {6, 9, 7, 8}},
      {"open, last pictures", &kOpen, 8, 10, 6, 10, {6, 9, 7, 8}},
      {"open, first GOP only", &kOpen, 2, 3, 0, 4, {0, 3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = PlanRewrap(*c.order, c.first, c.end);
    EXPECT_EQ(plan.first, c.wroteFirst);
    EXPECT_EQ(plan.end, c.wroteEnd);
    std::vector<int64_t> frames;
    for (const auto& p : plan.pictures) frames.push_back(p.frame);
    EXPECT_EQ(frames, c.frames);
    // Decoding times step by one, never pass the presentation, and the
    // first picture's reordering delay is the smallest that allows it.
    int64_t minDelay = INT64_MAX;
    for (size_t i = 0; i < plan.pictures.size(); ++i) {
      const auto& p = plan.pictures[i];
      EXPECT_EQ(p.pts, p.frame - plan.first);
      EXPECT_LE(p.dts, p.pts);
      if (i) {
        EXPECT_EQ(p.dts, plan.pictures[i - 1].dts + 1);
      }
      minDelay = std::min(minDelay, p.pts - p.dts);
    }
    EXPECT_EQ(minDelay, 0);
  }
}

// Storage positions before firstUsable cannot be had: the frames that need
// them leave the front of the range.
TEST(RewrapPlan, LeavesOutTheFrontThatNeedsUnusablePictures) {
  // The closed order with its first GOP unusable: from I4 on.
  auto plan = PlanRewrap(kClosed, 0, 8, 1);
  EXPECT_EQ(plan.first, 4);
  EXPECT_EQ(plan.end, 8);
  // The open order from storage position 4 (I6): B4 and B5 refer to P3.
  plan = PlanRewrap(kOpen, 3, 8, 4);
  EXPECT_EQ(plan.first, 6);
  EXPECT_EQ(plan.end, 10);
  EXPECT_THROW(PlanRewrap(kClosed, 0, 4, 1), QelvexCli::Failure);
}

TEST(RewrapPlan, RefusesAnOrderThatIsNotOne) {
  const StorageOrder repeated = {{0, 0}, {0, 0}};
  const StorageOrder outside = {{0, 0}, {2, -1}};
  const StorageOrder startsBefore = {{0, 0}, {1, -2}};
  const StorageOrder forward = {{0, 1}, {1, 0}};
  for (const StorageOrder* order : {&repeated, &outside, &startsBefore, &forward})
    EXPECT_THROW(PlanRewrap(*order, 0, 2), QelvexCli::Failure);
  EXPECT_THROW(PlanRewrap(kClosed, 4, 4), QelvexCli::Failure);
  EXPECT_THROW(PlanRewrap(kClosed, 0, 9), QelvexCli::Failure);
}

}  // namespace
}  // namespace clitest
