// The flat colour of a frame that could not be decoded.
#pragma once

#include <cstdint>

#include "ImporterSuites.h"
#include "Rasterkit/Rasterkit.h"

namespace Qelvex {

inline constexpr std::uint32_t kFailureLuma = 0x51515151;
inline constexpr std::uint32_t kFailureCb = 0x5A5A5A5A;
inline constexpr std::uint32_t kFailureCr = 0xEFEFEFEF;

// Fills the visible area of a planar buffer with the failure colour. False
// when the buffer's pixels cannot be had.
bool FillWithFailureColour(FpixHandle buffer, RK_PixelFormat layout);

// A new buffer in pixelFormat at width x height filled with the failure
// colour, or null (nothing allocated) when it cannot be made.
FpixHandle CreateFailureFrame(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                              std::uint32_t aspectNumerator, std::uint32_t aspectDenominator);

}  // namespace Qelvex
