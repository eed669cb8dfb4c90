// Long-GOP MPEG-2 encoding of test pictures through libavcodec.
#pragma once

#include "Formats.h"

#include <cardgen/CardGenerator.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cardgen {

struct CodedPicture {           // in decoding order
    std::vector<uint8_t> data;  // sequence and GOP headers included before an I picture
    int displayIndex = 0;
    char type = 'I';            // I, P or B, from the picture header
    int temporalReference = 0;
    bool sequenceHeader = false;
};

struct VideoJob {
    const VideoFormat* format = nullptr;
    int pictures = 0;
    int firstNumber = 0;        // number drawn on picture 0
    int motionBase = 0;         // motion phase of picture 0
    int tint = 0;
    GopMode gop = GopMode::Closed;
    double mbps = 0;
    std::string gopTimecode;    // timecode of picture 0 for the GOP headers
};

std::vector<CodedPicture> EncodeVideo(const VideoJob& job);

// Display-order picture types the encoder is asked for.
char PlannedPictureType(int index, int pictures, int gopLength, GopMode gop);

}  // namespace cardgen
