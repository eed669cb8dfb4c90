#include "Host/PixelBuffer.h"
#include "Host/SuiteRegistry.h"
#include "Host/VideoSuites.h"

namespace Host {
namespace {

bool ValidAccess(int32_t access) { return access == FpixAccessRead || access == FpixAccessReadWrite; }

int32_t CreatePixelBuffer(FpixHandle* outBuffer, int32_t access, uint32_t pixelFormat, uint32_t width,
                          uint32_t height, uint8_t clear, int32_t /*fieldOrder*/, uint32_t aspectNumerator,
                          uint32_t aspectDenominator) {
  if (!outBuffer) return FpixErrorArgument;
  *outBuffer = nullptr;
  if (!ValidAccess(access)) return FpixErrorArgument;
  int32_t error = FpixSuccess;
  PixelBuffer* buffer = PixelBuffer::CreatePlanar(pixelFormat, width, height, access == FpixAccessReadWrite,
                                                  clear != 0, aspectNumerator, aspectDenominator, &error);
  if (buffer) *outBuffer = buffer->Handle();
  return error;
}

int32_t Duplicate(FpixHandle handle, FpixHandle* outBuffer) {
  if (!outBuffer) return FpixErrorArgument;
  *outBuffer = nullptr;
  PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!buffer) return FpixErrorArgument;
  buffer->AddRef();
  *outBuffer = buffer->Handle();
  return FpixSuccess;
}

int32_t CreateCustomPixelBuffer(FpixHandle* outBuffer, int32_t access, uint32_t pixelFormat, uint32_t width,
                                uint32_t height, uint32_t aspectNumerator, uint32_t aspectDenominator,
                                uint32_t dataSize) {
  if (!outBuffer) return FpixErrorArgument;
  *outBuffer = nullptr;
  if (!ValidAccess(access)) return FpixErrorArgument;
  int32_t error = FpixSuccess;
  PixelBuffer* buffer = PixelBuffer::CreateCustom(pixelFormat, width, height, access == FpixAccessReadWrite,
                                                  aspectNumerator, aspectDenominator, dataSize, &error);
  if (buffer) *outBuffer = buffer->Handle();
  return error;
}

const FpixCreatorSuite3 kSuite = {CreatePixelBuffer, Duplicate, CreateCustomPixelBuffer};
const SuiteRegistration kRegistration(kFpixCreatorSuiteName, kFpixCreatorSuiteVersion, &kSuite);

}  // namespace

const FpixCreatorSuite3* GetFpixCreatorSuite() { return &kSuite; }

}  // namespace Host
