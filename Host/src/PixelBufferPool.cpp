#include "Host/PixelBufferPool.h"

#include <algorithm>
#include <cstdlib>

namespace Host {

PixelBufferPool& PixelBufferPool::Instance() {
  static PixelBufferPool* pool = new PixelBufferPool;  // outlives buffers released by static destructors
  return *pool;
}

uint8_t* PixelBufferPool::Acquire(const PlanarLayoutKey& layout, size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // The newest block of the layout: the most likely to be in the caches.
    for (auto it = mBlocks.rbegin(); it != mBlocks.rend(); ++it) {
      if (it->layout == layout && it->bytes == bytes) {
        uint8_t* data = it->data;
        mBytes -= it->bytes;
        mBlocks.erase(std::next(it).base());
        ++mReuses;
        return data;
      }
    }
  }
  const size_t rounded = (std::max<size_t>(bytes, 1) + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
  return static_cast<uint8_t*>(std::aligned_alloc(kBlockAlignment, rounded));
}

void PixelBufferPool::Release(const PlanarLayoutKey& layout, uint8_t* block, size_t bytes) {
  if (!block) return;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    const size_t sameLayout =
        size_t(std::count_if(mBlocks.begin(), mBlocks.end(), [&](const Block& b) { return b.layout == layout; }));
    if (sameLayout < kBlocksPerLayout && mBytes + bytes <= mRoom) {
      mBlocks.push_back({layout, block, bytes});
      mBytes += bytes;
      return;
    }
  }
  std::free(block);
}

void PixelBufferPool::SetRoom(size_t bytes) {
  std::lock_guard<std::mutex> lock(mMutex);
  mRoom = bytes;
  TrimTo(bytes);
}

size_t PixelBufferPool::BlockCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mBlocks.size();
}

size_t PixelBufferPool::BytesHeld() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mBytes;
}

size_t PixelBufferPool::Reuses() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mReuses;
}

void PixelBufferPool::Clear() {
  std::lock_guard<std::mutex> lock(mMutex);
  TrimTo(0);
}

void PixelBufferPool::TrimTo(size_t bytes) {
  // The oldest blocks go first.
  size_t drop = 0;
  while (mBytes > bytes && drop < mBlocks.size()) {
    mBytes -= mBlocks[drop].bytes;
    std::free(mBlocks[drop].data);
    ++drop;
  }
  mBlocks.erase(mBlocks.begin(), mBlocks.begin() + std::ptrdiff_t(drop));
}

}  // namespace Host
