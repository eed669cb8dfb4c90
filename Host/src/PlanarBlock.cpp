#include "Host/PlanarBlock.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace Host {

namespace {

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

// Not aligned_alloc: the allocator would carve an aligned block out of a
// larger chunk and, once its mapping threshold has grown past frame sizes,
// out of its heap, where the huge-page advice would outlive the block and
// spread to whatever small allocations reuse that memory later. A mapping
// of its own gives the block's memory back to the system when it is freed.
uint8_t* MapHugeAligned(size_t mapped) {
  // Enough to find an aligned start in; the ends on either side go back.
  const size_t span = mapped + kPlanarHugePageBytes - kPlanarPageBytes;
  void* area = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  const uintptr_t first = reinterpret_cast<uintptr_t>(area);
  const uintptr_t start = RoundUp(first, kPlanarHugePageBytes);
  if (start > first) munmap(area, start - first);
  if (const size_t after = first + span - (start + mapped)) munmap(reinterpret_cast<void*>(start + mapped), after);
  return reinterpret_cast<uint8_t*>(start);
}

}  // namespace

uint8_t* AllocatePlanarBlock(size_t bytes) {
  const size_t mapped = RoundUp(std::max<size_t>(bytes, 1), kPlanarPageBytes);
  if (bytes < kPlanarHugePageBytes) return static_cast<uint8_t*>(std::aligned_alloc(kPlanarPageBytes, mapped));
  uint8_t* block = MapHugeAligned(mapped);
  // Advice only: where the kernel has no huge pages to give, small pages do.
  if (block) madvise(block, bytes / kPlanarHugePageBytes * kPlanarHugePageBytes, MADV_HUGEPAGE);
  return block;
}

void FreePlanarBlock(uint8_t* block, size_t bytes) {
  if (!block) return;
  if (bytes < kPlanarHugePageBytes)
    std::free(block);
  else
    munmap(block, RoundUp(bytes, kPlanarPageBytes));
}

}  // namespace Host
