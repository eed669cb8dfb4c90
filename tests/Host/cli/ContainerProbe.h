// What libavformat reads back from a written container: the labels of its
// video and sound, its timecode and names, and the coded pictures as stored,
// in storage order with their times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace clitest {

struct StoredPicture {
  std::vector<uint8_t> data;
  int64_t pts = 0, dts = 0;  // in frames of the stream's rate
  bool key = false;
};

struct ContainerProbe {
  bool opened = false;
  std::string formatName;  // libavformat's: "mov,mp4,...", "mxf", "matroska,webm"
  std::string majorBrand;
  // Video
  std::string videoCodec;  // "mpeg2video"
  std::string videoTag;    // four-character code where the container has one
  int width = 0, height = 0;
  int rateNum = 0, rateDen = 0;
  std::string fieldOrder;  // "progressive", "tt", "bb", "unknown"
  int sarNum = 0, sarDen = 0;
  int profile = -99, level = -99;
  int64_t bitRate = 0;
  std::vector<StoredPicture> pictures;
  // Sound: every audio stream
  std::vector<std::string> audioCodecs;  // "pcm_s16le", ...
  int audioChannels = 0, sampleRate = 0, bitsPerSample = 0;
  int64_t audioSamples = 0;  // sample frames of the first audio stream
  // Tags
  std::string timecode;  // from the file, the video stream or a timecode track
  std::string title;     // title or the material package's name
  std::string creationTime;
};

ContainerProbe ProbeContainer(const std::string& path);

}  // namespace clitest
