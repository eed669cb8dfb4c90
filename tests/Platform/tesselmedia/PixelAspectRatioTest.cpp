#include <gtest/gtest.h>

#include "tesselmedia/PixelAspectRatio.h"

namespace {

using tesselmedia::PixelAspectRatio;

TEST(PixelAspectRatio, FromDisplayAspectOfCardRasters) {
  struct Case {
    uint32_t w, h, dn, dd;
    int32_t num, den;
  } cases[] = {
      {1920, 1080, 16, 9, 1, 1}, {1440, 1080, 16, 9, 4, 3}, {1280, 720, 16, 9, 1, 1}, {1440, 540, 16, 9, 2, 3},
      {720, 480, 4, 3, 8, 9},    {720, 576, 16, 9, 64, 45}, {0, 1080, 16, 9, 0, 0},   {1920, 1080, 0, 9, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.dn << ":" << c.dd);
    PixelAspectRatio p = PixelAspectRatio::FromDisplayAspect(c.w, c.h, c.dn, c.dd);
    EXPECT_EQ(p.numerator, c.num);
    EXPECT_EQ(p.denominator, c.den);
  }
}

TEST(PixelAspectRatio, EqualityByValueAndReduction) {
  EXPECT_EQ(PixelAspectRatio(8, 6), PixelAspectRatio(4, 3));
  EXPECT_FALSE(PixelAspectRatio(4, 3) == PixelAspectRatio(3, 4));
  EXPECT_EQ(PixelAspectRatio(8, 6).Reduced().numerator, 4);
  EXPECT_EQ(PixelAspectRatio(8, 6).Reduced().denominator, 3);
  // An invalid ratio equals only itself and never divides by zero.
  EXPECT_EQ(PixelAspectRatio(0, 0), PixelAspectRatio(0, 0));
  EXPECT_FALSE(PixelAspectRatio(0, 0) == PixelAspectRatio(0, 5));
  EXPECT_EQ(PixelAspectRatio(0, 0).Reduced().denominator, 0);
  EXPECT_EQ(PixelAspectRatio(), PixelAspectRatio::Square());
}

}  // namespace
