// The description of a clip's compressed stream that a host reads before it
// passes compressed frames through: pixel format, bitrate, the storage
// (decoding) order of the frames and an estimated stream size, as JSON text
// in a custom host buffer of pixel format "@MIX" (ImporterSDK.h gives the
// layout).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ImporterSuites.h"
#include "clip/MediaFileDescriptor.h"
#include "tessel/String.h"

namespace Qelvex {

// (storage place, decode-start offset) of one clip frame.
using StorageFrame = std::pair<std::int64_t, std::int64_t>;

struct FrameFormatDescription {
  std::int32_t mPixelFormat = 0;
  std::int32_t mBitrate = 0;
  bool mIFrameOnly = false;
  // One pair per clip frame, in display order.
  std::vector<StorageFrame> mStorageFrames;
  std::uint64_t mEstimatedStreamSize = 0;
  std::int32_t mOrigin = 0;
};

// Tables of this many pairs or more are converted in parallel, in chunks.
inline constexpr std::size_t kParallelStorageFrames = 513;
inline constexpr std::size_t kStorageFrameChunk = 32;

// 1024 plus the coded sizes of the file's clip frames, read straight from
// its picture index; an entry the index does not hold counts 0.
std::uint64_t EstimateStreamSize(const MediaFileDescriptor& file);

// Sets the pair of every clip frame of the file: its place among the clip's
// frames in storage order (the file's startFrame plus its rank in the file's
// stream order), and how many places before it, in that order, decoding has
// to start (0 for an I picture; never before the file's first clip frame).
// Pictures of the file outside the clip's frames take no place. Frames whose
// pair falls outside mStorageFrames are left out.
void FillStorageFrames(const MediaFileDescriptor& file, FrameFormatDescription& description);

// The description of the clip.
FrameFormatDescription DescribeStream(const MediaFileList& files);

// The storage frames as the JSON table is built from: element i is pair i.
std::vector<StorageFrame> ConvertStorageFrames(const std::vector<StorageFrame>& pairs);

// The description's JSON text. Takes the description (its frame table is
// dropped once converted, so a long clip's table is not held twice while
// the text is written).
tessel::UTF16String FormatDescriptionJSON(FrameFormatDescription description);

// The description of the clip in a new custom buffer in *outFrame: 0, or 4
// (asyncResultDescriptionFailed) when the buffer cannot be made or written,
// with *outFrame null and nothing left allocated.
std::int32_t BuildFormatDescription(const MediaFileList& files, FpixHandle* outFrame);

}  // namespace Qelvex
