// One MP4 file of a clip: its place on the clip's frame line, its support
// files and, once the file is open, its reading state.
#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "tessel/String.h"
#include "tessel/Threads.h"

namespace Gantri {
class File;
}

namespace Qelvex {

struct MediaFileDescriptor {
  // -- clip structure (filled when the media file list is built) ------------
  tessel::UTF16String mediaPath;  // the MP4 file
  uint32_t startFrame = 0;        // clip frame of the file's first frame
  uint32_t frameCount = 0;        // frames in the file
  tessel::UTF16String ppnPath;    // frame index file
  tessel::UTF16String xmlPath;    // non-real-time metadata
  tessel::UTF16String bimPath;    // BiM file
  uint32_t frameOffset = 0;       // clip offset within the MP4 file, in frames

  // -- open state (filled by open) -------------------------------------------
  int64_t audioFrameCount = 0;    // audio length in sample frames
  Gantri::File* file = nullptr;   // owned by the instance's open-file list

  // -- clip properties (filled by the clip-properties handler) ---------------
  bool progressive = false;       // frames are progressive (else interlaced)
  uint32_t bitrate = 0;           // video bits per second

  // Serialises reads of the file; shared by copies of the descriptor.
  boost::shared_ptr<tessel::threads::RecursiveMutex> readLock =
      boost::make_shared<tessel::threads::RecursiveMutex>();
};

}  // namespace Qelvex
