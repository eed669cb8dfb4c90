// A memory manager for one XML document that refuses to grow past a budget.
//
// Entity expansion is limited in count, but a document can still expand one
// large internal entity many thousand times and so ask for gigabytes from a
// file of a few kilobytes. Every allocation the parser and its document make
// goes through this manager; one that would pass the budget throws the
// library's out-of-memory exception, and the parse fails.
#pragma once

#include <cstddef>

#include <xercesc/framework/MemoryManager.hpp>

namespace Qelvex {

// Far above what the largest card index or clip metadata file needs (a card
// index of 5000 clips takes about 40 MiB), far below what hurts the host.
inline constexpr std::size_t kXMLDocumentMemoryBudget = std::size_t(256) << 20;

class XMLMemoryBudget final : public xercesc::MemoryManager {
 public:
  explicit XMLMemoryBudget(std::size_t budget = kXMLDocumentMemoryBudget) : mBudget(budget) {}

  xercesc::MemoryManager* getExceptionMemoryManager() override;
  void* allocate(XMLSize_t size) override;
  void deallocate(void* p) override;

  std::size_t Used() const { return mUsed; }
  std::size_t Peak() const { return mPeak; }

 private:
  std::size_t mBudget;
  std::size_t mUsed = 0;
  std::size_t mPeak = 0;
};

}  // namespace Qelvex
