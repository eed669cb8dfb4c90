// Writes coded MPEG-2 pictures and PCM sound into a standard container,
// copying the pictures as they are (never re-encoding), and labelling the
// file from the stream's own headers so that readers report its size, rate,
// field order, aspect, profile and level right.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Containers.h"
#include "MpegStreamHeaders.h"

namespace QelvexCli {

struct RewrapFormat {
  MpegStreamHeaders video;
  int64_t bitRate = 0;  // used when the headers give none
  // Sound, 16 or 24 bits as stored; no audio stream when channels is 0.
  int32_t audioChannels = 0, audioSampleRate = 0, audioBits = 0;
  std::string timecode;      // "HH:MM:SS:FF" (";FF" drop-frame), or empty
  std::string creationTime;  // "YYYY-MM-DDTHH:MM:SSZ", or empty
  std::string title;         // the take's or clip's name, or empty
  // The sequence-level headers of the first picture (kept by containers
  // that store a stream configuration).
  std::vector<uint8_t> sequenceHeader;
};

class ContainerWriter;

// The writer itself lives in the program's media module (MediaModule.h),
// loaded the first time a container is written.
class RewrapMuxer {
 public:
  // Creates `path` and writes the container's header. Throws Failure naming
  // `shownPath` (the name the user gave).
  RewrapMuxer(const std::string& path, const std::string& shownPath, Container container, const RewrapFormat& format);
  ~RewrapMuxer();
  RewrapMuxer(const RewrapMuxer&) = delete;
  RewrapMuxer& operator=(const RewrapMuxer&) = delete;

  // One coded picture; times in frames of the video rate. Pictures come in
  // decoding order. Throws Failure.
  void WriteVideo(const uint8_t* data, size_t size, int64_t pts, int64_t dts, bool key);
  // The next sampleFrames of sound, channels interleaved, as stored integers.
  void WriteAudio(const int32_t* interleaved, size_t sampleFrames);
  // Writes the container's index and closes the file. Throws Failure.
  void Finish();

 private:
  std::unique_ptr<ContainerWriter> mWriter;
};

}  // namespace QelvexCli
