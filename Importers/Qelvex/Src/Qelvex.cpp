#include "Qelvex.h"

#include <boost/make_shared.hpp>

#include "Gantri/File.h"

namespace Qelvex {

Qelvex::Qelvex() : mMediaFiles(boost::make_shared<MediaFileList>()) {}

// Dropping the references is all: the decoder buffer instance is closed by
// the close operation, which disposal runs first.
Qelvex::~Qelvex() = default;

uint32_t Qelvex::NativePixelFormat() const {
  if (!mMediaFiles || mMediaFiles->empty()) return PixelFormat_EmptyClip;
  return mMediaFiles->front().progressive ? PixelFormat_YUV420Progressive
                                          : PixelFormat_YUV420Interlaced;
}

}  // namespace Qelvex
