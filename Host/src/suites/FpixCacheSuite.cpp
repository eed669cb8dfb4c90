#include "Host/FrameCache.h"
#include "Host/SuiteRegistry.h"
#include "Host/VideoSuites.h"

namespace Host {
namespace {

int32_t AddFrameToCache(int32_t importerID, int32_t streamIndex, FpixHandle handle, int32_t frame,
                        const void* /*reserved1*/, int32_t /*reserved2*/) {
  PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!buffer) return FpixErrorArgument;
  FrameCache::Instance().AddFrame(importerID, streamIndex, buffer, frame);
  return FpixSuccess;
}

int32_t GetFrameFromCache(int32_t importerID, int32_t streamIndex, int32_t frame, int32_t formatCount,
                          const FrameFormat* formats, FpixHandle* outBuffer, const void* /*reserved1*/,
                          int32_t /*reserved2*/) {
  if (!outBuffer || (formatCount > 0 && !formats)) return FpixErrorArgument;
  PixelBuffer* buffer = FrameCache::Instance().GetFrame(importerID, streamIndex, frame, formats, formatCount);
  *outBuffer = buffer ? buffer->Handle() : nullptr;
  return buffer ? FpixSuccess : FpixErrorNotFound;
}

int32_t FlushImporter(int32_t importerID) {
  FrameCache::Instance().FlushImporter(importerID);
  return FpixSuccess;
}

int32_t RemoveFrame(int32_t importerID, int32_t streamIndex, int32_t frame) {
  FrameCache::Instance().RemoveFrame(importerID, streamIndex, frame);
  return FpixSuccess;
}

int32_t AddRawFrameToCache(const char* key, FpixHandle handle) {
  PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!key || !buffer) return FpixErrorArgument;
  FrameCache::Instance().AddRawFrame(key, buffer);
  return FpixSuccess;
}

int32_t GetRawFrameFromCache(const char* key, FpixHandle* outBuffer) {
  if (!outBuffer) return FpixErrorArgument;
  *outBuffer = nullptr;
  if (!key) return FpixErrorArgument;
  if (PixelBuffer* buffer = FrameCache::Instance().GetRawFrame(key)) *outBuffer = buffer->Handle();
  return FpixSuccess;
}

int32_t RemoveRawFrame(const char* key) {
  if (!key) return FpixErrorArgument;
  FrameCache::Instance().RemoveRawFrame(key);
  return FpixSuccess;
}

const FpixCacheSuite7 kSuite = {AddFrameToCache,    GetFrameFromCache,    FlushImporter, RemoveFrame,
                                AddRawFrameToCache, GetRawFrameFromCache, RemoveRawFrame};
const SuiteRegistration kRegistration(kFpixCacheSuiteName, kFpixCacheSuiteVersion, &kSuite);

}  // namespace

const FpixCacheSuite7* GetFpixCacheSuite() { return &kSuite; }

}  // namespace Host
