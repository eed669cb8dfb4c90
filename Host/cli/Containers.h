// The containers rewrap writes: how the program names and picks them, and
// the sound each one takes. Shared by the program and its media module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// The PCM form the container gets: little-endian for MXF and Matroska,
// big-endian (as the cards store it) for MOV and MP4.
bool LittleEndianSound(Container container);
// A container that wraps sound frame by frame (MXF) holds a set number of
// sample frames per picture (for the 1001-based rates a repeating run of
// five: 1602 1601 1602 1601 1602 at 29.97 and 48 kHz), so `frames` pictures
// carry exactly this many; with any other count the last frame's sound is
// cut or padded. Empty for containers that take any count.
std::optional<int64_t> WrappedSoundSamples(Container container, int32_t rateNumerator, int32_t rateDenominator,
                                           int32_t sampleRate, int64_t frames);

}  // namespace QelvexCli
