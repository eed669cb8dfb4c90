// The frame size a media file's video stream declares.
#pragma once

#include <cstdint>

#include "clip/MediaFileDescriptor.h"
#include "video/DecoderInstanceData.h"

namespace Qelvex {

// The size in the sequence header of the file's first I picture, which is
// read into the decoder's data buffer. False when that picture cannot be
// read or carries no sequence header.
bool StreamFrameSize(const MediaFileDescriptor& descriptor, DecoderInstanceData& decoder, std::int32_t& width,
                     std::int32_t& height);

}  // namespace Qelvex
