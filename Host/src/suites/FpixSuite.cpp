#include "Host/PixelBuffer.h"
#include "Host/SuiteRegistry.h"
#include "Host/VideoSuites.h"

namespace Host {
namespace {

int32_t Dispose(FpixHandle handle) {
  if (!handle) return FpixSuccess;
  PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!buffer) return FpixErrorArgument;
  buffer->Release();
  return FpixSuccess;
}

int32_t GetPixels(FpixHandle handle, int32_t access, char** outPixels) {
  PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!outPixels) return FpixErrorArgument;
  *outPixels = nullptr;
  if (!buffer || (access != FpixAccessRead && access != FpixAccessReadWrite)) return FpixErrorArgument;
  if (access == FpixAccessReadWrite && !buffer->Writable()) return FpixErrorUnsupported;
  *outPixels = reinterpret_cast<char*>(buffer->Data());
  return FpixSuccess;
}

int32_t GetBounds(FpixHandle handle, FpixRect* outBounds) {
  PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!buffer || !outBounds) return FpixErrorArgument;
  *outBounds = FpixRect{0, 0, int32_t(buffer->Width()), int32_t(buffer->Height())};
  return FpixSuccess;
}

int32_t GetPixelFormat(FpixHandle handle, uint32_t* outPixelFormat) {
  PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!buffer || !outPixelFormat) return FpixErrorArgument;
  *outPixelFormat = buffer->PixelFormat();
  return FpixSuccess;
}

int32_t GetPixelAspectRatio(FpixHandle handle, uint32_t* outNumerator, uint32_t* outDenominator) {
  PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!buffer || !outNumerator || !outDenominator) return FpixErrorArgument;
  *outNumerator = buffer->AspectNumerator();
  *outDenominator = buffer->AspectDenominator();
  return FpixSuccess;
}

int32_t GetDataSize(FpixHandle handle, uint32_t* outBytes) {
  PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!buffer || !outBytes) return FpixErrorArgument;
  *outBytes = uint32_t(buffer->DataSize());
  return FpixSuccess;
}

const FpixSuite1 kSuite = {Dispose, GetPixels, GetBounds, GetPixelFormat, GetPixelAspectRatio, GetDataSize};
const SuiteRegistration kRegistration(kFpixSuiteName, kFpixSuiteVersion, &kSuite);

}  // namespace

const FpixSuite1* GetFpixSuite() { return &kSuite; }

}  // namespace Host
