// The clip's format as its non-real-time XML states it, checked against the
// codecs, frame rates, sizes and aspect ratios the plug-in knows. Nothing is
// guessed: a value outside those lists makes the read fail.
#pragma once

#include <cstdint>

#include "tessel/String.h"

namespace Qelvex {

enum class ClipFormatStatus {
  kOk,
  kNoDocument,      // missing, unreadable or not well-formed, or not NonRealTimeMeta
  kMissingElement,  // no VideoFormat, VideoFrame or VideoLayout element
  kUnknownCodec,
  kUnknownFrameRate,
  kUnknownSize,
  kUnknownAspect,
  kBadChannelCount,  // AudioFormat's numOfChannel is not a number
};

struct VideoCodec {
  const char* name;       // videoCodec text
  std::uint32_t bitrate;  // bits per second
};

// The codecs recognised, with the bitrate each file of that codec is given.
const VideoCodec* FindVideoCodec(tessel::UTF16StringView name);

struct FrameRateText {
  const char* text;  // formatFps text
  std::uint32_t timeScale;
  std::uint32_t sampleSize;  // frames per second = timeScale / sampleSize
  bool progressive;
};
const FrameRateText* FindFrameRate(tessel::UTF16StringView text);

struct ClipFormat {
  tessel::UTF16String codecName;
  std::uint32_t bitrate = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t timeScale = 0;
  std::uint32_t sampleSize = 1;
  bool progressive = false;
  std::uint32_t aspectNumerator = 0;  // display aspect, 16:9 or 4:3
  std::uint32_t aspectDenominator = 0;
  std::int32_t pixelAspectNumerator = 1;
  std::int32_t pixelAspectDenominator = 1;
  bool hasAudioFormat = false;      // an AudioFormat element is present
  std::uint32_t audioChannels = 0;  // its numOfChannel
};

// Reads the format from the non-real-time XML at path.
ClipFormatStatus ReadClipFormat(const tessel::UTF16String& path, ClipFormat& format);

}  // namespace Qelvex
