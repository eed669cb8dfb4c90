#include "video/ReadVideoFrame.h"

#include "Pixbridge/PixelFormat.h"
#include "Suites.h"
#include "index/PictureIndex.h"
#include "tessel/Contract.h"
#include "video/FailureFill.h"

namespace Qelvex {
namespace {

// The planes of a host buffer, null when it has none in that layout.
bool PlanesOf(const FpixSuite1& fpix, FpixHandle buffer, RK_PixelFormat layout, StreamDecoder_Planes& planes) {
  char* pixels = nullptr;
  FpixRect bounds{};
  if (fpix.GetPixels(buffer, FpixAccessReadWrite, &pixels) < 0 || fpix.GetBounds(buffer, &bounds) < 0)
    return false;
  RK_PlanarBuffers rk;
  if (RK_GetPlanarBuffers(pixels, bounds.right - bounds.left, bounds.bottom - bounds.top, layout, &rk) != RK_Success)
    return false;
  for (int i = 0; i < 3; ++i) {
    planes.plane[i] = rk.plane[i];
    planes.stride[i] = rk.stride[i];
  }
  return true;
}

}  // namespace

std::int32_t DecoderPictureType(std::uint8_t indexPictureType) {
  switch (indexPictureType) {
    case kPictureI:
      return StreamDecoder_PictureI;
    case kPictureP:
      return StreamDecoder_PictureP;
    default:
      return StreamDecoder_PictureB;
  }
}

RK_PixelFormat PlanarLayoutOf(std::uint32_t pixelFormat) {
  return RK_TesselPixelFormatToRKPixelFormat(PB::SDKToBEPixelFormat(pixelFormat));
}

bool ReadVideoFrame(DecoderInstanceData& decoder, const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                    FpixHandle past, FpixHandle future, FpixHandle target, RK_PixelFormat layout,
                    std::int32_t hShift, std::int32_t vShift) {
  TESSEL_INPUT_CONTRACT(decoder.mDataBuffer != nullptr);
  static SuiteSlot sFpix(kFpixSuite);
  const auto* fpix = sFpix.As<FpixSuite1>();
  if (!fpix || !target)
    return false;

  IndexEntry entry;
  const bool known = ReadIndexEntry(descriptor, entryIndex, entry);
  const std::uint32_t bytes = known ? ReadFilePicture(descriptor, entryIndex, decoder.mDataBuffer) : 0;
  if (bytes == 0) {
    // The decoder never saw the picture; show the failure colour rather than
    // whatever the new buffer held.
    FillWithFailureColour(target, layout);
    return false;
  }

  StreamDecoder_Planes targetPlanes{}, pastPlanes{}, futurePlanes{};
  if (!PlanesOf(*fpix, target, layout, targetPlanes))
    return false;
  const bool hasPast = past && PlanesOf(*fpix, past, layout, pastPlanes);
  const bool hasFuture = future && PlanesOf(*fpix, future, layout, futurePlanes);
  const std::int32_t result =
      StreamDecoder_GetFrameFromBuffer(decoder.mHandle, bytes, DecoderPictureType(entry.pictureType), &targetPlanes,
                                       hasPast ? &pastPlanes : nullptr, hasFuture ? &futurePlanes : nullptr, hShift,
                                       vShift);
  // After these the decoder has not written the target at all (no sequence
  // seen yet, bad arguments, no memory); a stream error leaves a concealed
  // picture that is worth showing.
  if (result == StreamDecoder_ErrorNoSequence || result == StreamDecoder_ErrorArgument ||
      result == StreamDecoder_ErrorMemory)
    FillWithFailureColour(target, layout);
  return result == StreamDecoder_OK;
}

}  // namespace Qelvex
