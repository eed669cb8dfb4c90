// Memory for the blocks of planar pixel buffers. Every block starts on a
// page. A block of a huge page (2 MiB) or more is a mapping of its own that
// starts on a huge-page boundary, with the kernel asked to back its whole
// huge pages with huge pages: a decoder writes a new frame all over its
// block and reads its references all over theirs, and with small pages a
// 1080-line frame spans some 760 of them, each a TLB miss once the block is
// cold. The size is not rounded up to whole huge pages, so a block holds no
// more memory than its bytes (to the page); the tail past its last whole
// huge page keeps small pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Host {

inline constexpr size_t kPlanarPageBytes = 4096;
inline constexpr size_t kPlanarHugePageBytes = size_t(2) << 20;

// A block of `bytes` (at least one page is mapped), or null when there is
// no memory.
uint8_t* AllocatePlanarBlock(size_t bytes);
// Frees a block from AllocatePlanarBlock with the same `bytes`; null is
// ignored.
void FreePlanarBlock(uint8_t* block, size_t bytes);

}  // namespace Host
