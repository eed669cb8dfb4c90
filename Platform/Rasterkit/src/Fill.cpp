#include <cstring>

#include "Rasterkit/Rasterkit.h"

void RK_FillWithColor(void* dst, int32_t strideBytes, int32_t unitsPerRow, int32_t rows, uint32_t value) {
  if (!dst || unitsPerRow <= 0 || rows <= 0) return;
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  const bool uniform = bytes[0] == bytes[1] && bytes[1] == bytes[2] && bytes[2] == bytes[3];
  uint8_t* row = static_cast<uint8_t*>(dst);
  for (int32_t y = 0; y < rows; ++y, row += strideBytes) {
    if (uniform) {
      std::memset(row, bytes[0], size_t(unitsPerRow) * 4);
    } else {
      for (int32_t x = 0; x < unitsPerRow; ++x) std::memcpy(row + size_t(x) * 4, bytes, 4);
    }
  }
}
