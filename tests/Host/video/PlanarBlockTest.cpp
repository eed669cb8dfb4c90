// The memory of planar pixel blocks: page-aligned, and for blocks of a huge
// page or more a mapping of its own that starts on a huge page, advised for
// huge pages over its whole huge pages only, and given back when freed.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Host/PlanarBlock.h"

namespace {

constexpr size_t kHuge = Host::kPlanarHugePageBytes;
constexpr size_t kPage = Host::kPlanarPageBytes;

struct Mapping {
  uintptr_t start = 0, end = 0;
  bool hugeAdvised = false;
};

// The mapping that holds the address, from /proc/self/smaps.
bool MappingOf(const void* address, Mapping& out) {
  std::ifstream smaps("/proc/self/smaps");
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
      if (inside) return true;
      inside = at >= start && at < end;
      if (inside) out = {start, end, false};
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      out.hugeAdvised = (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return inside;
}

bool Mapped(const void* address) {
  unsigned char resident = 0;
  return mincore(const_cast<void*>(address), kPage, &resident) == 0 || errno != ENOMEM;
}

TEST(PlanarBlockTest, SmallBlocksStartOnAPageAndHoldTheirBytes) {
  for (size_t bytes : {size_t(1), size_t(64 * 32 * 3 / 2), kHuge - kPage, kHuge - 1}) {
    SCOPED_TRACE(bytes);
    uint8_t* block = Host::AllocatePlanarBlock(bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kPage, 0u);
    std::memset(block, 0xA5, bytes);
    Host::FreePlanarBlock(block, bytes);
  }
  Host::FreePlanarBlock(nullptr, kHuge);  // ignored
}

// Sizes of a huge page, of 1080-line 4:2:0 and 4:2:2 frames and of one byte
// past two huge pages: the huge-page advice covers whole huge pages and stops
// where the block's tail begins, and the block's pages go back to the system
// when it is freed.
TEST(PlanarBlockTest, LargeBlocksStartOnAHugePageAdvisedOverTheirWholeHugePages) {
  const bool hugePagesBuilt = std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
  for (size_t bytes : {kHuge, size_t(1920 * 1088 * 3 / 2), size_t(1920 * 1088 * 2), 2 * kHuge + 1}) {
    SCOPED_TRACE(bytes);
    uint8_t* block = Host::AllocatePlanarBlock(bytes);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % kHuge, 0u);
    std::memset(block, 0x5A, bytes);
    EXPECT_EQ(block[bytes - 1], 0x5A);

    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t hugeEnd = start + bytes / kHuge * kHuge;
    Mapping head;
    ASSERT_TRUE(MappingOf(block, head));
    if (hugePagesBuilt) {
      EXPECT_TRUE(head.hugeAdvised);
      if (bytes % kHuge) {
        // The advised part ends at the last whole huge page; the tail, up to
        // the page that holds the last byte, is not advised.
        EXPECT_EQ(head.end, hugeEnd);
        Mapping tail;
        ASSERT_TRUE(MappingOf(block + bytes - 1, tail));
        EXPECT_EQ(tail.start, hugeEnd);
        EXPECT_FALSE(tail.hugeAdvised);
      }
    }

    Host::FreePlanarBlock(block, bytes);
    EXPECT_FALSE(Mapped(block));
    EXPECT_FALSE(Mapped(block + (bytes - 1) / kPage * kPage));
  }
}

}  // namespace
