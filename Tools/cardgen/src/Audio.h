// Test tones: a distinct sine per channel, phase-continuous across clips.
#pragma once

#include "Formats.h"

#include <cstdint>
#include <vector>

namespace cardgen {

// Sample frame at which picture `frame` of the running timeline starts.
int64_t AudioFrameStart(int64_t frame, const VideoFormat& format);

// Tone frequency of a channel (counted across all tracks).
int ToneFrequency(int channel);

// Appends `count` sample frames from absolute sample `start` of one track
// (channels interleaved, big-endian signed) to out.
void AppendTrackSamples(std::vector<uint8_t>& out, const AudioLayout& layout, int track, int64_t start, int64_t count);

}  // namespace cardgen
