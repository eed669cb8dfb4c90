// The compressed stream's description that an asynchronous importer hands
// over in pixel format PixelFormat_CompressedInfo (ImporterSDK.h gives the
// layout), read back by the host.
//
//     Host::StreamDescription description;
//     std::string why;
//     if (!Host::ParseStreamDescription(Host::DescriptionText(buffer), description, why)) fail(why);
//
// The reader takes the plug-in's text as untrusted: any JSON text is read
// without reading outside it, members it does not know are skipped, and
// anything else (a member of the wrong type, a storage entry that is not two
// integers, nesting deeper than a few levels) is refused with a reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Host {

struct StreamDescription {
  uint32_t pixelFormat = 0;  // mPixelFormat: the compressed frames' format
  int64_t bitrate = 0;       // mBitrate: bits per second of the clip's last file
  bool iFrameOnly = false;   // mIFrameOnly
  // mStorageFrames: per clip frame in display order, (its place in storage
  // order, how many places before it decoding has to start; 0 or negative).
  std::vector<std::pair<int64_t, int64_t>> storageFrames;
  uint64_t estimatedStreamSize = 0;  // mEstimatedStreamSize, bytes
  int64_t origin = 0;                // mOrigin

  // Clip frames in storage order (frames by ascending place; ties keep
  // display order).
  std::vector<int64_t> StorageOrder() const;
  // The frames decoding can start at: those whose decode starts at
  // themselves, in display order.
  std::vector<int64_t> DecodeStarts() const;
};

// Reads the UTF-8 JSON text. False, with a reason, for text that is not a
// description.
bool ParseStreamDescription(std::string_view text, StreamDescription& out, std::string& reason);

}  // namespace Host
