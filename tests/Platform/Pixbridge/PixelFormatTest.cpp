#include <gtest/gtest.h>

#include "Pixbridge/PixelFormat.h"
#include "Rasterkit/Rasterkit.h"

namespace {

TEST(SDKToBEPixelFormat, MapsTheHostCodesThroughToRendererLayouts) {
  struct Case {
    uint32_t sdk;
    tessel::PixelFormat platform;
    RK_PixelFormat renderer;
  };
  const Case cases[] = {
      {0x37317679, tessel::PixelFormat::YUV420Planar8Progressive, 0x0A000831},  // yv17
      {0x37697679, tessel::PixelFormat::YUV420Planar8Interlaced, 0x09000831},   // yvi7
      {0x30344D40, tessel::PixelFormat::CustomData, RK_PixelFormat_Invalid},    // @M40
      {0x58494D40, tessel::PixelFormat::CustomData, RK_PixelFormat_Invalid},    // @MIX
      {0x66646162, tessel::PixelFormat::Invalid, RK_PixelFormat_Invalid},       // badf
      {0, tessel::PixelFormat::Invalid, RK_PixelFormat_Invalid},
      {0x79767137, tessel::PixelFormat::Invalid, RK_PixelFormat_Invalid},  // yv17 byte-swapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.sdk);
    EXPECT_EQ(PB::SDKToBEPixelFormat(c.sdk), c.platform);
    EXPECT_EQ(RK_TesselPixelFormatToRKPixelFormat(PB::SDKToBEPixelFormat(c.sdk)), c.renderer);
  }
}

}  // namespace
