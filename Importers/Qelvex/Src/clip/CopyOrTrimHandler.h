// Copying an open clip to a card of its own.
#pragma once

#include <cstdint>
#include <functional>

#include "clip/MediaFileDescriptor.h"
#include "tessel/String.h"

namespace Qelvex {

// Called with the bytes written so far and the total; false stops the copy.
using CopyProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Why a copy failed, and the file or folder it failed on.
struct CopyFailure {
  enum Reason {
    kNone,
    kLinkOnCard,         // a clip folder, media file or card index of the source is a link
    kUnreadable,         // a source file or folder could not be read, or is missing
    kBadIndex,           // a card index could not be read or rebuilt
    kLinkInDestination,  // a link where the copy would write
    kTargetExists,       // a file is already where the copy would write
    kNoRoom,             // the disk is full, or a file is larger than allowed
    kUnwritable,         // a folder or file of the copy could not be made
    kCopyFailed,         // reading or writing a file failed
  };
  Reason reason = kNone;
  tessel::UTF16String path;
};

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
// On resultCopyFailed, *failure (when given) says why.
int32_t CopyClipToCard(const MediaFileList& files, const tessel::UTF16String& destination,
                       const CopyProgress& progress, int32_t* filesWritten, CopyFailure* failure = nullptr);

// The media files of `files` that hold any of clip frames [inFrame,
// outFrame): a trimmed copy keeps whole media files, so that no picture
// loses a reference and no file has to be rewritten. Empty when the range
// is empty or outside the clip.
MediaFileList FilesForFrames(const MediaFileList& files, std::int64_t inFrame, std::int64_t outFrame);

// The text of the error report for a failed copy.
tessel::UTF16String CopyFailureText(CopyFailure::Reason reason);

}  // namespace Qelvex
