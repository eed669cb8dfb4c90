// Compressed frames: a clip frame's coded picture, as its file stores it
// (with the time code of its group-of-pictures header made the frame's), in
// a custom host buffer of pixel format "@M40" kept in the host's raw-frame
// cache. The plug-in keeps none itself; whoever gets a handle disposes it.
#pragma once

#include <cstdint>

#include "ImporterSuites.h"
#include "clip/MediaFileDescriptor.h"

namespace Qelvex {

class Qelvex;

// Reads the picture of clip frame `clipFrame` from file, adds it to the
// raw-frame cache under the key of (importerID, streamIndex, clipFrame) and
// gets it back from there into *outFrame. False, with the cache untouched
// and *outFrame null, when the frame is not one of the file's clip frames,
// the file is not open, the picture is empty or larger than the decoder's
// buffer, a buffer cannot be made, or the read falls short.
bool PushRawFrame(const MediaFileDescriptor& file, std::uint32_t pixelFormat, std::int32_t importerID,
                  std::int32_t streamIndex, std::uint32_t clipFrame, FpixHandle* outFrame);

// The synchronous request for a compressed frame: from the raw-frame cache
// when it is there, pushed otherwise. resultSuccess, or
// resultCompressedFrameUnavailable with *outFrame null.
std::int32_t GetCompressedFrame(Qelvex& module, const MediaFileDescriptor& file, std::uint32_t clipFrame,
                                FpixHandle* outFrame);

}  // namespace Qelvex
