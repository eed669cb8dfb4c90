#include "async/FrameFormatDescription.h"

#include <cstring>

#include "Suites.h"
#include "clip/ClipFrames.h"
#include "index/PictureIndex.h"
#include "tessel/Serialization.h"
#include "tessel/Threads.h"

namespace Qelvex {

std::uint64_t EstimateStreamSize(const MediaFileDescriptor& file) {
  std::uint64_t total = 1024;
  const std::vector<std::uint8_t>& data = file.indexData;
  const std::uint64_t end = std::uint64_t(file.frameOffset) + file.frameCount;
  for (std::uint64_t i = file.frameOffset; i < end; ++i) {
    const std::uint64_t at = index::kHeaderSize + index::kEntrySize * i;
    if (at + index::kEntrySize > data.size()) break;  // later entries lie further out
    const std::uint32_t word = std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
                               std::uint32_t(data[at + 2]) << 8 | std::uint32_t(data[at + 3]);
    total += (word >> 8) & 0x1FFFFF;
  }
  return total;
}

void FillStorageFrames(const MediaFileDescriptor& file, FrameFormatDescription& description) {
  const auto& map = file.streamOrderMap;
  // ranks[p]: clip frames among the first p pictures in stream order.
  std::vector<std::uint32_t> ranks;
  ranks.reserve(map.size() + 1);
  ranks.push_back(0);
  for (const auto& [offset, entry] : map) ranks.push_back(ranks.back() + (EntryInClip(file, entry) ? 1 : 0));

  // Where decoding starts, found in one walk in stream order rather than
  // one walk back per picture (PrerollDistance's rule): an I picture starts
  // at itself; a B picture predicted from two anchors at the last I picture
  // before the anchor before it; any other picture at the last I picture
  // before it; without one, at the first picture. An entry the index cannot
  // give counts as a B picture with one reference.
  constexpr std::int64_t kNone = -1;
  std::int64_t lastI = kNone, iBeforeLastAnchor = kNone;
  bool anchorSeen = false;
  std::uint32_t place = 0;
  for (auto it = map.begin(); it != map.end(); ++it, ++place) {
    const std::uint32_t entry = it->second;
    IndexEntry read;
    const std::uint8_t type =
        ReadIndexEntry(file, entry, read) ? read.pictureType : std::uint8_t(kPictureBOneReference);
    std::int64_t start;
    if (type == kPictureI)
      start = place;
    else if (type == kPictureBTwoReferences)
      start = anchorSeen ? iBeforeLastAnchor : kNone;
    else
      start = lastI;
    if (start == kNone) start = 0;
    if (type == kPictureI || type == kPictureP) {
      iBeforeLastAnchor = lastI;
      anchorSeen = true;
    }
    if (type == kPictureI) lastI = place;

    if (!EntryInClip(file, entry)) continue;
    const std::uint64_t frame = ClipFrameOfEntry(file, entry);
    if (frame >= description.mStorageFrames.size()) continue;
    const std::int64_t rank = ranks[place];
    description.mStorageFrames[frame] = {std::int64_t(file.startFrame) + rank,
                                         std::int64_t(ranks[size_t(start)]) - rank};
  }
}

FrameFormatDescription DescribeStream(const MediaFileList& files) {
  FrameFormatDescription description;
  description.mPixelFormat = std::int32_t(PixelFormat_Compressed);
  std::uint64_t frames = 0;
  for (const MediaFileDescriptor& file : files) {
    description.mBitrate = std::int32_t(file.bitrate);
    frames += file.frameCount;
    description.mEstimatedStreamSize += EstimateStreamSize(file);
  }
  description.mStorageFrames.assign(frames, StorageFrame{0, 0});
  for (const MediaFileDescriptor& file : files) FillStorageFrames(file, description);
  return description;
}

std::vector<StorageFrame> ConvertStorageFrames(const std::vector<StorageFrame>& pairs) {
  const std::size_t n = pairs.size();
  std::vector<StorageFrame> result(n);
  if (n < kParallelStorageFrames) {
    for (std::size_t i = 0; i < n; ++i) result[i] = pairs[i];
    return result;
  }
  // Each task writes its own chunk; the tail after the last whole chunk is
  // converted here.
  tessel::threads::ExecuteCPUBoundTaskOnAllProcessors(n / kStorageFrameChunk, [&](std::size_t task) {
    const std::size_t first = task * kStorageFrameChunk;
    for (std::size_t i = first; i < first + kStorageFrameChunk; ++i) result[i] = pairs[i];
  });
  for (std::size_t i = n - n % kStorageFrameChunk; i < n; ++i) result[i] = pairs[i];
  return result;
}

tessel::UTF16String FormatDescriptionJSON(FrameFormatDescription description) {
  tessel::serialization::JSONObject object;
  object.Add("mPixelFormat", std::uint64_t(std::uint32_t(description.mPixelFormat)));
  object.Add("mBitrate", std::int64_t(description.mBitrate));
  object.Add("mIFrameOnly", description.mIFrameOnly);
  object.Add("mStorageFrames", ConvertStorageFrames(description.mStorageFrames));
  // Only the converted table is needed from here on.
  std::vector<StorageFrame>().swap(description.mStorageFrames);
  object.Add("mEstimatedStreamSize", std::uint64_t(description.mEstimatedStreamSize));
  object.Add("mOrigin", std::int64_t(description.mOrigin));
  return tessel::serialization::GetJSONString(boost::any(std::move(object)), false);
}

std::int32_t BuildFormatDescription(const MediaFileList& files, FpixHandle* outFrame) {
  if (!outFrame) return 4;
  *outFrame = nullptr;
  const FpixSuite1* fpix = Suites().fpix;
  const FpixCreatorSuite3* creator = Suites().fpixCreator;
  if (!fpix || !creator) return 4;

  const tessel::UTF16String text = FormatDescriptionJSON(DescribeStream(files));
  const std::uint64_t bytes = std::uint64_t(text.size()) * 2;
  if (bytes + 8 > UINT32_MAX) return 4;
  FpixHandle buffer = nullptr;
  if (creator->CreateCustomPixelBuffer(&buffer, FpixAccessReadWrite, PixelFormat_CompressedInfo, 1, 1, 1, 1,
                                       std::uint32_t(bytes + 8)) < 0 ||
      !buffer)
    return 4;
  char* data = nullptr;
  if (fpix->GetPixels(buffer, FpixAccessReadWrite, &data) < 0 || !data) {
    fpix->Dispose(buffer);
    return 4;
  }
  for (int i = 0; i < 8; ++i) data[i] = char(bytes >> (8 * i));
  for (std::size_t i = 0; i < text.size(); ++i) {
    data[8 + 2 * i] = char(text[i] & 0xFF);
    data[8 + 2 * i + 1] = char(text[i] >> 8);
  }
  *outFrame = buffer;
  return 0;
}

}  // namespace Qelvex
