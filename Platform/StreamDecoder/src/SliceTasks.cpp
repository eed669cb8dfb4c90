#include "SliceTasks.h"

#include <system_error>

#include "Headers.h"
#include "PictureContext.h"
#include "Slice.h"

namespace StreamDecoder {

SlicePool* PoolFor(std::unique_ptr<SlicePool>& pool, int threads) {
  if (threads <= 1) return nullptr;
  if (pool && pool->Threads() == threads) return pool.get();
  pool.reset();
  try {
    pool = std::make_unique<SlicePool>(threads);
  } catch (const std::system_error&) {
    return nullptr;  // no threads to be had: decode in order
  }
  return pool.get();
}

bool DecodeSlicesOnPool(SlicePool& pool, const PictureContext& ctx, const std::vector<SliceRef>& slices) {
  const Picture& pic = *ctx.pic;
  if (ctx.secondField && pic.codingType == kCodingP && !ctx.hasPast) {
    bool ok = true;
    for (const SliceRef& s : slices) ok = DecodeSlice(ctx, s.data, s.size, s.code) && ok;
    return ok;
  }
  // Slices grouped by start code, stream order kept within a group.
  constexpr size_t kCodes = kSliceLast + 1;
  std::vector<int> first(kCodes, -1), next(slices.size(), -1), last(kCodes, -1);
  std::vector<int> groups;
  for (size_t i = 0; i < slices.size(); ++i) {
    const int code = slices[i].code;  // a slice start code: kSliceFirst .. kSliceLast
    if (first[code] < 0) {
      first[code] = int(i);
      groups.push_back(code);
    } else {
      next[size_t(last[code])] = int(i);
    }
    last[code] = int(i);
  }
  std::atomic<bool> ok{true};
  pool.Run(int(groups.size()), [&](int g) {
    for (int i = first[size_t(groups[size_t(g)])]; i >= 0; i = next[size_t(i)]) {
      const SliceRef& s = slices[size_t(i)];
      if (!DecodeSlice(ctx, s.data, s.size, s.code)) ok.store(false, std::memory_order_relaxed);
    }
  });
  return ok.load();
}

}  // namespace StreamDecoder
