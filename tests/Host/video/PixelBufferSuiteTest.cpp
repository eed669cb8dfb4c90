// The Fpix and Fpix Creator 2 suites: buffer creation, layout, access and
// reference counting, as a plug-in sees them through the function tables.
#include <gtest/gtest.h>

#include <cstring>

#include "Host/PixelBuffer.h"
#include "Host/VideoSuites.h"

namespace {

constexpr uint32_t kYV17 = 0x37317679;
constexpr uint32_t kYVI7 = 0x37697679;

class PixelBufferSuite : public testing::Test {
 protected:
  void SetUp() override { mLiveAtStart = Host::PixelBuffer::LiveCount(); }
  void TearDown() override { EXPECT_EQ(Host::PixelBuffer::LiveCount(), mLiveAtStart) << "buffers leaked"; }

  const FpixSuite1& fpix = *Host::GetFpixSuite();
  const FpixCreatorSuite3& creator = *Host::GetFpixCreatorSuite();
  size_t mLiveAtStart = 0;
};

TEST_F(PixelBufferSuite, PlanarBuffersCarryTheirLayoutAtEverySize) {
  struct Case {
    uint32_t format, width, height;
    RK_PixelFormat layout;
  };
  const Case cases[] = {
      {kYVI7, 1920, 1080, RK_PixelFormat_Planar420Interlaced},
      {kYVI7, 960, 540, RK_PixelFormat_Planar420Interlaced},
      {kYVI7, 480, 540, RK_PixelFormat_Planar420Interlaced},
      {kYV17, 1280, 720, RK_PixelFormat_Planar420Progressive},
      {kYV17, 320, 360, RK_PixelFormat_Planar420Progressive},
      {kYV17, 360, 540, RK_PixelFormat_Planar420Progressive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    FpixHandle handle = nullptr;
    ASSERT_EQ(creator.CreatePixelBuffer(&handle, FpixAccessReadWrite, c.format, c.width, c.height, 0, 0, 4, 3),
              FpixSuccess);
    ASSERT_NE(handle, nullptr);
    FpixRect bounds;
    ASSERT_EQ(fpix.GetBounds(handle, &bounds), FpixSuccess);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.right, int32_t(c.width));
    EXPECT_EQ(bounds.bottom, int32_t(c.height));
    uint32_t format = 0, num = 0, den = 0, bytes = 0;
    EXPECT_EQ(fpix.GetPixelFormat(handle, &format), FpixSuccess);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(fpix.GetPixelAspectRatio(handle, &num, &den), FpixSuccess);
    EXPECT_EQ(num, 4u);
    EXPECT_EQ(den, 3u);

    RK_PlanarLayout layout;
    ASSERT_EQ(RK_GetPlanarLayout(c.layout, int32_t(c.width), int32_t(c.height), &layout), RK_Success);
    EXPECT_EQ(fpix.GetDataSize(handle, &bytes), FpixSuccess);
    EXPECT_EQ(bytes, layout.totalBytes);

    // The planes hold whole macroblock rows below the bounds: writing the
    // whole padded area stays inside the block (checked under the sanitizers).
    char* pixels = nullptr;
    ASSERT_EQ(fpix.GetPixels(handle, FpixAccessReadWrite, &pixels), FpixSuccess);
    RK_PlanarBuffers planes;
    ASSERT_EQ(RK_GetPlanarBuffers(pixels, bounds.right, bounds.bottom, c.layout, &planes), RK_Success);
    std::memset(planes.plane[0], 1, size_t(planes.stride[0]) * size_t(layout.paddedHeight));
    std::memset(planes.plane[1], 2, size_t(planes.stride[1]) * size_t(layout.paddedHeight / 2));
    std::memset(planes.plane[2], 3, size_t(planes.stride[2]) * size_t(layout.paddedHeight / 2));
    EXPECT_EQ(uint8_t(pixels[layout.offset[1] - 1]), 1);
    EXPECT_EQ(uint8_t(pixels[layout.offset[2] - 1]), 2);
    EXPECT_EQ(uint8_t(pixels[layout.totalBytes - 1]), 3);
    EXPECT_EQ(fpix.Dispose(handle), FpixSuccess);
  }
}

TEST_F(PixelBufferSuite, CreationRefusesWhatItCannotLayOut) {
  struct Case {
    const char* what;
    int32_t access;
    uint32_t format, width, height;
  };
  const Case cases[] = {
      {"no-media format", FpixAccessReadWrite, 0x66646162, 64, 64},
      {"compressed format", FpixAccessReadWrite, 0x30344D40, 64, 64},
      {"zero width", FpixAccessReadWrite, kYV17, 0, 64},
      {"zero height", FpixAccessReadWrite, kYV17, 64, 0},
      {"too wide", FpixAccessReadWrite, kYV17, 16385, 64},
      {"huge height", FpixAccessReadWrite, kYV17, 64, 0x80000000u},
      {"bad access", 7, kYV17, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FpixHandle handle = reinterpret_cast<FpixHandle>(uintptr_t(1));
    EXPECT_LT(creator.CreatePixelBuffer(&handle, c.access, c.format, c.width, c.height, 0, 0, 1, 1), 0);
    EXPECT_EQ(handle, nullptr);
  }
  EXPECT_EQ(creator.CreatePixelBuffer(nullptr, FpixAccessReadWrite, kYV17, 64, 64, 0, 0, 1, 1), FpixErrorArgument);
  FpixHandle handle = nullptr;
  EXPECT_EQ(creator.CreateCustomPixelBuffer(&handle, FpixAccessReadWrite, 0x30344D40, 1, 1, 1, 1, 0),
            FpixErrorArgument);
  EXPECT_EQ(creator.CreateCustomPixelBuffer(&handle, FpixAccessReadWrite, 0x30344D40, 1, 1, 1, 1,
                                            Host::PixelBuffer::kMaxCustomBytes + 1),
            FpixErrorArgument);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(PixelBufferSuite, CustomBuffersHoldTheirDataSize) {
  FpixHandle handle = nullptr;
  ASSERT_EQ(creator.CreateCustomPixelBuffer(&handle, FpixAccessReadWrite, 0x30344D40, 1, 1, 1, 1, 0x180000),
            FpixSuccess);
  uint32_t bytes = 0;
  EXPECT_EQ(fpix.GetDataSize(handle, &bytes), FpixSuccess);
  EXPECT_EQ(bytes, 0x180000u);
  char* data = nullptr;
  ASSERT_EQ(fpix.GetPixels(handle, FpixAccessReadWrite, &data), FpixSuccess);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[0x17FFFF], 0);
  data[0x17FFFF] = 9;
  FpixRect bounds;
  EXPECT_EQ(fpix.GetBounds(handle, &bounds), FpixSuccess);
  EXPECT_EQ(bounds.right, 1);
  EXPECT_EQ(bounds.bottom, 1);
  EXPECT_EQ(fpix.Dispose(handle), FpixSuccess);
}

TEST_F(PixelBufferSuite, ReferencesAreCountedAndStaleHandlesRefused) {
  FpixHandle first = nullptr, second = nullptr;
  ASSERT_EQ(creator.CreatePixelBuffer(&first, FpixAccessReadWrite, kYV17, 64, 32, 1, 0, 1, 1), FpixSuccess);
  char* pixels = nullptr;
  ASSERT_EQ(fpix.GetPixels(first, FpixAccessRead, &pixels), FpixSuccess);
  EXPECT_EQ(pixels[0], 0) << "clear asked for zeroed samples";
  ASSERT_EQ(creator.Duplicate(first, &second), FpixSuccess);
  EXPECT_EQ(second, first);
  EXPECT_EQ(Host::PixelBuffer::FromHandle(first)->RefCount(), 2u);
  EXPECT_EQ(fpix.Dispose(first), FpixSuccess);
  FpixRect bounds;
  EXPECT_EQ(fpix.GetBounds(second, &bounds), FpixSuccess) << "one reference is left";
  EXPECT_EQ(fpix.Dispose(second), FpixSuccess);
  // Gone now: every call on the handle is refused instead of touching freed memory.
  EXPECT_EQ(fpix.GetBounds(first, &bounds), FpixErrorArgument);
  EXPECT_EQ(fpix.GetPixels(first, FpixAccessRead, &pixels), FpixErrorArgument);
  EXPECT_EQ(pixels, nullptr);
  EXPECT_EQ(fpix.Dispose(first), FpixErrorArgument);
  EXPECT_EQ(creator.Duplicate(first, &second), FpixErrorArgument);
  EXPECT_EQ(fpix.Dispose(nullptr), FpixSuccess);
}

TEST_F(PixelBufferSuite, ReadOnlyBuffersRefuseWriteAccess) {
  FpixHandle handle = nullptr;
  ASSERT_EQ(creator.CreatePixelBuffer(&handle, FpixAccessRead, kYVI7, 64, 32, 0, 0, 1, 1), FpixSuccess);
  char* pixels = nullptr;
  EXPECT_EQ(fpix.GetPixels(handle, FpixAccessReadWrite, &pixels), FpixErrorUnsupported);
  EXPECT_EQ(pixels, nullptr);
  EXPECT_EQ(fpix.GetPixels(handle, FpixAccessRead, &pixels), FpixSuccess);
  EXPECT_NE(pixels, nullptr);
  EXPECT_EQ(fpix.Dispose(handle), FpixSuccess);
}

}  // namespace
