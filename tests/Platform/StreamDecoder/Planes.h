// Picture buffers for tests: coded-size planes whose padding (to the right of
// each row and below the last) holds a guard pattern, so a write outside the
// picture shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "StreamDecoder/StreamDecoder.h"

namespace sdtest {

constexpr uint8_t kGuard = 0xA5;

struct GuardedPicture {
  int width[3], height[3], stride[3];
  std::vector<uint8_t> data[3];
  StreamDecoder_Planes planes{};

  GuardedPicture(int w, int h) {
    for (int c = 0; c < 3; ++c) {
      width[c] = c ? w / 2 : w;
      height[c] = c ? h / 2 : h;
      stride[c] = width[c] + 24;
      data[c].assign(size_t(stride[c]) * (height[c] + 4), kGuard);
      for (int y = 0; y < height[c]; ++y) std::memset(&data[c][size_t(y) * stride[c]], 0, size_t(width[c]));
      planes.plane[c] = data[c].data();
      planes.stride[c] = stride[c];
    }
  }

  bool GuardsIntact() const {
    for (int c = 0; c < 3; ++c)
      for (size_t i = 0; i < data[c].size(); ++i) {
        size_t y = i / size_t(stride[c]), x = i % size_t(stride[c]);
        bool inside = y < size_t(height[c]) && x < size_t(width[c]);
        if (!inside && data[c][i] != kGuard) return false;
      }
    return true;
  }

  bool AllEqual(uint8_t v) const {
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < height[c]; ++y)
        for (int x = 0; x < width[c]; ++x)
          if (data[c][size_t(y) * stride[c] + x] != v) return false;
    return true;
  }

  const uint8_t* Row(int c, int y) const { return &data[c][size_t(y) * stride[c]]; }
};

}  // namespace sdtest
