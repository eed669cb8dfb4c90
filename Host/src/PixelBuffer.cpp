#include "Host/PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "Host/PixelBufferPool.h"
#include "Pixbridge/PixelFormat.h"

namespace Host {

namespace {

// Every live buffer, so that a stale or foreign handle is refused instead of
// being dereferenced.
struct Registry {
  std::mutex mutex;
  std::unordered_set<const PixelBuffer*> live;
  size_t bytes = 0;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives static destructors
  return *registry;
}

size_t RoundedSize(size_t bytes) { return bytes ? (bytes + 63) / 64 * 64 : 64; }

}  // namespace

PixelBuffer* PixelBuffer::CreatePlanar(uint32_t pixelFormat, uint32_t width, uint32_t height, bool writable,
                                       bool clear, uint32_t aspectNumerator, uint32_t aspectDenominator,
                                       int32_t* outError) {
  const RK_PixelFormat rkFormat = RK_TesselPixelFormatToRKPixelFormat(PB::SDKToBEPixelFormat(pixelFormat));
  RK_PlanarLayout layout;
  if (width > uint32_t(RK_MaxDimension) || height > uint32_t(RK_MaxDimension) ||
      RK_GetPlanarLayout(rkFormat, int32_t(width), int32_t(height), &layout) != RK_Success) {
    *outError = FpixErrorArgument;
    return nullptr;
  }
  return Allocate(Kind::Planar, pixelFormat, width, height, writable, aspectNumerator, aspectDenominator, rkFormat,
                  layout.totalBytes, clear, outError);
}

PixelBuffer* PixelBuffer::CreateCustom(uint32_t pixelFormat, uint32_t width, uint32_t height, bool writable,
                                       uint32_t aspectNumerator, uint32_t aspectDenominator, uint32_t dataSize,
                                       int32_t* outError) {
  if (dataSize == 0 || dataSize > kMaxCustomBytes) {
    *outError = FpixErrorArgument;
    return nullptr;
  }
  return Allocate(Kind::Custom, pixelFormat, width, height, writable, aspectNumerator, aspectDenominator, 0, dataSize,
                  true, outError);
}

PixelBuffer* PixelBuffer::Allocate(Kind kind, uint32_t pixelFormat, uint32_t width, uint32_t height, bool writable,
                                   uint32_t aspectNumerator, uint32_t aspectDenominator, uint32_t rkFormat,
                                   size_t bytes, bool clear, int32_t* outError) {
  // Planar blocks come from the pool of released ones; custom ones, sized
  // to their contents, are fresh.
  const PlanarLayoutKey key{rkFormat, width, height};
  uint8_t* data = kind == Kind::Planar ? PixelBufferPool::Instance().Acquire(key, bytes)
                                       : static_cast<uint8_t*>(std::aligned_alloc(64, RoundedSize(bytes)));
  PixelBuffer* buffer = data ? new (std::nothrow) PixelBuffer : nullptr;
  if (!buffer) {
    if (kind == Kind::Planar)
      PixelBufferPool::Instance().Release(key, data, bytes);
    else
      std::free(data);
    *outError = FpixErrorMemory;
    return nullptr;
  }
  if (clear) std::memset(data, 0, bytes);
  buffer->mKind = kind;
  buffer->mPixelFormat = pixelFormat;
  buffer->mWidth = width;
  buffer->mHeight = height;
  buffer->mAspectNumerator = aspectNumerator;
  buffer->mAspectDenominator = aspectDenominator;
  buffer->mWritable = writable;
  buffer->mRKFormat = rkFormat;
  buffer->mData = data;
  buffer->mDataSize = bytes;
  *outError = FpixSuccess;
  return Track(buffer);
}

PixelBuffer* PixelBuffer::Track(PixelBuffer* buffer) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.live.insert(buffer);
  registry.bytes += buffer->mDataSize;
  return buffer;
}

PixelBuffer* PixelBuffer::FromHandle(FpixHandle handle) {
  if (!handle) return nullptr;
  auto* buffer = reinterpret_cast<PixelBuffer*>(handle);
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.live.count(buffer) ? buffer : nullptr;
}

void PixelBuffer::AddRef() { mRefs.fetch_add(1, std::memory_order_relaxed); }

void PixelBuffer::Release() {
  if (mRefs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.live.erase(this);
    registry.bytes -= mDataSize;
  }
  delete this;
}

PixelBuffer::~PixelBuffer() {
  if (mKind == Kind::Planar)
    PixelBufferPool::Instance().Release({mRKFormat, mWidth, mHeight}, mData, mDataSize);
  else
    std::free(mData);
}

RK_PlanarBuffers PixelBuffer::Planes() const {
  RK_PlanarBuffers planes{};
  if (mKind == Kind::Planar) RK_GetPlanarBuffers(mData, int32_t(mWidth), int32_t(mHeight), mRKFormat, &planes);
  return planes;
}

size_t PixelBuffer::LiveCount() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.live.size();
}

size_t PixelBuffer::LiveBytes() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.bytes;
}

}  // namespace Host
