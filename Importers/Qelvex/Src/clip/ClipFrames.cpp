#include "clip/ClipFrames.h"

namespace Qelvex {

bool EntryInClip(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex) {
  return entryIndex >= descriptor.frameOffset &&
         std::uint64_t(entryIndex) < std::uint64_t(descriptor.frameOffset) + descriptor.frameCount;
}

std::uint32_t ClipFrameOfEntry(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex) {
  return descriptor.startFrame - descriptor.frameOffset + entryIndex;
}

std::uint32_t EntryOfClipFrame(const MediaFileDescriptor& descriptor, std::uint32_t clipFrame) {
  return descriptor.frameOffset - descriptor.startFrame + clipFrame;
}

const MediaFileDescriptor* FileHoldingClipFrame(const MediaFileList& files, std::uint32_t clipFrame) {
  for (const MediaFileDescriptor& file : files)
    if (clipFrame >= file.startFrame && std::uint64_t(clipFrame) < std::uint64_t(file.startFrame) + file.frameCount)
      return &file;
  return nullptr;
}

}  // namespace Qelvex
