// PNG files of RGB pictures (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QelvexCli {

// Writes 8-bit RGB rows (width * 3 bytes each) to path, with the pixel
// aspect ratio in a pHYs chunk when it is not square. Throws Failure.
void WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width, int32_t height,
              uint32_t aspectNumerator, uint32_t aspectDenominator);

}  // namespace QelvexCli
