#include "Host/FrameCache.h"

namespace Host {

FrameCache& FrameCache::Instance() {
  static FrameCache* cache = [] {
    auto* made = new FrameCache;  // buffers may outlive static destructors
    made->mPool = &PixelBufferPool::Instance();
    made->UpdatePoolRoom();
    return made;
  }();
  return *cache;
}

FrameCache::~FrameCache() { Clear(); }

bool FrameCache::AddFrame(int32_t importerID, int32_t streamIndex, PixelBuffer* buffer, int32_t frame) {
  if (!buffer) return false;
  Entry entry{
      false, {importerID, streamIndex, frame, buffer->Width(), buffer->Height(), buffer->PixelFormat()}, {}, buffer};
  std::lock_guard<std::mutex> lock(mMutex);
  buffer->AddRef();
  if (auto it = mFrames.find(entry.key); it != mFrames.end()) Erase(it->second);
  mAdditions.push_back({false, entry.key, {}});
  Insert(std::move(entry));
  return true;
}

PixelBuffer* FrameCache::GetFrame(int32_t importerID, int32_t streamIndex, int32_t frame, const FrameFormat* formats,
                                  int32_t formatCount) {
  static const FrameFormat kAny{0, 0, 0};
  if (formatCount <= 0 || !formats) {
    formats = &kAny;
    formatCount = 1;
  }
  std::lock_guard<std::mutex> lock(mMutex);
  const FrameKey first{importerID, streamIndex, frame, 0, 0, 0};
  for (int32_t i = 0; i < formatCount; ++i) {
    const FrameFormat& format = formats[i];
    for (auto it = mFrames.lower_bound(first); it != mFrames.end(); ++it) {
      const FrameKey& key = it->first;
      if (key.importerID != importerID || key.streamIndex != streamIndex || key.frame != frame) break;
      if ((format.width && format.width != key.width) || (format.height && format.height != key.height) ||
          (format.pixelFormat && format.pixelFormat != key.pixelFormat))
        continue;
      Touch(it->second);
      PixelBuffer* buffer = it->second->buffer;
      buffer->AddRef();
      return buffer;
    }
  }
  return nullptr;
}

void FrameCache::FlushImporter(int32_t importerID) {
  std::lock_guard<std::mutex> lock(mMutex);
  for (auto it = mLru.begin(); it != mLru.end();) {
    auto next = std::next(it);
    if (!it->raw && it->key.importerID == importerID) Erase(it);
    it = next;
  }
}

void FrameCache::RemoveFrame(int32_t importerID, int32_t streamIndex, int32_t frame) {
  std::lock_guard<std::mutex> lock(mMutex);
  auto it = mFrames.lower_bound(FrameKey{importerID, streamIndex, frame, 0, 0, 0});
  while (it != mFrames.end() && it->first.importerID == importerID && it->first.streamIndex == streamIndex &&
         it->first.frame == frame) {
    auto next = std::next(it);
    Erase(it->second);
    it = next;
  }
}

bool FrameCache::AddRawFrame(const std::string& key, PixelBuffer* buffer) {
  if (!buffer) return false;
  std::lock_guard<std::mutex> lock(mMutex);
  buffer->AddRef();
  if (auto it = mRawFrames.find(key); it != mRawFrames.end()) Erase(it->second);
  mAdditions.push_back({true, {}, key});
  Insert(Entry{true, {}, key, buffer});
  return true;
}

PixelBuffer* FrameCache::GetRawFrame(const std::string& key) {
  std::lock_guard<std::mutex> lock(mMutex);
  auto it = mRawFrames.find(key);
  if (it == mRawFrames.end()) return nullptr;
  Touch(it->second);
  PixelBuffer* buffer = it->second->buffer;
  buffer->AddRef();
  return buffer;
}

void FrameCache::RemoveRawFrame(const std::string& key) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (auto it = mRawFrames.find(key); it != mRawFrames.end()) Erase(it->second);
}

void FrameCache::SetBudget(size_t bytes) {
  std::lock_guard<std::mutex> lock(mMutex);
  mBudget = bytes;
  EvictOverBudget();
  UpdatePoolRoom();
}

size_t FrameCache::Budget() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mBudget;
}

size_t FrameCache::BytesHeld() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mBytes;
}

size_t FrameCache::EntryCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mLru.size();
}

std::vector<CacheAddition> FrameCache::Additions() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mAdditions;
}

void FrameCache::ClearAdditions() {
  std::lock_guard<std::mutex> lock(mMutex);
  mAdditions.clear();
}

size_t FrameCache::Evictions() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mEvictions;
}

void FrameCache::Clear() {
  std::lock_guard<std::mutex> lock(mMutex);
  while (!mLru.empty()) Erase(mLru.begin());
  mAdditions.clear();
  mEvictions = 0;
}

void FrameCache::Insert(Entry entry) {
  const PixelBuffer& buffer = *entry.buffer;
  const size_t size = buffer.DataSize();
  // Room for the blocks of the next buffers of this layout, so that they
  // reuse evicted ones: a picture and a reference it needs decoded first.
  const size_t reserve = mPool && buffer.GetKind() == PixelBuffer::Kind::Planar && mBudget / kSpareBuffers >= size
                             ? kSpareBlocks * size
                             : 0;
  mBytes += size;
  mLru.push_front(std::move(entry));
  Entry& inserted = mLru.front();
  if (inserted.raw)
    mRawFrames[inserted.rawKey] = mLru.begin();
  else
    mFrames[inserted.key] = mLru.begin();
  EvictOverBudget(reserve);
  UpdatePoolRoom();
}

void FrameCache::Erase(Lru::iterator it) {
  if (it->raw)
    mRawFrames.erase(it->rawKey);
  else
    mFrames.erase(it->key);
  mBytes -= it->buffer->DataSize();
  PixelBuffer* buffer = it->buffer;
  mLru.erase(it);
  // The pool may keep the block now that the entry no longer needs its room.
  UpdatePoolRoom();
  buffer->Release();
}

void FrameCache::Touch(Lru::iterator it) { mLru.splice(mLru.begin(), mLru, it); }

void FrameCache::EvictOverBudget(size_t reserve) {
  // Idle blocks give way before entries do, unless room is kept for them.
  if (mPool && reserve == 0) mPool->SetRoom(mBudget > mBytes ? mBudget - mBytes : 0);
  // The front entry is the newest; it stays even when it alone is over.
  while (mBytes + reserve > mBudget && mLru.size() > 1) {
    Erase(std::prev(mLru.end()));
    ++mEvictions;
  }
}

void FrameCache::UpdatePoolRoom() {
  if (mPool) mPool->SetRoom(mBudget > mBytes ? mBudget - mBytes : 0);
}

}  // namespace Host
