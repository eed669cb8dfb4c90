#include "video/FailureFill.h"

#include "Pixbridge/PixelFormat.h"
#include "Suites.h"

namespace Qelvex {

bool FillWithFailureColour(FpixHandle buffer, RK_PixelFormat layout) {
  const FpixSuite1* fpix = Suites().fpix;
  char* pixels = nullptr;
  FpixRect bounds{};
  if (!fpix || !buffer || fpix->GetPixels(buffer, FpixAccessReadWrite, &pixels) < 0 ||
      fpix->GetBounds(buffer, &bounds) < 0)
    return false;
  const std::int32_t width = bounds.right - bounds.left;
  const std::int32_t height = bounds.bottom - bounds.top;
  RK_PlanarBuffers planes;
  if (RK_GetPlanarBuffers(pixels, width, height, layout, &planes) != RK_Success) return false;
  RK_FillWithColor(planes.plane[0], planes.stride[0], width / 4, height, kFailureLuma);
  RK_FillWithColor(planes.plane[1], planes.stride[1], width / 8, height / 2, kFailureCb);
  RK_FillWithColor(planes.plane[2], planes.stride[2], width / 8, height / 2, kFailureCr);
  return true;
}

FpixHandle CreateFailureFrame(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                              std::uint32_t aspectNumerator, std::uint32_t aspectDenominator) {
  const FpixCreatorSuite3* creator = Suites().fpixCreator;
  const FpixSuite1* fpix = Suites().fpix;
  if (!creator || !fpix) return nullptr;
  FpixHandle buffer = nullptr;
  if (creator->CreatePixelBuffer(&buffer, FpixAccessReadWrite, pixelFormat, width, height, 0, 0, aspectNumerator,
                                 aspectDenominator) < 0 ||
      !buffer)
    return nullptr;
  const RK_PixelFormat layout = RK_TesselPixelFormatToRKPixelFormat(PB::SDKToBEPixelFormat(pixelFormat));
  if (!FillWithFailureColour(buffer, layout)) {
    fpix->Dispose(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace Qelvex
