// Shared pieces of the asynchronous importer's tests: an importer for an
// open clip through the reference host, frames collected from it, the
// pictures an MP4 stores read back by libavformat, and libavcodec fed
// pictures in a given order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Host/AsyncImporter.h"
#include "VideoTestSupport.h"

namespace asynctest {

// An asynchronous importer of an open clip (selector 46); fails the test
// when the plug-in gives none.
std::unique_ptr<Host::AsyncImporter> MakeImporter(const videotest::OpenClip& clip);

// The clip's native full-size format, as a one-entry list.
std::vector<FrameFormat> NativeFormat(const videotest::OpenClip& clip);
inline std::vector<FrameFormat> OnlyFormat(uint32_t pixelFormat) { return {{0, 0, pixelFormat}}; }

// Waits (without spinning) for the decoded frame and copies it out; an
// empty picture when it does not arrive.
videotest::Picture CollectPicture(Host::AsyncImporter& importer, const videotest::OpenClip& clip, int64_t frame);

// The bytes of the compressed frame of a clip frame once prepared; empty
// when it does not arrive.
std::vector<uint8_t> CollectCompressed(Host::AsyncImporter& importer, const videotest::OpenClip& clip, int64_t frame);

// One picture of an MP4 as libavformat reads it: its bytes and its place in
// display order. In file (storage) order.
struct StoredPicture {
  std::vector<uint8_t> bytes;
  int displayIndex = 0;
};
std::vector<StoredPicture> StoredPictures(const std::string& mp4Path);

// The pictures decoded by libavcodec (threads=1) when fed these coded
// pictures in this order, in the order the decoder gives them out.
std::vector<videotest::Picture> DecodeCoded(const std::vector<std::vector<uint8_t>>& coded);

// The coded picture with the time code of each group-of-pictures header
// cleared (its first 25 bits after the start code 00 00 01 B8).
std::vector<uint8_t> WithoutGopTimecode(std::vector<uint8_t> bytes);
// The time codes of the group-of-pictures headers in a picture, 25 bits each.
std::vector<uint32_t> GopTimecodes(const std::vector<uint8_t>& bytes);

}  // namespace asynctest
