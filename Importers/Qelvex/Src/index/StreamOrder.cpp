// Walks over the pictures in stream (decoding) order: the order of their
// byte offsets in the MP4 file, which streamOrderMap keeps sorted.
#include "index/PictureIndex.h"

namespace Qelvex {
namespace {

bool IsAnchor(std::uint8_t pictureType) { return pictureType == kPictureI || pictureType == kPictureP; }

}  // namespace

std::uint32_t FirstIntraEntry(const MediaFileDescriptor& descriptor) {
  const std::uint32_t count = IndexEntryCount(descriptor);
  IndexEntry entry;
  for (std::uint32_t i = 0; i < count; ++i) {
    ReadIndexEntry(descriptor, i, entry);
    if (entry.pictureType == kPictureI) return i;
  }
  return count;
}

void PreviousAnchor(const MediaFileDescriptor& descriptor, std::uint64_t pictureOffset, std::uint32_t& anchor) {
  auto it = descriptor.streamOrderMap.find(pictureOffset);
  if (it == descriptor.streamOrderMap.end()) return;
  IndexEntry entry;
  while (it != descriptor.streamOrderMap.begin()) {
    --it;
    if (ReadIndexEntry(descriptor, it->second, entry) && IsAnchor(entry.pictureType)) {
      anchor = it->second;
      return;
    }
  }
}

void ReferencePair(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex, std::uint32_t& past,
                   std::uint32_t& future) {
  past = index::kNoReference;
  future = index::kNoReference;
  IndexEntry entry;
  if (!ReadIndexEntry(descriptor, entryIndex, entry)) return;
  switch (entry.pictureType) {
    case kPictureI: break;
    case kPictureP: PreviousAnchor(descriptor, entry.pictureOffset, past); break;
    case kPictureBOneReference:
      PreviousAnchor(descriptor, entry.pictureOffset, past);
      future = past;
      break;
    case kPictureBTwoReferences: {
      PreviousAnchor(descriptor, entry.pictureOffset, future);
      IndexEntry anchor;
      if (future != index::kNoReference && ReadIndexEntry(descriptor, future, anchor))
        PreviousAnchor(descriptor, anchor.pictureOffset, past);
      break;
    }
  }
}

bool PrerollDistance(const MediaFileDescriptor& descriptor, StreamOrderPosition position, std::int32_t& distance) {
  distance = 0;
  const auto& map = descriptor.streamOrderMap;
  if (position == map.end()) return false;
  IndexEntry entry;
  ReadIndexEntry(descriptor, position->second, entry);
  if (entry.pictureType == kPictureI) return true;
  // A B picture predicted from two anchors needs the anchor before its
  // nearest one as well, so one I picture met before that does not count.
  bool passOneAnchor = entry.pictureType == kPictureBTwoReferences;
  while (position != map.begin()) {
    --position;
    --distance;
    ReadIndexEntry(descriptor, position->second, entry);
    if (entry.pictureType == kPictureI && !passOneAnchor) return true;
    if (IsAnchor(entry.pictureType)) passOneAnchor = false;
  }
  return false;
}

}  // namespace Qelvex
