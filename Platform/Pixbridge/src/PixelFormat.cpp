#include "Pixbridge/PixelFormat.h"

namespace PB {

tessel::PixelFormat SDKToBEPixelFormat(uint32_t sdkPixelFormat) {
  switch (sdkPixelFormat) {
    case kSDKPixelFormatYUV420Progressive:
      return tessel::PixelFormat::YUV420Planar8Progressive;
    case kSDKPixelFormatYUV420Interlaced:
      return tessel::PixelFormat::YUV420Planar8Interlaced;
    case kSDKPixelFormatCompressedMPEG:
    case kSDKPixelFormatMPEGDescription:
      return tessel::PixelFormat::CustomData;
    default:
      return tessel::PixelFormat::Invalid;
  }
}

}  // namespace PB
