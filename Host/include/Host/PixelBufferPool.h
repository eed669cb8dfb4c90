// Blocks of released planar pixel buffers, kept by layout and handed to the
// next buffer of that layout: a sequence of frames comes and goes at one or
// two layouts, and a fresh block costs a page fault per page on first touch.
// A reused block holds the pixels of its last buffer; it is cleared only
// when the new buffer asks for that.
//
// The pool holds at most kBlocksPerLayout blocks of a layout and never more
// bytes than the room the host frame cache leaves in its budget (SetRoom),
// so that cached frames and idle blocks together stay within the budget.
// Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Host {

struct PlanarLayoutKey {
  uint32_t rkFormat = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PlanarLayoutKey&) const = default;
};

class PixelBufferPool {
 public:
  static constexpr size_t kBlocksPerLayout = 4;
  // Planar blocks start on a page boundary.
  static constexpr size_t kBlockAlignment = 4096;

  static PixelBufferPool& Instance();

  // A block of `bytes` for the layout: a kept one when there is one, else a
  // fresh one (null when there is no memory).
  uint8_t* Acquire(const PlanarLayoutKey& layout, size_t bytes);
  // Keeps the block for the next buffer of the layout, or frees it.
  void Release(const PlanarLayoutKey& layout, uint8_t* block, size_t bytes);

  // The bytes the pool may hold; blocks beyond it are freed now.
  void SetRoom(size_t bytes);

  size_t BlockCount() const;
  size_t BytesHeld() const;
  // Blocks handed out again since the process started.
  size_t Reuses() const;
  // Frees every kept block.
  void Clear();

  PixelBufferPool() = default;
  PixelBufferPool(const PixelBufferPool&) = delete;
  PixelBufferPool& operator=(const PixelBufferPool&) = delete;

 private:
  struct Block {
    PlanarLayoutKey layout;
    uint8_t* data;
    size_t bytes;
  };
  void TrimTo(size_t bytes);

  mutable std::mutex mMutex;
  std::vector<Block> mBlocks;  // oldest first
  size_t mBytes = 0;
  size_t mRoom = SIZE_MAX;
  size_t mReuses = 0;
};

}  // namespace Host
