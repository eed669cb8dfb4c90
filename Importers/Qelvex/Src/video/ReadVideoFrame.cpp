#include "Gantri/File.h"
#include "Pixbridge/PixelFormat.h"
#include "Suites.h"
#include "index/PictureIndex.h"
#include "tessel/Contract.h"
#include "video/FailureFill.h"
#include "video/FrameFetch.h"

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

// A picture of the clip's own entries is read as every other read is. One
// outside them is a reference of a clip that starts or ends inside its file
// (the I or P picture before its first frame, the anchor after its last);
// it is read from the same file under the same lock.
std::uint32_t ReadCodedPicture(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                               const IndexEntry& entry, std::uint8_t* destination) {
  if (EntryInClip(descriptor, entryIndex))
    return ReadPicture(descriptor, entryIndex, destination, kDecoderBufferSize);
  if (entry.pictureSize == 0 || entry.pictureSize > kDecoderBufferSize || !descriptor.readLock)
    return 0;
  tessel::threads::RecursiveMutexLock lock(*descriptor.readLock);
  const boost::shared_ptr<Gantri::File> file = descriptor.file;
  if (!file || !file->IsOpen())
    return 0;
  return file->Read(entry.pictureOffset, destination, entry.pictureSize) == entry.pictureSize ? entry.pictureSize : 0;
}

}  // namespace

bool EntryInClip(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex) {
  return entryIndex >= descriptor.frameOffset &&
         std::uint64_t(entryIndex) < std::uint64_t(descriptor.frameOffset) + descriptor.frameCount;
}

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
  const FpixSuite1* fpix = Suites().fpix;
  if (!fpix || !target)
    return false;

  IndexEntry entry;
  const bool known = ReadIndexEntry(descriptor, entryIndex, entry);
  const std::uint32_t bytes = known ? ReadCodedPicture(descriptor, entryIndex, entry, decoder.mDataBuffer) : 0;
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
