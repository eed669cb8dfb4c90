// Building a clip's list of media files from the file the host opened.
#pragma once

#include "clip/MediaFileDescriptor.h"
#include "tessel/String.h"

namespace Qelvex {

// Decides whether the file at path is a clip this plug-in imports and, when
// it is, fills the list with the clip's media files: the file alone, or every
// file of the take it belongs to, in playlist order, across sibling cards
// when the take continues there. A list that already holds descriptors is
// left as it is (true).
//
// False rejects the file so that another importer can try it: the card has
// no index (silently), or the index does not list the file (one trace line).
// True with an empty list is possible (a take whose playlist names nothing
// that can be found); opening then has nothing to open.
//
// Reads only the card index files and take playlists; takes the card index
// cache's lock while touching the cache, nothing else.
bool BuildMediaFileList(const tessel::UTF16String& path, MediaFileList& list);

// The card index's duration is only a claim: once a file's picture index is
// read, its frame count is cut to the pictures the index holds from the
// clip's first frame on. A file not indexed yet is left alone.
void FitFrameCountToIndex(MediaFileDescriptor& descriptor);

// Sets every file's start frame to the sum of the frame counts before it. A
// file that would run past the last frame number a clip can address is cut
// there (to no frames at all if need be), so every file keeps its place.
void LayOutFrameLine(MediaFileList& list);

}  // namespace Qelvex
