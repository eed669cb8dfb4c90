#include "tesselmedia/PixelAspectRatio.h"

#include <numeric>

namespace tesselmedia {

PixelAspectRatio PixelAspectRatio::Reduced() const {
  if (!IsValid()) return *this;
  int32_t g = std::gcd(numerator, denominator);
  return {numerator / g, denominator / g};
}

bool PixelAspectRatio::operator==(const PixelAspectRatio& other) const {
  if (!IsValid() || !other.IsValid()) return numerator == other.numerator && denominator == other.denominator;
  return int64_t(numerator) * other.denominator == int64_t(other.numerator) * denominator;
}

PixelAspectRatio PixelAspectRatio::FromDisplayAspect(uint32_t width, uint32_t height, uint32_t displayNum,
                                                     uint32_t displayDen) {
  if (width == 0 || height == 0 || displayNum == 0 || displayDen == 0) return {0, 0};
  uint64_t num = uint64_t(displayNum) * height;
  uint64_t den = uint64_t(displayDen) * width;
  uint64_t g = std::gcd(num, den);
  num /= g;
  den /= g;
  if (num > INT32_MAX || den > INT32_MAX) return {0, 0};
  return {int32_t(num), int32_t(den)};
}

}  // namespace tesselmedia
