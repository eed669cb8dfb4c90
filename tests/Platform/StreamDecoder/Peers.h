// Test streams and peer decodes: synthetic pictures, MPEG-2 streams made by
// libavcodec's encoder (C API) and by mjpegtools' mpeg2enc, and libavcodec's
// decode of a stream as the reference output.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sdtest {

// Planar 4:2:0 (or 4:2:2) picture, tightly packed.
struct Yuv {
  int width = 0, height = 0;
  bool chroma422 = false;     // chroma planes at full height
  std::vector<uint8_t> data;  // Y, then Cb, then Cr
  size_t LumaSize() const { return size_t(width) * height; }
  int ChromaHeight() const { return chroma422 ? height : (height + 1) / 2; }
  size_t ChromaSize() const { return size_t((width + 1) / 2) * ChromaHeight(); }
};

// A moving test picture; interlaced pictures render the bottom field half a
// frame later so that field prediction pays. textureScale scales the
// frequency of its fixed fine texture (1: periods of 3.7 and 2.7 samples,
// which no reduced picture can hold).
Yuv MakePicture(int width, int height, int t, bool interlaced, double textureScale = 1.0);

struct EncodeOptions {
  int width = 176;
  int height = 144;
  int frames = 24;
  int gop = 12;
  int bFrames = 2;
  int qscale = 4;  // fixed quantiser; 0 = use bitRate
  int64_t bitRate = 0;
  bool interlaced = false;  // interlaced DCT and motion
  bool topFieldFirst = true;
  bool alternateScan = false;
  bool intraVlc = false;
  bool nonLinearQuant = false;
  bool closedGop = false;
  int dcPrecision = 0;  // 0..3 for 8..11 bits
  // libavcodec's default integer IDCT drifts away from an exact one over
  // long predicted chains (5 levels after 11 P pictures of fine texture);
  // its floating-point IDCT, in the encoder's reconstruction and in the
  // reference decode, keeps the comparison about decoding.
  bool floatIdct = true;
  bool chroma422 = false;  // 4:2:2 (422P@HL) instead of 4:2:0
  double textureScale = 1.0;
  // Sensor-like grain: every sample of every frame moved by a fresh
  // pseudo-random step of up to this many levels either way (0: none), so
  // that a high bit rate is spent on coefficients, as a camera's is.
  int noise = 0;
};

std::vector<uint8_t> EncodeWithLibav(const EncodeOptions& o);

// mpeg2enc from y4m of MakePicture frames; extraArgs go to mpeg2enc as they
// are. Empty when the program is missing or fails.
std::vector<uint8_t> EncodeWithMpeg2enc(int width, int height, int frames, bool interlaced,
                                        const std::vector<std::string>& extraArgs);

// libavcodec's single-threaded decode, in display order, cropped; lowres 1
// is its own decode at half width and height.
std::vector<Yuv> DecodeWithLibav(const std::vector<uint8_t>& stream, bool floatIdct = true, int lowres = 0);

// Ours, the way qelvex-mpeg2dec does it: coded order or a shuffled order.
std::vector<Yuv> DecodeWithOurs(const std::vector<uint8_t>& stream, bool shuffled = false, unsigned seed = 1,
                                int* failures = nullptr);

// A w x h plane averaged over 2^hs x 2^vs boxes, rounded; with fields,
// output line y averages lines of field y & 1 only.
std::vector<uint8_t> BoxPlane(const uint8_t* src, int w, int h, int hs, int vs, bool fields);

// PSNR of a plane (with its stride) against a packed w x h one; maxDiff,
// when given, is raised to the largest sample difference.
double PlanePsnr(const uint8_t* a, int aStride, const uint8_t* b, int w, int h, int* maxDiff = nullptr);

struct Comparison {
  double averagePsnr = 0;
  double worstPsnr = 0;
  int maxDiff = 0;
  size_t frames = 0;
};
Comparison Compare(const std::vector<Yuv>& a, const std::vector<Yuv>& b);

}  // namespace sdtest
