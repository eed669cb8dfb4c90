#include "Qelvex.h"

#include <boost/make_shared.hpp>

#include "Gantri/File.h"

namespace Qelvex {

Qelvex::Qelvex() : mMediaFiles(boost::make_shared<MediaFileList>()) {}

// Dropping the references is all: disposal runs the close operation first,
// and a decoder buffer instance still open (disposal while an audio request
// kept the close from running) goes with its record.
Qelvex::~Qelvex() = default;

uint32_t Qelvex::NativePixelFormat() const {
  if (!mMediaFiles || mMediaFiles->empty()) return PixelFormat_EmptyClip;
  return mMediaFiles->front().progressive ? PixelFormat_YUV420Progressive : PixelFormat_YUV420Interlaced;
}

}  // namespace Qelvex
