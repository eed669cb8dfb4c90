// Reading a media file's index into memory and building its frame tables.
#include <utility>

#include "Gantri/File.h"
#include "index/PictureIndex.h"

namespace Qelvex {

bool CheckMediaFile(Gantri::File& file) {
  if (!file.IsOpen()) return false;
  std::uint8_t head[4];
  std::uint8_t next[20];
  return file.Read(0, head, sizeof head) == sizeof head && file.Read(4, next, sizeof next) == sizeof next;
}

void BuildFrameTablesFromData(MediaFileDescriptor& descriptor, std::vector<std::uint8_t> data,
                              std::uint64_t mp4Size) {
  descriptor.indexData.clear();
  // A file too short for its header has nothing to index.
  if (data.size() < index::kHeaderSize || data.size() > index::kMaxIndexFileSize) return;
  descriptor.indexData = std::move(data);

  const std::uint32_t count = IndexEntryCount(descriptor);
  descriptor.streamOrderList.assign(count, 0);
  descriptor.streamOrderMap.clear();
  descriptor.audioChunkList.clear();
  descriptor.audioTrackStart.clear();
  IndexEntry entry;
  for (std::uint32_t i = 0; i < count; ++i) {
    ReadIndexEntry(descriptor, i, entry);
    descriptor.streamOrderMap[entry.pictureOffset] = i;
    if (entry.pictureOffset >= mp4Size) {
      descriptor.indexData.clear();
      return;
    }
    if (entry.audioChunkSize != 0) descriptor.audioChunkList.emplace_back(entry.audioChunkSize, i);
  }
  std::size_t slot = 0;
  for (const auto& [offset, entryIndex] : descriptor.streamOrderMap) descriptor.streamOrderList[slot++] = entryIndex;

  IndexHeader header;
  ReadIndexHeader(descriptor, header);
  const std::uint32_t shift = AudioTrackShift(header.audioLayoutCode);
  descriptor.audioTrackStart.reserve(descriptor.audioChunkList.size());
  std::uint64_t trackBytes = 0;
  for (const auto& [chunkSize, entryIndex] : descriptor.audioChunkList) {
    descriptor.audioTrackStart.push_back(trackBytes);
    trackBytes += chunkSize >> shift;
  }
}

void BuildFrameTables(MediaFileDescriptor& descriptor, const tessel::UTF16String& indexPath, std::uint64_t mp4Size) {
  descriptor.indexData.clear();
  Gantri::File file;
  if (file.Open(indexPath, Gantri::File::Access::kRead) != Gantri::kSuccess) return;
  std::uint64_t size = 0;
  if (file.GetSize(size) != Gantri::kSuccess || size == 0 || size > index::kMaxIndexFileSize) return;
  std::vector<std::uint8_t> data(size);
  if (file.Read(0, data.data(), data.size()) != data.size()) return;
  file.Close();
  BuildFrameTablesFromData(descriptor, std::move(data), mp4Size);
}

}  // namespace Qelvex
