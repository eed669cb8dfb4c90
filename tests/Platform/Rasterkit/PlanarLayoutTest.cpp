#include <gtest/gtest.h>

#include <vector>

#include "Rasterkit/Rasterkit.h"

namespace {

struct LayoutCase {
  int32_t width, height;
  int32_t paddedWidth, paddedHeight;
  int32_t lumaStride, chromaStride;
};

// Full, half and quarter sizes of the frame sizes the cards carry, plus sizes
// that are not whole macroblocks.
const LayoutCase kCases[] = {
    {1920, 1080, 1920, 1088, 1920, 960},
    {960, 540, 960, 544, 960, 512},
    {480, 540, 480, 544, 512, 256},
    {1440, 1080, 1440, 1088, 1472, 768},
    {360, 540, 368, 544, 384, 192},
    {1280, 720, 1280, 736, 1280, 640},
    {320, 360, 320, 384, 320, 192},
    {1440, 540, 1440, 544, 1472, 768},
    {1, 1, 16, 32, 64, 64},
    {17, 33, 32, 64, 64, 64},
};

TEST(PlanarLayout, RoundsToWholeMacroblocksWithAlignedPlanes) {
  for (RK_PixelFormat format : {RK_PixelFormat_Planar420Progressive, RK_PixelFormat_Planar420Interlaced}) {
    for (const LayoutCase& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << std::hex << format);
      RK_PlanarLayout layout;
      ASSERT_EQ(RK_GetPlanarLayout(format, c.width, c.height, &layout), RK_Success);
      EXPECT_EQ(layout.paddedWidth, c.paddedWidth);
      EXPECT_EQ(layout.paddedHeight, c.paddedHeight);
      EXPECT_EQ(layout.stride[0], c.lumaStride);
      EXPECT_EQ(layout.stride[1], c.chromaStride);
      EXPECT_EQ(layout.stride[2], c.chromaStride);
      // Each plane holds whole padded rows, starts aligned and ends where the
      // next begins; the block ends with the last chroma plane.
      const size_t lumaBytes = size_t(layout.stride[0]) * size_t(layout.paddedHeight);
      const size_t chromaBytes = size_t(layout.stride[1]) * size_t(layout.paddedHeight / 2);
      EXPECT_GE(layout.stride[0], layout.paddedWidth);
      EXPECT_GE(layout.stride[1], layout.paddedWidth / 2);
      EXPECT_EQ(layout.offset[0], 0u);
      EXPECT_EQ(layout.offset[1], lumaBytes);
      EXPECT_EQ(layout.offset[2], lumaBytes + chromaBytes);
      EXPECT_EQ(layout.totalBytes, lumaBytes + 2 * chromaBytes);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.offset[i] % 64, 0u);
        EXPECT_EQ(layout.stride[i] % 64, 0);
      }
    }
  }
}

TEST(PlanarLayout, RefusesBadArguments) {
  RK_PlanarLayout layout;
  EXPECT_EQ(RK_GetPlanarLayout(RK_PixelFormat_Planar420Progressive, 0, 16, &layout), RK_ErrorArgument);
  EXPECT_EQ(RK_GetPlanarLayout(RK_PixelFormat_Planar420Progressive, 16, -1, &layout), RK_ErrorArgument);
  EXPECT_EQ(RK_GetPlanarLayout(RK_PixelFormat_Planar420Progressive, RK_MaxDimension + 1, 16, &layout),
            RK_ErrorArgument);
  EXPECT_EQ(RK_GetPlanarLayout(0x12345678, 16, 16, &layout), RK_ErrorArgument);
  EXPECT_EQ(RK_GetPlanarLayout(RK_PixelFormat_Planar420Progressive, 16, 16, nullptr), RK_ErrorArgument);
  EXPECT_EQ(RK_GetPlanarLayout(RK_PixelFormat_Planar420Progressive, RK_MaxDimension, RK_MaxDimension, &layout),
            RK_Success);
}

TEST(PlanarBuffers, PlanesFollowTheLayoutAndFailClosed) {
  RK_PlanarLayout layout;
  ASSERT_EQ(RK_GetPlanarLayout(RK_PixelFormat_Planar420Interlaced, 1440, 1080, &layout), RK_Success);
  std::vector<uint8_t> block(layout.totalBytes);
  RK_PlanarBuffers planes;
  ASSERT_EQ(RK_GetPlanarBuffers(block.data(), 1440, 1080, RK_PixelFormat_Planar420Interlaced, &planes), RK_Success);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(planes.plane[i], block.data() + layout.offset[i]);
    EXPECT_EQ(planes.stride[i], layout.stride[i]);
  }
  EXPECT_EQ(RK_GetPlanarBuffers(nullptr, 1440, 1080, RK_PixelFormat_Planar420Interlaced, &planes), RK_ErrorArgument);
  EXPECT_EQ(planes.plane[0], nullptr);
  EXPECT_EQ(RK_GetPlanarBuffers(block.data(), 1440, 1080, RK_PixelFormat_Invalid, &planes), RK_ErrorArgument);
  EXPECT_EQ(planes.plane[2], nullptr);
}

TEST(FillWithColor, WritesLittleEndianUnitsAndStaysInsideRows) {
  // Three rows of 8 bytes, 12 bytes apart: the last 4 bytes of each row and
  // the row after the fill must keep their guard value.
  std::vector<uint8_t> block(48, 0xCC);
  RK_FillWithColor(block.data(), 12, 2, 3, 0x04030201);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 12; ++x) {
      const uint8_t expected = (y < 3 && x < 8) ? uint8_t(1 + x % 4) : 0xCC;
      EXPECT_EQ(block[size_t(y * 12 + x)], expected) << "row " << y << " byte " << x;
    }
  }
  RK_FillWithColor(block.data(), 12, 3, 1, 0x51515151);
  EXPECT_EQ(block[0], 0x51);
  EXPECT_EQ(block[11], 0x51);
  EXPECT_EQ(block[12], 0x01);
  RK_FillWithColor(block.data(), 12, 0, 3, 0);
  RK_FillWithColor(nullptr, 12, 3, 3, 0);
  EXPECT_EQ(block[12], 0x01);
}

TEST(TesselPixelFormatToRK, MapsPlanarFormatsOnly) {
  EXPECT_EQ(RK_TesselPixelFormatToRKPixelFormat(tessel::PixelFormat::YUV420Planar8Progressive), 0x0A000831u);
  EXPECT_EQ(RK_TesselPixelFormatToRKPixelFormat(tessel::PixelFormat::YUV420Planar8Interlaced), 0x09000831u);
  EXPECT_EQ(RK_TesselPixelFormatToRKPixelFormat(tessel::PixelFormat::CustomData), RK_PixelFormat_Invalid);
  EXPECT_EQ(RK_TesselPixelFormatToRKPixelFormat(tessel::PixelFormat::Invalid), RK_PixelFormat_Invalid);
}

}  // namespace
