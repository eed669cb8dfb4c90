#include "RewrapPlan.h"

#include <algorithm>
#include <string>

#include "CommandError.h"

namespace QelvexCli {
namespace {

void CheckOrder(const StorageOrder& order) {
  const int64_t n = int64_t(order.size());
  std::vector<bool> seen(order.size(), false);
  for (const auto& [storage, offset] : order) {
    if (storage < 0 || storage >= n || seen[size_t(storage)] || offset > 0 || storage + offset < 0)
      throw Failure("the importer's description of the stream does not order its pictures");
    seen[size_t(storage)] = true;
  }
}

}  // namespace

RewrapPlan PlanRewrap(const StorageOrder& order, int64_t first, int64_t end, int64_t firstUsable) {
  CheckOrder(order);
  const int64_t n = int64_t(order.size());
  if (first < 0 || end > n || first >= end) throw Failure("the range holds no frame of the clip");
  // Up to the last frame of the range that needs an unusable picture.
  const int64_t asked = first;
  for (int64_t d = end - 1; d >= first; --d) {
    const auto& [s, offset] = order[size_t(d)];
    if (s < firstUsable || s + offset < firstUsable) {
      first = d + 1;
      break;
    }
  }
  if (first >= end)
    throw Failure("frames " + std::to_string(asked) + " to " + std::to_string(end - 1) +
                  " refer to pictures before the clip's first frame in its media file, which the importer does not "
                  "hand over; none of them can be copied");

  // A GOP starts at every picture decoding may start from (offset 0).
  std::vector<int64_t> frameAt(order.size());  // storage position -> frame
  std::vector<bool> gopStart(order.size(), false);
  for (int64_t d = 0; d < n; ++d) {
    frameAt[size_t(order[size_t(d)].first)] = d;
    if (order[size_t(d)].second == 0) gopStart[size_t(order[size_t(d)].first)] = true;
  }
  auto gopEnd = [&](int64_t s) {  // last storage position of the GOP holding s
    while (s + 1 < n && !gopStart[size_t(s + 1)]) ++s;
    return s;
  };

  // Grow the range until the pictures it needs are exactly those it shows:
  // from the earliest decode start to the end of the last picture's GOP,
  // leaving out leading pictures of the first GOP that refer to the GOP
  // before it (they show before the range).
  int64_t lo = 0, hi = 0;
  for (;;) {
    lo = n, hi = -1;
    for (int64_t d = first; d < end; ++d) {
      const auto& [s, offset] = order[size_t(d)];
      lo = std::min(lo, s + offset);
      hi = std::max(hi, s);
    }
    hi = gopEnd(hi);
    int64_t newFirst = first, newEnd = end;
    for (int64_t s = lo; s <= hi; ++s) {
      const int64_t d = frameAt[size_t(s)];
      if (s + order[size_t(d)].second < lo) continue;
      newFirst = std::min(newFirst, d);
      newEnd = std::max(newEnd, d + 1);
    }
    if (newFirst == first && newEnd == end) break;
    first = newFirst, end = newEnd;
  }

  RewrapPlan plan;
  plan.first = first;
  plan.end = end;
  for (int64_t s = lo; s <= hi; ++s) {
    const int64_t d = frameAt[size_t(s)];
    if (d < first || d >= end) continue;
    plan.pictures.push_back(PlannedPicture{d, d - first, int64_t(plan.pictures.size())});
  }
  // Decoding times run one frame apart and never pass a picture's
  // presentation: start them as far back as the deepest reordering needs.
  int64_t delay = 0;
  for (const PlannedPicture& p : plan.pictures) delay = std::max(delay, p.dts - p.pts);
  for (PlannedPicture& p : plan.pictures) p.dts -= delay;
  return plan;
}

std::vector<int64_t> DecodeStarts(const StorageOrder& order, const RewrapPlan& plan) {
  std::vector<int64_t> starts;
  for (const PlannedPicture& p : plan.pictures) {
    const auto& [s, offset] = order.at(size_t(p.frame));
    starts.push_back(s + offset);
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

std::vector<int64_t> FramesByStorage(const StorageOrder& order) {
  std::vector<int64_t> frames(order.size(), 0);
  for (size_t d = 0; d < order.size(); ++d) {
    const int64_t s = order[d].first;
    if (s >= 0 && size_t(s) < frames.size()) frames[size_t(s)] = int64_t(d);
  }
  return frames;
}

}  // namespace QelvexCli
