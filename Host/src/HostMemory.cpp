#include "Host/HostMemory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace Host {
namespace {

struct MemoryState {
  std::mutex mutex;
  std::unordered_map<char*, uint32_t> blocks;
  uint64_t allocations = 0;
  HostMemory::AllocationGate gate;
};

MemoryState& State() {
  static MemoryState* state = new MemoryState;
  return *state;
}

char* AllocateBlock(uint32_t size) { return HostMemory::Allocate(size); }
void ReleaseBlock(char* block) { HostMemory::Release(block); }
uint32_t GetBlockSize(char* block) { return HostMemory::Size(block); }

const HostMemoryFuncs kMemoryFuncs = {ReleaseBlock, GetBlockSize, {}, AllocateBlock};

}  // namespace

char* HostMemory::Allocate(uint32_t size) {
  HostMemory::AllocationGate gate;
  {
    std::lock_guard lock(State().mutex);
    gate = State().gate;
  }
  if (gate && !gate(size)) return nullptr;
  char* block = static_cast<char*>(std::calloc(size ? size : 1, 1));
  if (!block) return nullptr;
  std::lock_guard lock(State().mutex);
  State().blocks.emplace(block, size);
  ++State().allocations;
  return block;
}

void HostMemory::Release(char* block) {
  if (!block) return;
  {
    std::lock_guard lock(State().mutex);
    if (State().blocks.erase(block) == 0) return;  // not ours: leave it alone
  }
  std::free(block);
}

uint32_t HostMemory::Size(char* block) {
  std::lock_guard lock(State().mutex);
  auto it = State().blocks.find(block);
  return it == State().blocks.end() ? 0 : it->second;
}

size_t HostMemory::OutstandingBlocks() {
  std::lock_guard lock(State().mutex);
  return State().blocks.size();
}

uint64_t HostMemory::AllocationCount() {
  std::lock_guard lock(State().mutex);
  return State().allocations;
}

void HostMemory::SetAllocationGate(AllocationGate gate) {
  std::lock_guard lock(State().mutex);
  State().gate = std::move(gate);
}

const HostMemoryFuncs* HostMemory::Funcs() { return &kMemoryFuncs; }

}  // namespace Host
