// Test streams and peer decodes: synthetic pictures, MPEG-2 streams made by
// libavcodec's encoder (C API) and by mjpegtools' mpeg2enc, and libavcodec's
// decode of a stream as the reference output.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sdtest {

// Planar 4:2:0 picture, tightly packed.
struct Yuv {
  int width = 0, height = 0;
  std::vector<uint8_t> data;  // Y, then Cb, then Cr
  size_t LumaSize() const { return size_t(width) * height; }
  size_t ChromaSize() const { return size_t((width + 1) / 2) * ((height + 1) / 2); }
};

// A moving test picture; interlaced pictures render the bottom field half a
// frame later so that field prediction pays.
Yuv MakePicture(int width, int height, int t, bool interlaced);

struct EncodeOptions {
  int width = 176;
  int height = 144;
  int frames = 24;
  int gop = 12;
  int bFrames = 2;
  int qscale = 4;         // fixed quantiser; 0 = use bitRate
  int64_t bitRate = 0;
  bool interlaced = false;  // interlaced DCT and motion
  bool topFieldFirst = true;
  bool alternateScan = false;
  bool intraVlc = false;
  bool nonLinearQuant = false;
  bool closedGop = false;
  int dcPrecision = 0;    // 0..3 for 8..11 bits
  // libavcodec's default integer IDCT drifts away from an exact one over
  // long predicted chains (5 levels after 11 P pictures of fine texture);
  // its floating-point IDCT, in the encoder's reconstruction and in the
  // reference decode, keeps the comparison about decoding.
  bool floatIdct = true;
};

std::vector<uint8_t> EncodeWithLibav(const EncodeOptions& o);

// mpeg2enc from y4m of MakePicture frames; extraArgs go to mpeg2enc as they
// are. Empty when the program is missing or fails.
std::vector<uint8_t> EncodeWithMpeg2enc(int width, int height, int frames, bool interlaced,
                                        const std::vector<std::string>& extraArgs);

// libavcodec's single-threaded decode, in display order, cropped.
std::vector<Yuv> DecodeWithLibav(const std::vector<uint8_t>& stream, bool floatIdct = true);

// Ours, the way qelvex-mpeg2dec does it: coded order or a shuffled order.
std::vector<Yuv> DecodeWithOurs(const std::vector<uint8_t>& stream, bool shuffled = false, unsigned seed = 1,
                                int* failures = nullptr);

struct Comparison {
  double averagePsnr = 0;
  double worstPsnr = 0;
  int maxDiff = 0;
  size_t frames = 0;
};
Comparison Compare(const std::vector<Yuv>& a, const std::vector<Yuv>& b);

}  // namespace sdtest
