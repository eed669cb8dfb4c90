// The platform's own pixel formats, as the rendering back end knows them.
// Host formats (four-character codes) map onto these through Pixbridge, and
// these onto renderer layouts through Rasterkit.
#pragma once

#include <cstdint>

namespace tessel {

enum class PixelFormat : uint32_t {
  Invalid = 0,
  // 8-bit planar 4:2:0: a luma plane, then Cb and Cr at half width and height.
  YUV420Planar8Progressive = 0x101,
  YUV420Planar8Interlaced = 0x102,
  // Opaque data in a buffer of its own size (compressed pictures, descriptions).
  CustomData = 0x200,
};

}  // namespace tessel
