// A small ISO base media writer: the caller lays out the media data itself
// and hands over where every sample lies; this builds the boxes around it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cardgen {

struct Mp4VideoSample {  // in decoding order
    uint64_t offset = 0;
    uint32_t size = 0;
    int displayIndex = 0;
    bool sync = false;
};

struct Mp4AudioTrack {
    int channels = 1;
    int bytesPerSample = 2;  // 2: 'twos', 3: 'in24' (big-endian)
    std::vector<uint64_t> chunkOffsets;
    std::vector<uint32_t> chunkSamples;  // sample frames in each chunk
};

struct Mp4Movie {
    int width = 0, height = 0;
    int displayWidth = 0;  // tkhd width (anamorphic formats)
    int parNum = 1, parDen = 1;
    int rateNum = 0, rateDen = 1;
    uint32_t bitrate = 0;
    bool chroma422 = false;  // 422 profile object type in esds
    std::vector<Mp4VideoSample> video;
    std::vector<Mp4AudioTrack> audio;
    std::string nrtXml;  // carried in moov/meta
};

// ftyp box; the media data box header follows it in the file.
std::vector<uint8_t> BuildFileType();
// Header of a media data box holding payloadSize bytes.
std::vector<uint8_t> BuildMediaDataHeader(uint64_t payloadSize);
std::vector<uint8_t> BuildMovie(const Mp4Movie& movie);

}  // namespace cardgen
