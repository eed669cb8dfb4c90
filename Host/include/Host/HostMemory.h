// Host-owned memory blocks handed to plug-ins (the memory table of
// HostFuncs). Blocks are zero-filled and tracked so the host can free them
// and tests can see what is outstanding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ImporterSDK.h"

namespace Host {

class HostMemory {
 public:
  static char* Allocate(uint32_t size);
  static void Release(char* block);
  static uint32_t Size(char* block);

  static size_t OutstandingBlocks();
  static uint64_t AllocationCount();

  // Consulted before each allocation: answering false makes it give no block.
  // The gate may also throw, as a failing host would. Empty: always allocate.
  using AllocationGate = std::function<bool(uint32_t size)>;
  static void SetAllocationGate(AllocationGate gate);

  static const HostMemoryFuncs* Funcs();
};

}  // namespace Host
