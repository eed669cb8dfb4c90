// What the headers of an MPEG-2 video stream say about it: the sequence
// header and its extension (size, rate, aspect, profile and level, bit
// rate, chroma) and the first picture's coding extension (field order).
// A container is labelled from these, so that it describes the pictures it
// carries as they are coded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace QelvexCli {

struct MpegStreamHeaders {
  int32_t width = 0, height = 0;
  // Pictures per second.
  int32_t rateNumerator = 0, rateDenominator = 1;
  // aspect_ratio_information: 1 square pixels, 2 4:3, 3 16:9, 4 2.21:1 display.
  int32_t aspectCode = 0;
  // Pixel shape, from the display aspect and the coded size.
  int32_t sampleAspectNumerator = 1, sampleAspectDenominator = 1;
  // profile_and_level_indication split as decoders report it:
  // profile (bits 6-4: 1 high, 4 main, 5 simple, 0 the 4:2:2 escape), level
  // (bits 3-0: 4 high, 6 high 1440, 8 main; 2 and 5 under the escape).
  int32_t profile = -1, level = -1;
  int64_t bitRate = 0;  // bits per second; 0 when the header gives none
  int64_t vbvBufferBits = 0;
  int32_t chromaFormat = 1;  // 1 4:2:0, 2 4:2:2, 3 4:4:4
  bool progressiveSequence = false;
  bool hasExtension = false;  // false: an MPEG-1 stream
  // From the first picture coding extension; meaningful for interlaced
  // sequences only.
  bool topFieldFirst = true;
  bool hasPictureExtension = false;
  // Bytes from the start of the data to the end of the sequence-level
  // headers (sequence header and its extensions): what a container keeps
  // as the stream's configuration.
  size_t sequenceHeaderBytes = 0;
};

// Reads the headers from the start of a coded picture that carries a
// sequence header (an I picture at a GOP's start). Nothing when the bytes
// hold no sequence header or it is cut short.
std::optional<MpegStreamHeaders> ReadMpegStreamHeaders(const uint8_t* data, size_t size);

// What a picture's headers say about where it may start decoding.
struct MpegPictureStart {
  bool sequenceHeader = false;
  bool gopHeader = false;
  bool closedGop = false;
  int32_t codingType = 0;  // 1 I, 2 P, 3 B; 0 when no picture header was found
};
MpegPictureStart ReadMpegPictureStart(const uint8_t* data, size_t size);

}  // namespace QelvexCli
