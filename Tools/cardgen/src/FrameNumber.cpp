#include <cardgen/FrameNumber.h>

#include "Picture.h"

namespace cardgen {

namespace {

int Sample(const uint8_t* luma, int stride, int x, int y)
{
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += luma[(y + dy) * stride + x + dx];
    return sum / 9;
}

// -2: not a glyph; -1: minus sign; else the digit.
int ReadGlyph(const uint8_t* luma, int stride, const NumberLayout& l, int x)
{
    uint8_t segs = 0;
    for (int s = 0; s < 7; ++s) {
        int cx, cy;
        SegmentCentre(l, x, l.gy, s, cx, cy);
        const int v = Sample(luma, stride, cx, cy);
        if (v > 150)
            segs |= uint8_t(0x40 >> s);
        else if (v > 60)
            return -2;
    }
    if (segs == kMinusSegments)
        return -1;
    for (int d = 0; d < 10; ++d)
        if (kDigitSegments[d] == segs)
            return d;
    return -2;
}

}  // namespace

std::optional<int> ReadFrameNumber(const uint8_t* luma, int stride, int width, int height)
{
    // A narrower guess would read the middle glyphs of a wider number (the
    // gaps between glyphs are as dark as the box margin), while a wider
    // guess puts its margin outside the box; so the widest fit wins.
    for (int glyphs = 7; glyphs >= 1; --glyphs) {
        const NumberLayout l = LayoutNumber(width, height, glyphs);
        if (l.gx - l.gap < 2)
            continue;
        const int my = l.gy + l.gh / 2;
        bool margin = true;
        for (int x = l.gx - l.gap + 3; x < l.gx - 2 && margin; x += 2)
            margin = Sample(luma, stride, x, my) < 40;
        if (!margin)
            continue;
        int value = 0;
        bool negative = false, ok = true;
        for (int g = 0; g < glyphs && ok; ++g) {
            const int d = ReadGlyph(luma, stride, l, l.gx + g * (l.gw + l.gap));
            if (d == -1 && g == 0 && glyphs > 1)
                negative = true;
            else if (d >= 0)
                value = value * 10 + d;
            else
                ok = false;
        }
        if (ok)
            return negative ? -value : value;
    }
    return std::nullopt;
}

}  // namespace cardgen
