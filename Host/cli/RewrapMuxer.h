// Writes coded MPEG-2 pictures and PCM sound into a standard container with
// libavformat, copying the pictures as they are (never re-encoding), and
// labelling the file from the stream's own headers so that readers report
// its size, rate, field order, aspect, profile and level right.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MpegStreamHeaders.h"

namespace QelvexCli {

enum class Container {
  Mov,
  Mxf,
  Matroska,
  Mp4
};

// By the file name's extension (.mov, .mxf, .mkv, .mp4, any letter case).
std::optional<Container> ContainerForPath(const std::string& path);
const char* ContainerName(Container container);  // "MOV", "MXF", ...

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

  // The PCM form the container gets: little-endian for MXF and Matroska,
  // big-endian (as the cards store it) for MOV and MP4.
  static bool LittleEndianAudio(Container container);
  // A container that wraps sound frame by frame (MXF) holds a set number of
  // sample frames per picture (for the 1001-based rates a repeating run of
  // five: 1602 1601 1602 1601 1602 at 29.97 and 48 kHz), so `frames` pictures
  // carry exactly this many; with any other count the last frame's sound is
  // cut or padded. Empty for containers that take any count.
  static std::optional<int64_t> WrappedSoundSamples(Container container, int32_t rateNumerator,
                                                    int32_t rateDenominator, int32_t sampleRate, int64_t frames);

 private:
  struct State;
  std::unique_ptr<State> mState;
};

}  // namespace QelvexCli
