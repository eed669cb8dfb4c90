// The reference host's pixel buffers: reference counted blocks behind the
// FpixHandle of the SDK. Planar buffers follow Rasterkit's planar layout for
// their bounds; custom buffers hold opaque bytes of a given size.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ImporterSuites.h"
#include "Rasterkit/Rasterkit.h"

namespace Host {

class PixelBuffer {
 public:
  enum class Kind {
    Planar,
    Custom
  };

  // Largest custom buffer.
  static constexpr uint32_t kMaxCustomBytes = 64u << 20;

  // Each gives a buffer holding one reference, or null (bad arguments or no
  // memory) with *outError set to an FpixResult.
  static PixelBuffer* CreatePlanar(uint32_t pixelFormat, uint32_t width, uint32_t height, bool writable, bool clear,
                                   uint32_t aspectNumerator, uint32_t aspectDenominator, int32_t* outError);
  static PixelBuffer* CreateCustom(uint32_t pixelFormat, uint32_t width, uint32_t height, bool writable,
                                   uint32_t aspectNumerator, uint32_t aspectDenominator, uint32_t dataSize,
                                   int32_t* outError);

  // The live buffer behind a handle, or null for a handle that is not one
  // (never created, or already gone).
  static PixelBuffer* FromHandle(FpixHandle handle);
  FpixHandle Handle() { return reinterpret_cast<FpixHandle>(this); }

  void AddRef();
  // Drops one reference; the buffer is freed with the last one.
  void Release();
  uint32_t RefCount() const { return mRefs.load(std::memory_order_acquire); }

  Kind GetKind() const { return mKind; }
  uint32_t PixelFormat() const { return mPixelFormat; }
  uint32_t Width() const { return mWidth; }
  uint32_t Height() const { return mHeight; }
  uint32_t AspectNumerator() const { return mAspectNumerator; }
  uint32_t AspectDenominator() const { return mAspectDenominator; }
  bool Writable() const { return mWritable; }
  uint8_t* Data() { return mData; }
  const uint8_t* Data() const { return mData; }
  size_t DataSize() const { return mDataSize; }
  // Planar buffers only: the Rasterkit layout (0 for a custom buffer).
  uint32_t RKFormat() const { return mRKFormat; }
  // Planar buffers only: the planes (nulls for a custom buffer).
  RK_PlanarBuffers Planes() const;

  // Buffers alive in the process (tests check for leaks with it).
  static size_t LiveCount();
  // Bytes of pixel data held by live buffers.
  static size_t LiveBytes();

  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

 private:
  PixelBuffer() = default;
  ~PixelBuffer();
  static PixelBuffer* Track(PixelBuffer* buffer);
  // A tracked buffer over a fresh block of the given size, with the fields
  // both kinds share; null with *outError set when there is no memory.
  static PixelBuffer* Allocate(Kind kind, uint32_t pixelFormat, uint32_t width, uint32_t height, bool writable,
                               uint32_t aspectNumerator, uint32_t aspectDenominator, uint32_t rkFormat, size_t bytes,
                               bool clear, int32_t* outError);

  std::atomic<uint32_t> mRefs{1};
  Kind mKind = Kind::Custom;
  uint32_t mPixelFormat = 0;
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  uint32_t mAspectNumerator = 1;
  uint32_t mAspectDenominator = 1;
  bool mWritable = true;
  uint32_t mRKFormat = 0;
  uint8_t* mData = nullptr;
  size_t mDataSize = 0;
};

}  // namespace Host
