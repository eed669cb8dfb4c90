// Stream errors: a picture that could not be decoded is reported to the
// host's error suite with the file it came from.
#pragma once

#include <cstdint>

#include "clip/MediaFileDescriptor.h"
#include "tessel/String.h"

namespace Qelvex {

inline constexpr const char* kStreamErrorKey = "$$$/Halcyne/Qelvex/StreamError=: MPEG decode error around frame ";

// The localised text for a clip frame: the key's text followed by the number.
tessel::UTF16String StreamErrorText(std::uint32_t clipFrame);

// Sends the text with the display form of the descriptor's path to the
// host's error suite (nothing happens without one).
void ReportStreamError(const MediaFileDescriptor& descriptor, std::uint32_t clipFrame);

}  // namespace Qelvex
