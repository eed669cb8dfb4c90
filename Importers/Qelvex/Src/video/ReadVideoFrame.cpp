#include "video/ReadVideoFrame.h"

#include <algorithm>

#include "Pixbridge/PixelFormat.h"
#include "Suites.h"
#include "index/PictureIndex.h"
#include "tessel/Contract.h"
#include "video/FailureFill.h"

namespace Qelvex {
namespace {

// The picture size setting holds each side in 16 bits; no MPEG-2 sequence is
// this large.
constexpr std::int32_t kLargestRoom = 0x7FF0;

// A host buffer's planes, its visible size and the room its planes have.
struct BufferPlanes {
  StreamDecoder_Planes planes{};
  std::int32_t width = 0, height = 0;
  std::int32_t roomWidth = 0, roomHeight = 0;
};

// False when the buffer has no planes in that layout.
bool PlanesOf(const FpixSuite1& fpix, FpixHandle buffer, RK_PixelFormat layout, BufferPlanes& out) {
  char* pixels = nullptr;
  FpixRect bounds{};
  if (fpix.GetPixels(buffer, FpixAccessReadWrite, &pixels) < 0 || fpix.GetBounds(buffer, &bounds) < 0) return false;
  out.width = bounds.right - bounds.left;
  out.height = bounds.bottom - bounds.top;
  RK_PlanarLayout room;
  RK_PlanarBuffers rk;
  if (RK_GetPlanarLayout(layout, out.width, out.height, &room) != RK_Success ||
      RK_GetPlanarBuffers(pixels, out.width, out.height, layout, &rk) != RK_Success)
    return false;
  out.roomWidth = room.paddedWidth;
  out.roomHeight = room.paddedHeight;
  for (int i = 0; i < 3; ++i) {
    out.planes.plane[i] = rk.plane[i];
    out.planes.stride[i] = rk.stride[i];
  }
  return true;
}

// The decoder writes whole macroblocks of the sequence it holds, reduced by
// the shifts. Tells it the room of the target (and so of its references, of
// the same size) at full resolution, so that it refuses a sequence header
// that declares more. False when the sequence it already holds does not fit
// and the picture brings no sequence that does: decoding would then write
// past the planes.
bool FitDecoderToTarget(const DecoderInstanceData& decoder, const BufferPlanes& target, std::uint32_t bytes,
                        std::int32_t hShift, std::int32_t vShift) {
  const std::int32_t roomWidth = std::min(target.roomWidth << hShift, kLargestRoom);
  const std::int32_t roomHeight = std::min(target.roomHeight << vShift, kLargestRoom);
  if (StreamDecoder_SetOption(decoder.mHandle, StreamDecoder_OptionPictureSize, (roomWidth << 16) | roomHeight) !=
      StreamDecoder_OK)
    return false;
  const auto fits = [&](const StreamDecoder_SequenceInfo& sequence) {
    return sequence.codedWidth <= roomWidth && sequence.codedHeight <= roomHeight;
  };
  StreamDecoder_SequenceInfo held;
  if (StreamDecoder_GetSequenceInfo(decoder.mHandle, &held) != StreamDecoder_OK || fits(held)) return true;
  StreamDecoder_SequenceInfo brought;
  return StreamDecoder_ParseSequence(decoder.mDataBuffer, bytes, &brought) == StreamDecoder_OK && fits(brought);
}

// True when the sequence the decoder holds is exactly the target's size: a
// smaller one leaves the target partly unwritten.
bool SequenceFillsTarget(const DecoderInstanceData& decoder, const BufferPlanes& target, std::int32_t hShift,
                         std::int32_t vShift) {
  StreamDecoder_SequenceInfo held;
  return StreamDecoder_GetSequenceInfo(decoder.mHandle, &held) == StreamDecoder_OK &&
         held.displayWidth >> hShift == target.width && held.displayHeight >> vShift == target.height;
}

}  // namespace

std::int32_t DecoderPictureType(std::uint8_t indexPictureType) {
  switch (indexPictureType) {
    case kPictureI: return StreamDecoder_PictureI;
    case kPictureP: return StreamDecoder_PictureP;
    default: return StreamDecoder_PictureB;
  }
}

RK_PixelFormat PlanarLayoutOf(std::uint32_t pixelFormat) {
  return RK_TesselPixelFormatToRKPixelFormat(PB::SDKToBEPixelFormat(pixelFormat));
}

bool ReadVideoFrame(DecoderInstanceData& decoder, const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                    FpixHandle past, FpixHandle future, FpixHandle target, RK_PixelFormat layout, std::int32_t hShift,
                    std::int32_t vShift) {
  TESSEL_INPUT_CONTRACT(decoder.mDataBuffer != nullptr);
  const FpixSuite1* fpix = Suites().fpix;
  if (!fpix || !target) return false;

  IndexEntry entry;
  const bool known = ReadIndexEntry(descriptor, entryIndex, entry);
  const std::uint32_t bytes = known ? ReadFilePicture(descriptor, entryIndex, decoder.mDataBuffer) : 0;
  if (bytes == 0) {
    // The decoder never saw the picture; show the failure colour rather than
    // whatever the new buffer held.
    FillWithFailureColour(target, layout);
    return false;
  }

  BufferPlanes targetPlanes, pastPlanes, futurePlanes;
  if (!PlanesOf(*fpix, target, layout, targetPlanes)) return false;
  if (!FitDecoderToTarget(decoder, targetPlanes, bytes, hShift, vShift)) {
    FillWithFailureColour(target, layout);
    return false;
  }
  const bool hasPast = past && PlanesOf(*fpix, past, layout, pastPlanes);
  const bool hasFuture = future && PlanesOf(*fpix, future, layout, futurePlanes);
  const std::int32_t result =
      StreamDecoder_GetFrameFromBuffer(decoder.mHandle, bytes, DecoderPictureType(entry.pictureType),
                                       &targetPlanes.planes, hasPast ? &pastPlanes.planes : nullptr,
                                       hasFuture ? &futurePlanes.planes : nullptr, hShift, vShift);
  // After these the decoder has not written the target at all (no sequence
  // seen yet, bad arguments, no memory); a stream error leaves a concealed
  // picture that is worth showing, unless the sequence is not the target's
  // size.
  if (result == StreamDecoder_ErrorNoSequence || result == StreamDecoder_ErrorArgument ||
      result == StreamDecoder_ErrorMemory) {
    FillWithFailureColour(target, layout);
    return false;
  }
  if (!SequenceFillsTarget(decoder, targetPlanes, hShift, vShift)) {
    FillWithFailureColour(target, layout);
    return false;
  }
  return result == StreamDecoder_OK;
}

}  // namespace Qelvex
