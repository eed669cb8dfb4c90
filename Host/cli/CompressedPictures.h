// The coded pictures of an open clip as the importer hands them over
// without decoding (the "@M40" pixel format of the frame request), and its
// description of the compressed stream (the "@MIX" format, through the
// clip's asynchronous importer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Host/Clip.h"
#include "Host/PluginHost.h"
#include "Host/StreamDescription.h"

namespace QelvexCli {

class CompressedPictures {
 public:
  // file: the clip's name in messages.
  CompressedPictures(Host::PluginHost& host, Host::Clip& clip, std::string file);
  ~CompressedPictures();
  CompressedPictures(const CompressedPictures&) = delete;
  CompressedPictures& operator=(const CompressedPictures&) = delete;

  // Throws Failure when the importer gives none or one that does not parse.
  Host::StreamDescription Describe();
  // The coded picture of clip frame `frame`, as stored on the card (its GOP
  // header's time code set to the frame's). Throws Failure.
  void Read(int64_t frame, std::vector<uint8_t>& out);

 private:
  Host::PluginHost& mHost;
  Host::Clip& mClip;
  std::string mFile;
};

}  // namespace QelvexCli
