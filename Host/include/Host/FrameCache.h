// The reference host's frame caches behind the "Vistrel Fpix Cache Suite":
// decoded frames keyed by (importer, stream, frame, width, height, pixel
// format) and raw frames keyed by text, sharing one memory budget with
// least-recently-used eviction. The cache holds a reference to every buffer
// in it. One cache per process; every member is thread-safe.
//
// The process's cache also shares its budget with the pool of released
// pixel buffer blocks (PixelBufferPool): the pool holds only what the cached
// entries leave of the budget. With a budget of kSpareBuffers buffers or
// more, an added planar entry makes the cache evict until kSpareBlocks
// buffers of its layout fit beside the entries, so that the next buffers of
// that layout reuse evicted ones; below that, idle blocks give way to
// entries first, and the cache holds what it held without a pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Host/PixelBuffer.h"
#include "Host/PixelBufferPool.h"

namespace Host {

struct FrameKey {
  int32_t importerID = 0;
  int32_t streamIndex = 0;
  int32_t frame = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pixelFormat = 0;

  auto operator<=>(const FrameKey&) const = default;
};

// One addition, in the order the cache saw them. Raw frames have an empty
// frame key and their text key in rawKey.
struct CacheAddition {
  bool raw = false;
  FrameKey key;
  std::string rawKey;
};

class FrameCache {
 public:
  static constexpr size_t kDefaultBudgetBytes = size_t(1) << 30;
  static constexpr size_t kSpareBuffers = 4;
  static constexpr size_t kSpareBlocks = 2;

  static FrameCache& Instance();

  // Adds (or replaces) the frame; the key's size and format are the
  // buffer's. Returns false for a null buffer.
  bool AddFrame(int32_t importerID, int32_t streamIndex, PixelBuffer* buffer, int32_t frame);
  // The first entry of the frame that matches one of the formats, tried in
  // order (0 fields match anything; no formats match any entry), with a new
  // reference; null when there is none.
  PixelBuffer* GetFrame(int32_t importerID, int32_t streamIndex, int32_t frame, const FrameFormat* formats,
                        int32_t formatCount);
  void FlushImporter(int32_t importerID);
  void RemoveFrame(int32_t importerID, int32_t streamIndex, int32_t frame);

  bool AddRawFrame(const std::string& key, PixelBuffer* buffer);
  PixelBuffer* GetRawFrame(const std::string& key);
  void RemoveRawFrame(const std::string& key);

  // Memory budget in bytes of buffer data. Over it, the least recently used
  // entries go, but never the one just added.
  void SetBudget(size_t bytes);
  size_t Budget() const;
  size_t BytesHeld() const;
  size_t EntryCount() const;

  // Every addition since the last ClearAdditions, oldest first.
  std::vector<CacheAddition> Additions() const;
  void ClearAdditions();
  size_t Evictions() const;

  // Drops every entry and the record of additions; the budget stays.
  void Clear();

  FrameCache() = default;
  FrameCache(const FrameCache&) = delete;
  FrameCache& operator=(const FrameCache&) = delete;
  ~FrameCache();

 private:
  struct Entry {
    bool raw;
    FrameKey key;
    std::string rawKey;
    PixelBuffer* buffer;
  };
  using Lru = std::list<Entry>;  // most recently used first

  void Insert(Entry entry);
  void Erase(Lru::iterator it);
  void Touch(Lru::iterator it);
  // Evicts the least recently used entries (never the newest) until the
  // entries and `reserve` bytes fit in the budget.
  void EvictOverBudget(size_t reserve = 0);
  // Tells the pool the room the entries leave.
  void UpdatePoolRoom();

  mutable std::mutex mMutex;
  Lru mLru;
  std::map<FrameKey, Lru::iterator> mFrames;
  std::unordered_map<std::string, Lru::iterator> mRawFrames;
  size_t mBudget = kDefaultBudgetBytes;
  size_t mBytes = 0;
  size_t mEvictions = 0;
  std::vector<CacheAddition> mAdditions;
  PixelBufferPool* mPool = nullptr;  // the process's cache only
};

}  // namespace Host
