// Where a clip's frames lie in its media files.
//
// File k of a clip covers the clip frames [startFrame, startFrame +
// frameCount); they are the file's index entries from frameOffset on, so
// clip frame f of the file is entry f - startFrame + frameOffset. A clip may
// start or end inside its file: entries outside that range belong to no clip
// frame (they hold reference pictures only).
#pragma once

#include <cstdint>

#include "clip/MediaFileDescriptor.h"

namespace Qelvex {

// True when the entry is one of the clip's own frames, [frameOffset,
// frameOffset + frameCount).
bool EntryInClip(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex);

// The clip frame of an entry, and back; each is the other's inverse. Only
// meaningful for the clip's own entries.
std::uint32_t ClipFrameOfEntry(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex);
std::uint32_t EntryOfClipFrame(const MediaFileDescriptor& descriptor, std::uint32_t clipFrame);

// The file whose range holds the clip frame; null when no file holds it
// (past the clip's end, or an empty list).
const MediaFileDescriptor* FileHoldingClipFrame(const MediaFileList& files, std::uint32_t clipFrame);

}  // namespace Qelvex
