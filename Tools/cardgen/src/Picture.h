// Test pictures: a moving pattern with the frame number drawn large.
#pragma once

#include <cstdint>

namespace cardgen {

struct PlanarImage {
    int width, height;
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int yStride, cStride;  // 4:2:0 chroma
};

// Draws picture `number` (may be negative for frames before the clip's
// first frame); `motion` counts pictures so the pattern keeps moving across
// clips; `tint` shifts the colours per clip.
// Where the number's glyphs lie: a box holding kNumberSlots seven-segment
// glyph slots of gw x gh pixels with strokes t pixels wide, gap pixels
// apart, the first at (gx, gy).
constexpr int kNumberSlots = 6;
struct NumberLayout {
    int gx, gy, gw, gh, gap, t;
};
NumberLayout LayoutNumber(int width, int height);

// The digits are drawn in colour only, on a box of one flat luma that
// never changes: motion search (on luma) then finds every picture's box
// in its neighbours exactly, whatever number it shows, and never reaches
// for a reference that a leading B picture must not use.
constexpr uint8_t kBoxLuma = 110;
constexpr uint8_t kBoxChroma = 16;
constexpr uint8_t kSegmentChroma = 240;

// Seven-segment patterns, bits a b c d e f g from bit 6 down.
extern const uint8_t kDigitSegments[10];
constexpr uint8_t kMinusSegments = 0x01;
// Centre of segment s (0 = a ... 6 = g) of a glyph whose top left is (x, y).
void SegmentCentre(const NumberLayout& l, int x, int y, int s, int& cx, int& cy);

void DrawTestPicture(const PlanarImage& image, int number, int motion, int tint);

}  // namespace cardgen
