#include "xml/XMLMemoryBudget.h"

#include <cstddef>
#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace Qelvex {

namespace {

// Each block starts with its size, padded so the caller's part stays aligned.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

xercesc::MemoryManager* XMLMemoryBudget::getExceptionMemoryManager() {
  // Exceptions are built after the budget ran out; they must not need it.
  return xercesc::XMLPlatformUtils::fgMemoryManager;
}

void* XMLMemoryBudget::allocate(XMLSize_t size) {
  if (size > mBudget - mUsed || size > mBudget) throw xercesc::OutOfMemoryException();
  void* block = ::operator new(size + kHeader, std::nothrow);
  if (block == nullptr) throw xercesc::OutOfMemoryException();
  *static_cast<std::size_t*>(block) = size;
  mUsed += size;
  if (mUsed > mPeak) mPeak = mUsed;
  return static_cast<unsigned char*>(block) + kHeader;
}

void XMLMemoryBudget::deallocate(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<unsigned char*>(p) - kHeader;
  mUsed -= *static_cast<std::size_t*>(block);
  ::operator delete(block);
}

}  // namespace Qelvex
