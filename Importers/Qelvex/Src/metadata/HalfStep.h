// Whether a clip's timecode counts in half steps.
//
// At 50 frames per second and more a camera may keep its timecode at half
// the frame rate and say so in the change table of the metadata it embeds
// in the MP4 file's movie 'meta' box: a line such as
//   <LtcChangeTable tcFps="25" halfStep="true">
// in a 50p clip. The frame number of the start timecode is then doubled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tessel/String.h"

namespace Qelvex {

// Only clips of at least this many frames per second can count in half steps.
inline constexpr std::uint32_t kHalfStepMinimumRate = 50;

// The XML text inside the contents of a movie 'meta' box, which start with
// the handler box: false unless the contents hold at least 66 bytes and the
// handler is named exactly "NRT Metadata Handler". The text starts after the
// header of the box that follows the handler and ends at the first zero byte
// (or the end of the contents).
bool ExtractEmbeddedMetadataXml(const std::uint8_t* contents, std::size_t size, std::string_view& xml);

// True when a line of the XML text holds the change-table entry that marks
// half steps for a clip of timeScale / sampleSize frames per second.
bool ChangeTableSaysHalfStep(std::string_view xml, std::uint32_t timeScale, std::uint32_t sampleSize);

// The whole test: rate first (no file is opened for slower clips), then the
// embedded metadata of the MP4 file at mp4Path. Every failure answers false.
bool IsHalfStepClip(const tessel::UTF16String& mp4Path, std::uint32_t timeScale, std::uint32_t sampleSize);

}  // namespace Qelvex
