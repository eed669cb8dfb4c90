// Copying an open clip to a card of its own.
#pragma once

#include <cstdint>
#include <functional>

#include "clip/MediaFileDescriptor.h"
#include "tessel/String.h"

namespace Qelvex {

// Called with the bytes written so far and the total; false stops the copy.
using CopyProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Writes the clip whose media files are `files` as a card under
// `destination` (destination/BPAV/...): each media file's clip folder, the
// folder of every take all of whose clips are copied, and a card index that
// lists them (merged into the destination's index when there is one).
// Existing files are never overwritten, and nothing is read or written
// through a link: links on the card are left behind (a clip whose folder or
// media file is one is not copied, a take whose folder or playlist is one, or
// whose playlist is missing, is dropped), and a link inside the destination
// fails the copy. On failure or cancellation the files and folders this call
// made are removed again. Answers resultSuccess,
// resultNothingToCopy, resultBadRecord (empty destination), resultCopyFailed
// or resultCopyCancelled; *filesWritten (when given) counts the files
// written, the index included.
int32_t CopyClipToCard(const MediaFileList& files, const tessel::UTF16String& destination,
                       const CopyProgress& progress, int32_t* filesWritten);

}  // namespace Qelvex
