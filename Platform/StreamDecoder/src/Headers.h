// Sequence, GOP and picture headers and their extensions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BitReader.h"

namespace StreamDecoder {

enum StartCode : uint8_t {
  kPictureStart = 0x00,
  kSliceFirst = 0x01,
  kSliceLast = 0xAF,
  kUserData = 0xB2,
  kSequenceHeader = 0xB3,
  kSequenceError = 0xB4,
  kExtensionStart = 0xB5,
  kSequenceEnd = 0xB7,
  kGroupStart = 0xB8,
};

inline bool IsSliceStart(uint8_t code) { return code >= kSliceFirst && code <= kSliceLast; }

// extension_start_code_identifier values this decoder reads.
enum ExtensionId {
  kSequenceExtension = 1,
  kQuantMatrixExtension = 3,
  kPictureCodingExtension = 8,
};

// Pictures taller than this carry slice_vertical_position_extension: three
// more bits of the slice's row, above the seven of its start code.
constexpr int kSliceRowExtensionHeight = 2800;

enum ChromaFormat {
  kChroma420 = 1,
  kChroma422 = 2,
  kChroma444 = 3
};

enum PictureStructure {
  kTopField = 1,
  kBottomField = 2,
  kFramePicture = 3
};
enum PictureCoding {
  kCodingI = 1,
  kCodingP = 2,
  kCodingB = 3
};

// frame_motion_type and field_motion_type share their codes; 2 is one frame
// vector in a frame picture and two vectors for the upper and lower 16x8
// halves in a field picture.
enum MotionType {
  kMotionReserved = 0,
  kMotionField = 1,
  kMotionFrame = 2,
  kMotion16x8 = 2,
  kMotionDualPrime = 3
};

struct Sequence {
  int horizontalSize = 0;
  int verticalSize = 0;
  int aspectRatioCode = 0;
  int frameRateCode = 0;
  int64_t bitRate = 0;  // in units of 400 bit/s, extension included
  int vbvBufferSize = 0;
  bool hasExtension = false;
  int profileAndLevel = 0;
  bool progressiveSequence = true;
  int chromaFormat = kChroma420;
  bool lowDelay = false;
  int frameRateExtN = 0;
  int frameRateExtD = 0;
  // Raster order.
  uint8_t intraMatrix[64];
  uint8_t nonIntraMatrix[64];
  uint8_t chromaIntraMatrix[64];
  uint8_t chromaNonIntraMatrix[64];

  int MbWidth() const { return (horizontalSize + 15) / 16; }
  // Interlaced sequences code frames in pairs of field macroblock rows.
  int MbHeight() const { return progressiveSequence ? (verticalSize + 15) / 16 : 2 * ((verticalSize + 31) / 32); }
};

struct Gop {
  uint32_t timeCode = 0;
  bool closedGop = false;
  bool brokenLink = false;
};

struct Picture {
  int temporalReference = 0;
  int codingType = 0;
  int forwardFCode = 0;  // MPEG-1 style codes in the header; unused for MPEG-2
  int backwardFCode = 0;
  bool hasCodingExtension = false;
  int fCode[2][2] = {{15, 15}, {15, 15}};
  int intraDcPrecision = 0;  // 0..3 for 8..11 bits
  int structure = kFramePicture;
  bool topFieldFirst = false;
  bool framePredFrameDct = true;
  bool concealmentMotionVectors = false;
  bool qScaleType = false;
  bool intraVlcFormat = false;
  bool alternateScan = false;
  bool repeatFirstField = false;
  bool progressiveFrame = true;
};

// Each reads the syntax that follows the start code (or the extension's
// start-code identifier); false when the fields are invalid or cut short.
void ResetMatrices(Sequence& seq);
bool ParseSequenceHeader(BitReader& br, Sequence& seq);
bool ParseSequenceExtension(BitReader& br, Sequence& seq);
bool ParseQuantMatrixExtension(BitReader& br, Sequence& seq);
bool ParseGop(BitReader& br, Gop& gop);
bool ParsePictureHeader(BitReader& br, Picture& pic);
bool ParsePictureCodingExtension(BitReader& br, Picture& pic);

}  // namespace StreamDecoder
