// Which coded pictures a rewrap writes, in what order, with what times.
// The importer describes the stream per frame (display order): where the
// frame's picture sits in storage (decoding) order, and how many pictures
// before it decoding has to start. A range is widened to whole GOPs so that
// every written picture has its references written before it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace QelvexCli {

// Per display frame: (storage position, decode-start offset, 0 or negative).
using StorageOrder = std::vector<std::pair<int64_t, int64_t>>;

struct PlannedPicture {
  int64_t frame = 0;  // clip frame (display order)
  int64_t pts = 0;    // in frames, from the first written frame
  int64_t dts = 0;    // in frames; pts - dts is the picture's reordering delay
};

struct RewrapPlan {
  int64_t first = 0, end = 0;            // clip frames written: first .. end - 1
  std::vector<PlannedPicture> pictures;  // in storage order
};

// The pictures for clip frames first .. end - 1 (a non-empty part of the
// order). Pictures stored before `firstUsable` cannot be had (they refer to
// pictures outside what is handed over): frames that need them are left out
// of the front of the range. Throws Failure when the order is not a
// permutation of storage positions or names a decode start outside the
// stream, or when nothing of the range is left.
RewrapPlan PlanRewrap(const StorageOrder& order, int64_t first, int64_t end, int64_t firstUsable = 0);

// The storage positions decoding starts from for the plan's pictures, in
// ascending order.
std::vector<int64_t> DecodeStarts(const StorageOrder& order, const RewrapPlan& plan);
// The clip frame stored at each storage position.
std::vector<int64_t> FramesByStorage(const StorageOrder& order);

}  // namespace QelvexCli
