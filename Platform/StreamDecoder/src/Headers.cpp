#include "Headers.h"

#include <cstring>

#include "Tables.h"

namespace StreamDecoder {

void ResetMatrices(Sequence& seq) {
  std::memcpy(seq.intraMatrix, kDefaultIntraMatrix, 64);
  std::memset(seq.nonIntraMatrix, 16, 64);
  std::memcpy(seq.chromaIntraMatrix, kDefaultIntraMatrix, 64);
  std::memset(seq.chromaNonIntraMatrix, 16, 64);
}

static bool ReadMatrix(BitReader& br, uint8_t* m) {
  for (int i = 0; i < 64; ++i) {
    uint32_t v = br.Get(8);
    if (v == 0) return false;
    m[kZigzagScan[i]] = static_cast<uint8_t>(v);
  }
  return true;
}

bool ParseSequenceHeader(BitReader& br, Sequence& seq) {
  Sequence s;
  s.horizontalSize = static_cast<int>(br.Get(12));
  s.verticalSize = static_cast<int>(br.Get(12));
  s.aspectRatioCode = static_cast<int>(br.Get(4));
  s.frameRateCode = static_cast<int>(br.Get(4));
  s.bitRate = br.Get(18);
  if (!br.Get1()) return false;  // marker
  s.vbvBufferSize = static_cast<int>(br.Get(10));
  br.Skip(1);  // constrained_parameters_flag
  ResetMatrices(s);
  if (br.Get1()) {
    if (!ReadMatrix(br, s.intraMatrix)) return false;
    std::memcpy(s.chromaIntraMatrix, s.intraMatrix, 64);
  }
  if (br.Get1()) {
    if (!ReadMatrix(br, s.nonIntraMatrix)) return false;
    std::memcpy(s.chromaNonIntraMatrix, s.nonIntraMatrix, 64);
  }
  if (br.Overrun() || s.horizontalSize == 0 || s.verticalSize == 0) return false;
  seq = s;
  return true;
}

bool ParseSequenceExtension(BitReader& br, Sequence& seq) {
  Sequence s = seq;
  s.profileAndLevel = static_cast<int>(br.Get(8));
  s.progressiveSequence = br.Get1();
  s.chromaFormat = static_cast<int>(br.Get(2));
  s.horizontalSize |= static_cast<int>(br.Get(2)) << 12;
  s.verticalSize |= static_cast<int>(br.Get(2)) << 12;
  s.bitRate |= int64_t(br.Get(12)) << 18;
  if (!br.Get1()) return false;
  s.vbvBufferSize |= static_cast<int>(br.Get(8)) << 10;
  s.lowDelay = br.Get1();
  s.frameRateExtN = static_cast<int>(br.Get(2));
  s.frameRateExtD = static_cast<int>(br.Get(5));
  if (br.Overrun() || s.chromaFormat == 0) return false;
  s.hasExtension = true;
  seq = s;
  return true;
}

bool ParseQuantMatrixExtension(BitReader& br, Sequence& seq) {
  Sequence s = seq;
  if (br.Get1()) {
    if (!ReadMatrix(br, s.intraMatrix)) return false;
    std::memcpy(s.chromaIntraMatrix, s.intraMatrix, 64);
  }
  if (br.Get1()) {
    if (!ReadMatrix(br, s.nonIntraMatrix)) return false;
    std::memcpy(s.chromaNonIntraMatrix, s.nonIntraMatrix, 64);
  }
  if (br.Get1() && !ReadMatrix(br, s.chromaIntraMatrix)) return false;
  if (br.Get1() && !ReadMatrix(br, s.chromaNonIntraMatrix)) return false;
  if (br.Overrun()) return false;
  seq = s;
  return true;
}

bool ParseGop(BitReader& br, Gop& gop) {
  gop.timeCode = br.Get(25);
  gop.closedGop = br.Get1();
  gop.brokenLink = br.Get1();
  return !br.Overrun();
}

bool ParsePictureHeader(BitReader& br, Picture& pic) {
  Picture p;
  p.temporalReference = static_cast<int>(br.Get(10));
  p.codingType = static_cast<int>(br.Get(3));
  br.Skip(16);  // vbv_delay
  if (p.codingType == kCodingP || p.codingType == kCodingB) {
    br.Skip(1);
    p.forwardFCode = static_cast<int>(br.Get(3));
  }
  if (p.codingType == kCodingB) {
    br.Skip(1);
    p.backwardFCode = static_cast<int>(br.Get(3));
  }
  if (br.Overrun() || p.codingType < kCodingI || p.codingType > kCodingB) return false;
  pic = p;
  return true;
}

bool ParsePictureCodingExtension(BitReader& br, Picture& pic) {
  Picture p = pic;
  for (int s = 0; s < 2; ++s)
    for (int t = 0; t < 2; ++t) p.fCode[s][t] = static_cast<int>(br.Get(4));
  p.intraDcPrecision = static_cast<int>(br.Get(2));
  p.structure = static_cast<int>(br.Get(2));
  p.topFieldFirst = br.Get1();
  p.framePredFrameDct = br.Get1();
  p.concealmentMotionVectors = br.Get1();
  p.qScaleType = br.Get1();
  p.intraVlcFormat = br.Get1();
  p.alternateScan = br.Get1();
  p.repeatFirstField = br.Get1();
  br.Skip(1);  // chroma_420_type
  p.progressiveFrame = br.Get1();
  if (br.Overrun() || p.structure == 0) return false;
  if (p.structure != kFramePicture) p.framePredFrameDct = false;
  p.hasCodingExtension = true;
  pic = p;
  return true;
}

}  // namespace StreamDecoder
