#include <cardgen/FrameNumber.h>

#include "Picture.h"

namespace cardgen {

namespace {

int Sample(const uint8_t* cb, int stride, int x, int y)
{
    // (x, y) in luma pixels; the Cb plane has half the resolution.
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += cb[(y / 2 + dy) * stride + x / 2 + dx];
    return sum / 9;
}

// -3: empty slot; -2: not a glyph; -1: minus sign; else the digit.
int ReadGlyph(const uint8_t* cb, int stride, const NumberLayout& l, int x)
{
    const int lit = (kBoxChroma + kSegmentChroma) / 2, slack = (kSegmentChroma - kBoxChroma) / 4;
    uint8_t segs = 0;
    for (int s = 0; s < 7; ++s) {
        int cx, cy;
        SegmentCentre(l, x, l.gy, s, cx, cy);
        const int v = Sample(cb, stride, cx, cy);
        if (v > lit + slack)
            segs |= uint8_t(0x40 >> s);
        else if (v > lit - slack)
            return -2;
    }
    if (segs == 0)
        return -3;
    if (segs == kMinusSegments)
        return -1;
    for (int d = 0; d < 10; ++d)
        if (kDigitSegments[d] == segs)
            return d;
    return -2;
}

}  // namespace

std::optional<int> ReadFrameNumber(const uint8_t* cb, int stride, int width, int height)
{
    const NumberLayout l = LayoutNumber(width, height);
    if (l.gx - l.gap < 2)
        return std::nullopt;
    int value = 0, digits = 0;
    bool negative = false;
    for (int slot = 0; slot < kNumberSlots; ++slot) {
        const int g = ReadGlyph(cb, stride, l, l.gx + slot * (l.gw + l.gap));
        if (g == -3 && digits == 0 && !negative)
            continue;  // leading blank
        if (g == -1 && digits == 0 && !negative) {
            negative = true;
            continue;
        }
        if (g < 0)
            return std::nullopt;
        value = value * 10 + g;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return negative ? -value : value;
}

}  // namespace cardgen
