// Decoding frames into host pixel buffers, with their reference pictures
// taken from the host's frame cache.
//
// The plug-in keeps no pictures of its own. A frame is decoded into a new
// host buffer; the past and future reference pictures it predicts from are
// looked up in the host's frame cache (at the same reduced size) and, when
// missing, fetched first the same way. Every picture decoded on the way ends
// up in the cache under its clip frame, so later requests find it there.
// A clip may start or end inside its file, so a reference can lie outside
// the clip's own entries; such a picture has no clip frame and is cached in
// the host's raw-frame cache under a text naming the file and entry.
//
// Clip frame of entry e of descriptor d: d.startFrame - d.frameOffset + e.
#pragma once

#include <cstdint>

#include "ImporterSuites.h"
#include "Rasterkit/Rasterkit.h"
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

// The clip frame of a descriptor's index entry, and back.
std::uint32_t ClipFrameOfEntry(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex);
std::uint32_t EntryOfClipFrame(const MediaFileDescriptor& descriptor, std::uint32_t clipFrame);

// True when the entry is one of the clip's own frames, [frameOffset,
// frameOffset + frameCount). Entries outside hold reference pictures only.
bool EntryInClip(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex);

// The decoder's picture type code for an index picture type: I 1, P 2, B 3.
std::int32_t DecoderPictureType(std::uint8_t indexPictureType);

// The renderer layout of a decoding format (0x0A000831 for "yv17",
// 0x09000831 for "yvi7"), RK_PixelFormat_Invalid for any other.
RK_PixelFormat PlanarLayoutOf(std::uint32_t pixelFormat);

// Reads the entry's picture into the decoder's data buffer and decodes it
// into target, predicting from past and future (null when absent), at the
// given resolution shifts. True when the decoder accepted the picture. When
// the picture cannot be read (outside the file's range, larger than the data
// buffer, short read), or the decoder leaves the target unwritten (no
// sequence header seen yet), target is filled with the failure colour
// instead, so it never shows undefined memory or an earlier picture. The decoder's data buffer must be open
// (input contract).
bool ReadVideoFrame(DecoderInstanceData& decoder, const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                    FpixHandle past, FpixHandle future, FpixHandle target, RK_PixelFormat layout,
                    std::int32_t hShift, std::int32_t vShift);

// Decodes the entry into a new buffer at the frame size >> shifts and adds it
// to the host cache. 0 with *outTarget holding a buffer the caller owns (also
// when the picture itself failed to decode: that is reported as a stream
// error and the buffer cached all the same); kFetchFailed with *outTarget null
// and nothing left allocated otherwise.
std::int32_t FetchFrame(const FetchContext& context, const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                        FpixHandle* outTarget, std::int32_t hShift, std::int32_t vShift);
// The same for the module instance's own decoder.
std::int32_t FetchFrame(Qelvex& module, const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                        FpixHandle* outTarget, std::int32_t hShift, std::int32_t vShift);

// Closes a decoder buffer instance (unless it is shared) and resets it.
void CloseDecoder(DecoderInstanceData& decoder);
// Closes the module instance's media files and decoder buffer instance.
void CloseDecoder(Qelvex& module);

}  // namespace Qelvex
