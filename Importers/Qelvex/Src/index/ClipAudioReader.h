// The clip's audio as the audio handler reads it: interleaved frames of the
// stored big-endian samples, continuing from one media file to the next.
#pragma once

#include <cstdint>

#include "AudioHandler.h"
#include "clip/MediaFileDescriptor.h"

namespace Qelvex {

// Channels the clip delivers for an index audio layout code: every stored
// channel, the tracks side by side in their stored order (four for two
// stereo pairs or four mono tracks).
std::uint32_t ClipAudioChannels(std::uint8_t layoutCode);

// Reads frameCount frames of one file from its local frame startFrame on,
// channels wide (the file's tracks interleaved when it stores more than
// one). Answers 0, kAudioDataEnded or kAudioReadFailed and the frames
// delivered.
std::int32_t ReadFileAudio(const MediaFileDescriptor& descriptor, std::int64_t startFrame, std::uint32_t frameCount,
                           std::uint32_t bytesPerSample, std::uint32_t channels, std::uint8_t* destination,
                           std::uint32_t& delivered);

// Reads frames [start, start + count) of the clip (cut at totalFrames),
// across media files. Answers 0 when every frame asked for up to the end was
// read, kAudioDataEnded when the files held fewer, kAudioReadFailed when a
// file gave less than its index places in it; framesRead is always set.
std::int32_t ReadClipAudio(const MediaFileList& files, std::int64_t totalFrames, std::uint32_t bytesPerSample,
                           std::uint32_t channels, std::int64_t start, std::uint32_t count, std::uint8_t* destination,
                           std::uint32_t& framesRead);

// The handler's read function: context is the module instance (5 without
// one); the handler gives the sample width and channel count.
std::int32_t ReadClipAudioCallback(void* context, Importer::AudioHandler* handler, std::int64_t position,
                                   std::uint32_t framesWanted, std::uint8_t* destination, std::uint32_t* framesRead);

}  // namespace Qelvex
