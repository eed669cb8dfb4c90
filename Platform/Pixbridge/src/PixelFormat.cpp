#include "Pixbridge/PixelFormat.h"

namespace PB {
namespace {

constexpr uint32_t FourCC(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

}  // namespace

tessel::PixelFormat SDKToBEPixelFormat(uint32_t sdkPixelFormat) {
  switch (sdkPixelFormat) {
    case FourCC("yv17"): return tessel::PixelFormat::YUV420Planar8Progressive;
    case FourCC("yvi7"): return tessel::PixelFormat::YUV420Planar8Interlaced;
    // Compressed pictures and their descriptions are opaque bytes here.
    case FourCC("@M40"):
    case FourCC("@MIX"): return tessel::PixelFormat::CustomData;
    default: return tessel::PixelFormat::Invalid;
  }
}

}  // namespace PB
