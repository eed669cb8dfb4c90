// Long-GOP MPEG-2 encoding of test pictures through libavcodec.
#pragma once

#include "Formats.h"

#include <cardgen/CardGenerator.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace cardgen {

struct CodedPicture {           // in decoding order
    std::vector<uint8_t> data;  // sequence and GOP headers included before an I picture
    int displayIndex = 0;
    char type = 'I';  // I, P or B, from the picture header
    int ppnType = 0;  // 0 I, 1 P, 2 B from its future reference only, 3 B from both
    int temporalReference = 0;
    bool sequenceHeader = false;
};

struct VideoJob {
    const VideoFormat* format = nullptr;
    int pictures = 0;
    int firstNumber = 0;  // number drawn on picture 0
    int motionBase = 0;   // motion phase of picture 0
    int tint = 0;
    GopMode gop = GopMode::Closed;
    double mbps = 0;
    // 25-bit GOP header time_code for a GOP whose first displayed picture
    // is the given picture.
    std::function<uint32_t(int)> gopTimecode;
};

std::vector<CodedPicture> EncodeVideo(const VideoJob& job);

// The frames of a coded elementary stream in decoding order (a frame of
// field pictures holds both fields), their types and display order from
// the picture headers, and the GOP headers' time codes and closed flags
// written as for encoded video. Sets job.pictures to the number of frames.
std::vector<CodedPicture> SplitVideoStream(const std::vector<uint8_t>& stream, VideoJob& job);

// Display-order picture types of a file of `pictures` pictures.
std::vector<char> PlannedPictureTypes(int pictures, int gopLength, GopMode gop);

}  // namespace cardgen
