// Test pictures: a moving pattern with the frame number drawn large.
#pragma once

#include <cstdint>

namespace cardgen {

struct PlanarImage {
    int width, height;
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int yStride, cStride;   // 4:2:0 chroma
};

// Draws picture `number` (may be negative for frames before the clip's
// first frame); `motion` counts pictures so the pattern keeps moving across
// clips; `tint` shifts the colours per clip.
void DrawTestPicture(const PlanarImage& image, int number, int motion, int tint);

}  // namespace cardgen
