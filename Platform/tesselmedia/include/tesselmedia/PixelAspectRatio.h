// Shape of one stored pixel: width / height of the area it covers on screen.
#pragma once

#include <cstdint>

namespace tesselmedia {

struct PixelAspectRatio {
  int32_t numerator = 1;
  int32_t denominator = 1;

  PixelAspectRatio() = default;
  PixelAspectRatio(int32_t num, int32_t den) : numerator(num), denominator(den) {}

  bool IsValid() const { return numerator > 0 && denominator > 0; }
  // The same ratio in lowest terms; an invalid ratio is returned unchanged.
  PixelAspectRatio Reduced() const;
  // Ratios are equal by value: 2/2 == 1/1.
  bool operator==(const PixelAspectRatio& other) const;

  static PixelAspectRatio Square() { return {1, 1}; }
  // The ratio that shows a width x height raster at the display aspect
  // displayNum:displayDen (1440x1080 at 16:9 gives 4:3). Invalid (0/0) for a
  // zero argument.
  static PixelAspectRatio FromDisplayAspect(uint32_t width, uint32_t height, uint32_t displayNum,
                                            uint32_t displayDen);
};

}  // namespace tesselmedia
