#include "tesselmedia/FrameRate.h"

namespace tesselmedia {

namespace {

// Floor division for a positive divisor.
__int128 FloorDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

}  // namespace

uint32_t FrameRate::NominalFramesPerSecond() const {
  if (!IsValid()) return 0;
  return uint32_t((uint64_t(numerator) + denominator / 2) / denominator);
}

bool FrameRate::operator==(const FrameRate& other) const {
  return uint64_t(numerator) * other.denominator == uint64_t(other.numerator) * denominator;
}

TickTime FrameDuration(FrameRate rate) {
  if (!rate.IsValid()) return 0;
  uint64_t scaled = uint64_t(kTicksPerSecond) * rate.denominator;
  return TickTime((scaled + rate.numerator / 2) / rate.numerator);
}

TickTime FrameToTicks(int64_t frame, FrameRate rate) {
  if (!rate.IsValid()) return 0;
  __int128 t = FloorDiv(__int128(frame) * kTicksPerSecond * rate.denominator, rate.numerator);
  return TickTime(t);
}

int64_t TicksToFrame(TickTime ticks, FrameRate rate) {
  if (!rate.IsValid()) return 0;
  return int64_t(FloorDiv(__int128(ticks) * rate.numerator, __int128(kTicksPerSecond) * rate.denominator));
}

}  // namespace tesselmedia
