// Decoding frames into host pixel buffers, with their reference pictures
// taken from the host's frame cache.
//
// The plug-in keeps no pictures of its own. A frame is decoded into a new
// host buffer; the past and future reference pictures it predicts from are
// looked up in the host's frame cache (at the same reduced size) and, when
// missing, fetched first the same way. Every picture decoded on the way ends
// up in the cache under its clip frame (clip/ClipFrames.h), so later
// requests find it there. A clip may start or end inside its file, so a
// reference can lie outside the clip's own entries; such a picture has no
// clip frame and is cached in the host's raw-frame cache under a text naming
// the file and entry.
#pragma once

#include <cstdint>

#include "ImporterSuites.h"
#include "clip/MediaFileDescriptor.h"
#include "video/DecoderInstanceData.h"

namespace Qelvex {

class Qelvex;

// What a fetch needs besides the decoder: the cache identity of the clip and
// the shape of its frames.
struct FetchContext {
  DecoderInstanceData* decoder = nullptr;
  std::int32_t importerID = 0;
  std::int32_t streamIndex = 0;
  std::uint32_t pixelFormat = 0;  // the clip's decoding format, "yv17" or "yvi7"
  std::uint32_t frameWidth = 0;   // full size
  std::uint32_t frameHeight = 0;
  std::uint32_t aspectNumerator = 0;
  std::uint32_t aspectDenominator = 0;
};

// A fetch fails with this when no buffer can be created, the decoder is not
// open, or a reference cannot be fetched.
inline constexpr std::int32_t kFetchFailed = -1;

// References deeper than this are not followed: each level holds a frame
// buffer until the chain unwinds, and real streams need a few levels only.
inline constexpr int kMaxReferenceDepth = 128;

// Decodes the entry into a new buffer at the frame size >> shifts and adds it
// to the host cache. 0 with *outTarget holding a buffer the caller owns (also
// when the picture itself failed to decode: that is reported as a stream
// error and the buffer cached all the same); kFetchFailed with *outTarget null
// and nothing left allocated otherwise.
std::int32_t FetchFrame(const FetchContext& context, const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                        FpixHandle* outTarget, std::int32_t hShift, std::int32_t vShift);
// The same with the module instance's own decoder and clip properties.
std::int32_t FetchFrame(Qelvex& module, const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                        FpixHandle* outTarget, std::int32_t hShift, std::int32_t vShift);

}  // namespace Qelvex
