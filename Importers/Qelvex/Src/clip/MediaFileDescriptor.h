// One MP4 file of a clip.
//
// A clip is an ordered list of these (a single file, or every file of a take
// in playlist order); file k's frames follow those of file k-1 without a gap.
// The list is built once when a file is opened and is then shared, behind a
// boost::shared_ptr, by the module instance and the asynchronous importer's
// requests. Copies of a descriptor share its read lock, as they describe the
// same file.
//
// Fields are grouped by the stage that fills them. Add new fields to the
// block of the stage that owns them.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "tessel/String.h"
#include "tessel/Threads.h"

namespace Gantri {
class File;
}

namespace Qelvex {

struct MediaFileDescriptor {
  // --- Clip structure: filled from the card index and take playlist. ---
  tessel::UTF16String mediaPath;  // full path of the MP4 file; empty when a take named a non-clip
  std::uint32_t startFrame = 0;   // clip frame of the file's first frame (sum of earlier frameCounts)
  std::uint32_t frameCount = 0;   // the file's frames, from the card index's duration
  tessel::UTF16String ppnPath;    // frame index file
  tessel::UTF16String xmlPath;    // non-real-time XML (read by the clip-properties handler)
  tessel::UTF16String bimPath;    // BiM file
  std::uint32_t frameOffset =
      0;  // the clip's first frame within its MP4 file (add to turn clip frames into file frames)

  // --- Open: filled when the file is opened. ---
  std::int64_t audioFrameCount = 0;  // audio length in sample frames
  // The open MP4 file, shared with the instance's open-file list so that
  // requests still holding the media file list keep it alive.
  boost::shared_ptr<Gantri::File> file;

  // --- Picture index: read at open, unchanged afterwards (Src/index). ---
  // The whole index file; empty when the file is not indexed.
  std::vector<std::uint8_t> indexData;
  // Picture byte offset -> entry index; walked in order it gives the
  // pictures in stream (decoding) order.
  std::map<std::uint64_t, std::uint32_t> streamOrderMap;
  // Slot k: entry index of the k-th picture in stream order (0 past the
  // number of distinct offsets).
  std::vector<std::uint32_t> streamOrderList;
  // (audio chunk size, entry index) for every entry that carries audio.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> audioChunkList;
  // Per audio chunk: bytes of one track held by the chunks before it, so a
  // read finds its first chunk without walking the list.
  std::vector<std::uint64_t> audioTrackStart;
  // The first entry the clip uses is frameOffset: clip frame f of this file
  // is entry f - startFrame + frameOffset.

  // --- Clip properties: filled from the non-real-time XML. ---
  bool progressive = false;   // progressive picture (otherwise interlaced, upper field first)
  std::uint32_t bitrate = 0;  // video bits per second
  // Pictures per second (numerator / denominator); 0 until the properties are read.
  std::uint32_t pictureRateNumerator = 0;
  std::uint32_t pictureRateDenominator = 1;

  // --- Reading: serialises every read of this file. ---
  boost::shared_ptr<tessel::threads::RecursiveMutex> readLock = boost::make_shared<tessel::threads::RecursiveMutex>();
};

using MediaFileList = std::vector<MediaFileDescriptor>;
using MediaFileListPtr = boost::shared_ptr<MediaFileList>;

}  // namespace Qelvex
