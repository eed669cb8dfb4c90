#include "index/ClipAudioReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "index/PictureIndex.h"

namespace Qelvex {
namespace {

// Channels of each stored track: 2 for the stereo layouts, 1 for the mono
// ones.
std::uint32_t ChannelsPerTrack(std::uint8_t layoutCode) {
  return layoutCode == audio_layout::kOneStereo || layoutCode == audio_layout::kTwoStereo ? 2 : 1;
}

}  // namespace

std::uint32_t ClipAudioChannels(std::uint8_t layoutCode) {
  switch (layoutCode) {
    case audio_layout::kOneMono: return 1;
    case audio_layout::kTwoMono:
    case audio_layout::kOneStereo: return 2;
    case audio_layout::kFourMono:
    case audio_layout::kTwoStereo: return 4;
    default: return 0;
  }
}

std::int32_t ReadFileAudio(const MediaFileDescriptor& descriptor, std::int64_t startFrame, std::uint32_t frameCount,
                           std::uint32_t bytesPerSample, std::uint32_t channels, std::uint8_t* destination,
                           std::uint32_t& delivered) {
  delivered = 0;
  IndexHeader header;
  if (!ReadIndexHeader(descriptor, header)) return kAudioDataEnded;
  const std::uint32_t perTrack = ChannelsPerTrack(header.audioLayoutCode);
  const std::uint32_t tracks = perTrack ? channels / perTrack : 0;
  if (tracks <= 1 || tracks * perTrack != channels)
    return ReadAudio(descriptor, 0, startFrame, frameCount, bytesPerSample * channels, destination, delivered);

  // The tracks are stored one after another in each chunk (each a mono
  // track or an interleaved pair): read each and interleave them into
  // frames of every channel.
  const std::uint32_t trackBytes = bytesPerSample * perTrack;
  thread_local std::vector<std::uint8_t> track;
  track.resize(std::size_t(frameCount) * trackBytes);
  std::uint32_t common = frameCount;
  std::int32_t result = 0;
  for (std::uint32_t t = 0; t < tracks; ++t) {
    std::uint32_t got = 0;
    const std::int32_t r = ReadAudio(descriptor, t, startFrame, frameCount, trackBytes, track.data(), got);
    if (r != 0 && result != kAudioReadFailed) result = r;
    common = std::min(common, got);
    for (std::uint32_t i = 0; i < got; ++i)
      std::memcpy(destination + (std::size_t(i) * channels + t * perTrack) * bytesPerSample,
                  track.data() + std::size_t(i) * trackBytes, trackBytes);
  }
  delivered = common;
  if (result == kAudioReadFailed) return result;
  return result != 0 || common < frameCount ? kAudioDataEnded : 0;
}

std::int32_t ReadClipAudio(const MediaFileList& files, std::int64_t totalFrames, std::uint32_t bytesPerSample,
                           std::uint32_t channels, std::int64_t start, std::uint32_t count, std::uint8_t* destination,
                           std::uint32_t& framesRead) {
  framesRead = 0;
  const std::uint32_t frameBytes = bytesPerSample * channels;
  if (start < 0 || start >= totalFrames || frameBytes == 0 || !destination) return 0;
  // Up to the end: the last frame is start + count - 1 = totalFrames - 1.
  if (start + std::int64_t(count) > totalFrames) count = std::uint32_t(totalFrames - start);

  std::uint32_t delivered = 0;
  while (delivered < count) {
    const std::int64_t position = start + delivered;
    const MediaFileDescriptor* holder = nullptr;
    std::int64_t fileStart = 0;
    for (const auto& d : files) {
      if (position >= fileStart && position < fileStart + d.audioFrameCount) {
        holder = &d;
        break;
      }
      fileStart += d.audioFrameCount;
    }
    if (!holder) break;
    const std::int64_t local = position - fileStart;
    // A file gives no more than it counts, so the next file starts in place.
    const std::uint32_t want =
        std::uint32_t(std::min<std::int64_t>(count - delivered, holder->audioFrameCount - local));
    std::uint32_t got = 0;
    const std::int32_t r = ReadFileAudio(*holder, local, want, bytesPerSample, channels,
                                         destination + std::size_t(delivered) * frameBytes, got);
    delivered += got;
    if (r != 0 && r != kAudioDataEnded) {
      framesRead = delivered;
      return r;
    }
    if (got == 0) break;
  }
  framesRead = delivered;
  return delivered == count ? 0 : kAudioDataEnded;
}

}  // namespace Qelvex
