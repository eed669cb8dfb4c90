#include "video/OutputFormat.h"

namespace Qelvex {

OutputChoice ChooseOutputFormat(const FrameFormat* formats, std::int32_t formatCount, std::uint32_t nativeFormat,
                                std::uint32_t frameWidth, std::uint32_t frameHeight) {
  if (formatCount <= 0 || !formats) return {OutputChoice::kDecoded, 0, 0};
  if (formats[0].pixelFormat == PixelFormat_Compressed) return {OutputChoice::kCompressed, 0, 0};
  for (std::int32_t i = 0; i < formatCount; ++i) {
    const FrameFormat& format = formats[i];
    if (format.pixelFormat != 0 && format.pixelFormat != nativeFormat) continue;
    std::int32_t hShift;
    if (format.width == 0 || format.width == frameWidth)
      hShift = 0;
    else if (format.width == frameWidth / 2)
      hShift = 1;
    else if (format.width == frameWidth / 4)
      hShift = 2;
    else
      continue;
    std::int32_t vShift;
    if (format.height == 0 || format.height == frameHeight)
      vShift = 0;
    else if (format.height == frameHeight / 2)
      vShift = 1;
    else
      continue;
    return {OutputChoice::kDecoded, hShift, vShift};
  }
  return {OutputChoice::kNone, 0, 0};
}

}  // namespace Qelvex
