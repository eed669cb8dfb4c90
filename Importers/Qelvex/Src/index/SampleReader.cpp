// Positioned reads of pictures and audio from a media file. Every read of
// the file happens under the descriptor's read lock, and every position
// taken from the index is checked before the file is touched: a picture or
// chunk outside the file is a short read, never a read outside a buffer.
#include <algorithm>

#include "Gantri/File.h"
#include "clip/ClipFrames.h"
#include "index/PictureIndex.h"
#include "tessel/Threads.h"

namespace Qelvex {
namespace {

// The audio chunks of the entries the clip uses, [frameOffset, frameOffset +
// frameCount): positions in audioChunkList, which is in entry order. A clip
// that starts inside its file starts its audio there too, beside its first
// picture.
struct ChunkRange {
  std::size_t first = 0;
  std::size_t end = 0;
};

ChunkRange ClipChunks(const MediaFileDescriptor& descriptor) {
  const auto& chunks = descriptor.audioChunkList;
  const std::uint64_t firstEntry = descriptor.frameOffset;
  const std::uint64_t endEntry = firstEntry + descriptor.frameCount;
  const auto before = [](const std::pair<std::uint32_t, std::uint32_t>& chunk, std::uint64_t entry) {
    return chunk.second < entry;
  };
  ChunkRange range;
  range.first = std::size_t(std::lower_bound(chunks.begin(), chunks.end(), firstEntry, before) - chunks.begin());
  range.end = std::size_t(std::lower_bound(chunks.begin(), chunks.end(), endEntry, before) - chunks.begin());
  return range;
}

}  // namespace

std::uint32_t ReadFilePicture(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                              std::uint8_t* destination, std::uint32_t capacity) {
  IndexEntry entry;
  if (!ReadIndexEntry(descriptor, entryIndex, entry)) return 0;
  if (entry.pictureSize == 0 || entry.pictureSize > index::kMaxPictureSize || entry.pictureSize > capacity) return 0;
  if (!destination || !descriptor.readLock) return 0;
  tessel::threads::RecursiveMutexLock lock(*descriptor.readLock);
  const boost::shared_ptr<Gantri::File> file = descriptor.file;
  if (!file || !file->IsOpen()) return 0;
  const std::size_t got = file->Read(entry.pictureOffset, destination, entry.pictureSize);
  return got == entry.pictureSize ? entry.pictureSize : 0;
}

std::uint32_t ReadPicture(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex, std::uint8_t* destination,
                          std::uint32_t capacity) {
  if (!EntryInClip(descriptor, entryIndex)) return 0;
  return ReadFilePicture(descriptor, entryIndex, destination, capacity);
}

std::int64_t AudioSampleCount(const MediaFileDescriptor& descriptor) {
  IndexHeader header;
  if (!ReadIndexHeader(descriptor, header)) return 0;
  const std::uint32_t channels = AudioChannelDivisor(header.audioLayoutCode);
  if (channels == 0) return 0;
  std::uint64_t bytes = 0;
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(descriptor.frameOffset) + descriptor.frameCount,
                                                    IndexEntryCount(descriptor));
  IndexEntry entry;
  for (std::uint64_t i = descriptor.frameOffset; i < end; ++i) {
    ReadIndexEntry(descriptor, std::uint32_t(i), entry);
    bytes += entry.audioChunkSize;
  }
  // Stored samples are 2 or 3 bytes wide; a 24-bit file counts by 3.
  return std::int64_t(bytes / AudioBytesPerSample(header.audioSampleSizeCode) / channels);
}

std::int32_t ReadAudio(const MediaFileDescriptor& descriptor, std::uint32_t trackIndex, std::int64_t startSample,
                       std::uint32_t sampleCount, std::uint32_t sampleSize, std::uint8_t* destination,
                       std::uint32_t& delivered) {
  delivered = 0;
  if (sampleCount == 0) return 0;
  IndexHeader header;
  if (!ReadIndexHeader(descriptor, header) || sampleSize == 0 || startSample < 0 || !destination)
    return kAudioDataEnded;
  const std::uint32_t shift = AudioTrackShift(header.audioLayoutCode);
  // A chunk holds 1 << shift tracks; there is no track beyond them.
  if (trackIndex >= (1u << shift)) return kAudioDataEnded;
  if (!descriptor.readLock) return kAudioDataEnded;

  const auto& chunks = descriptor.audioChunkList;
  const auto& starts = descriptor.audioTrackStart;
  // The frame tables build both lists together, one start per chunk.
  if (starts.size() != chunks.size()) return kAudioDataEnded;
  const ChunkRange clip = ClipChunks(descriptor);
  if (clip.first >= clip.end) return kAudioDataEnded;

  // The start sample counts from the clip's first chunk.
  std::int64_t startByte = std::int64_t(starts[clip.first]) + std::int64_t(sampleSize) * startSample;
  std::uint64_t wanted = std::uint64_t(sampleSize) * sampleCount;
  std::uint64_t written = 0;

  tessel::threads::RecursiveMutexLock lock(*descriptor.readLock);
  const boost::shared_ptr<Gantri::File> file = descriptor.file;
  // Closed (the host quieted the file): nothing to read, as at the end.
  if (!file || !file->IsOpen()) return kAudioDataEnded;
  // Start at the last chunk that begins at or before the start byte; the
  // chunks before it all end before it.
  const auto after = std::upper_bound(starts.begin() + std::ptrdiff_t(clip.first),
                                      starts.begin() + std::ptrdiff_t(clip.end), std::uint64_t(startByte));
  std::size_t first = clip.first;
  if (after != starts.begin() + std::ptrdiff_t(clip.first)) first = std::size_t(after - starts.begin()) - 1;
  // Track bytes of the chunks before the current one.
  std::int64_t trackBytesBefore = std::int64_t(starts[first]);
  IndexEntry entry;
  for (std::size_t c = first; c < clip.end; ++c) {
    const auto& [chunkSize, entryIndex] = chunks[c];
    const std::int64_t perTrack = chunkSize >> shift;
    const std::int64_t within = startByte - trackBytesBefore;
    trackBytesBefore += perTrack;
    if (within < 0 || within >= perTrack) continue;
    const std::uint64_t count = std::min<std::uint64_t>(wanted, std::uint64_t(perTrack - within));
    ReadIndexEntry(descriptor, entryIndex, entry);
    const std::int64_t position = std::int64_t(entry.pictureOffset) + entry.audioChunkPosition +
                                  header.audioPositionAdjustment + std::int64_t(trackIndex) * perTrack + within;
    // A chunk outside the file, or one the file no longer holds whole, is
    // lost data inside the clip, not its end.
    if (position < 0) {
      delivered = std::uint32_t(written / sampleSize);
      return kAudioReadFailed;
    }
    const std::size_t got = file->Read(std::uint64_t(position), destination + written, count);
    written += got;
    startByte += std::int64_t(got);
    wanted -= got;
    if (got < count) {
      delivered = std::uint32_t(written / sampleSize);
      return kAudioReadFailed;
    }
    if (wanted == 0) break;
  }
  delivered = std::uint32_t(written / sampleSize);
  return wanted == 0 ? 0 : kAudioDataEnded;
}

}  // namespace Qelvex
