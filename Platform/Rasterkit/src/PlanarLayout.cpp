#include "Rasterkit/Rasterkit.h"

namespace {

constexpr int32_t AlignUp(int32_t value, int32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

bool RK_IsPlanar420(RK_PixelFormat format) {
  return format == RK_PixelFormat_Planar420Progressive || format == RK_PixelFormat_Planar420Interlaced;
}

int32_t RK_GetPlanarLayout(RK_PixelFormat format, int32_t width, int32_t height, RK_PlanarLayout* outLayout) {
  if (!outLayout || !RK_IsPlanar420(format) || width < 1 || height < 1 || width > RK_MaxDimension ||
      height > RK_MaxDimension)
    return RK_ErrorArgument;
  RK_PlanarLayout layout{};
  layout.paddedWidth = AlignUp(width, 16);
  layout.paddedHeight = AlignUp(height, 32);
  layout.stride[0] = AlignUp(layout.paddedWidth, 64);
  layout.stride[1] = layout.stride[2] = AlignUp(layout.paddedWidth / 2, 64);
  const size_t lumaBytes = size_t(layout.stride[0]) * size_t(layout.paddedHeight);
  const size_t chromaBytes = size_t(layout.stride[1]) * size_t(layout.paddedHeight / 2);
  layout.offset[0] = 0;
  layout.offset[1] = lumaBytes;
  layout.offset[2] = lumaBytes + chromaBytes;
  layout.totalBytes = lumaBytes + 2 * chromaBytes;
  *outLayout = layout;
  return RK_Success;
}

int32_t RK_GetPlanarBuffers(void* base, int32_t width, int32_t height, RK_PixelFormat format,
                            RK_PlanarBuffers* outBuffers) {
  if (!outBuffers) return RK_ErrorArgument;
  *outBuffers = RK_PlanarBuffers{};
  RK_PlanarLayout layout;
  if (!base || RK_GetPlanarLayout(format, width, height, &layout) != RK_Success) return RK_ErrorArgument;
  uint8_t* bytes = static_cast<uint8_t*>(base);
  for (int i = 0; i < 3; ++i) {
    outBuffers->plane[i] = bytes + layout.offset[i];
    outBuffers->stride[i] = layout.stride[i];
  }
  return RK_Success;
}

RK_PixelFormat RK_TesselPixelFormatToRKPixelFormat(tessel::PixelFormat format) {
  switch (format) {
    case tessel::PixelFormat::YUV420Planar8Progressive: return RK_PixelFormat_Planar420Progressive;
    case tessel::PixelFormat::YUV420Planar8Interlaced: return RK_PixelFormat_Planar420Interlaced;
    default: return RK_PixelFormat_Invalid;
  }
}
