// One queued read of an asynchronous importer: the frame, the shape it is
// wanted in, and what the worker needs to prepare it (the clip's files, the
// importer's decode lock and decoder), shared by counted references so that
// a request outlives the importer that made it.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "clip/MediaFileDescriptor.h"
#include "tessel/Threads.h"
#include "tesselmedia/PixelAspectRatio.h"
#include "video/DecoderInstanceData.h"

namespace Qelvex {

struct DecodeRequest {
  MediaFileListPtr mediaFiles;
  std::uint32_t frame = 0;  // clip frame
  std::int32_t importerID = 0;
  std::int32_t streamIndex = 0;
  tesselmedia::PixelAspectRatio pixelAspectRatio;
  std::uint32_t width = 0;  // the clip's frame size
  std::uint32_t height = 0;
  std::uint32_t pixelFormat = 0;  // "@M40", "@MIX" or the clip's native format
  boost::shared_ptr<tessel::threads::RecursiveMutex> decodeLock;
  boost::shared_ptr<DecoderInstanceData> decoderData;

  // The same read: frame, size, cache identity, aspect ratio and pixel
  // format; the shared references are not compared.
  friend bool operator==(const DecodeRequest& a, const DecodeRequest& b) {
    return a.frame == b.frame && a.width == b.width && a.height == b.height && a.importerID == b.importerID &&
           a.streamIndex == b.streamIndex && a.pixelAspectRatio == b.pixelAspectRatio &&
           a.pixelFormat == b.pixelFormat;
  }
};

}  // namespace Qelvex
