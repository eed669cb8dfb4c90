#include "Picture.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace cardgen {

namespace {

void FillLuma(const PlanarImage& im, int x0, int y0, int w, int h, uint8_t value)
{
    const int x1 = std::min(im.width, x0 + w), y1 = std::min(im.height, y0 + h);
    for (int y = std::max(0, y0); y < y1; ++y)
        for (int x = std::max(0, x0); x < x1; ++x)
            im.y[y * im.yStride + x] = value;
}

void FillChroma(const PlanarImage& im, int x0, int y0, int w, int h, uint8_t u, uint8_t v)
{
    const int cw = im.width / 2, ch = im.height / 2;
    const int cx0 = std::max(0, x0 / 2), cy0 = std::max(0, y0 / 2);
    const int cx1 = std::min(cw, (x0 + w) / 2), cy1 = std::min(ch, (y0 + h) / 2);
    for (int y = cy0; y < cy1; ++y)
        for (int x = cx0; x < cx1; ++x) {
            im.u[y * im.cStride + x] = u;
            im.v[y * im.cStride + x] = v;
        }
}

void DrawGlyph(const PlanarImage& im, const NumberLayout& l, uint8_t segs, int x)
{
    const int half = l.gh / 2, w = l.gw, h = l.gh, t = l.t, y = l.gy;
    const int rects[7][4] = {
        {x, y, w, t},                        // a
        {x + w - t, y, t, half},             // b
        {x + w - t, y + half, t, h - half},  // c
        {x, y + h - t, w, t},                // d
        {x, y + half, t, h - half},          // e
        {x, y, t, half},                     // f
        {x, y + half - t / 2, w, t},         // g
    };
    for (int s = 0; s < 7; ++s)
        if (segs & (0x40 >> s))
            FillChroma(im, rects[s][0], rects[s][1], rects[s][2], rects[s][3], kSegmentChroma, kSegmentChroma);
}

}  // namespace

// Segments a b c d e f g: top, upper right, lower right, bottom, lower left,
// upper left, middle.
const uint8_t kDigitSegments[10] = {0x7E, 0x30, 0x6D, 0x79, 0x33, 0x5B, 0x5F, 0x70, 0x7F, 0x7B};

NumberLayout LayoutNumber(int width, int height)
{
    NumberLayout l;
    // A third of the height, narrowed where the row of slots with its box
    // margins would not fit the width (1440x1080 is narrow for its height).
    l.gh = std::min(height / 3, width * 5 / 23);
    l.gw = l.gh / 2;
    l.gap = l.gw / 3;
    l.t = std::max(8, l.gh / 10);
    const int totalW = kNumberSlots * l.gw + (kNumberSlots - 1) * l.gap;
    l.gx = (width - totalW) / 2;
    l.gy = (height - l.gh) / 3;
    return l;
}

void SegmentCentre(const NumberLayout& l, int x, int y, int s, int& cx, int& cy)
{
    const int half = l.gh / 2, lower = half + (l.gh - half) / 2;
    const int xs[7] = {l.gw / 2, l.gw - l.t / 2, l.gw - l.t / 2, l.gw / 2, l.t / 2, l.t / 2, l.gw / 2};
    const int ys[7] = {l.t / 2, half / 2, lower, l.gh - l.t / 2, lower, half / 2, half};
    cx = x + xs[s];
    cy = y + ys[s];
}

void DrawTestPicture(const PlanarImage& im, int number, int motion, int tint)
{
    // Diagonal bands scrolling right and a square sweeping left to right,
    // so that consecutive pictures differ and prediction has work to do.
    for (int y = 0; y < im.height; ++y) {
        uint8_t* row = im.y + y * im.yStride;
        for (int x = 0; x < im.width; ++x)
            row[x] = uint8_t(48 + ((x + y / 2 - 6 * motion) & 255) / 2);
    }
    for (int y = 0; y < im.height / 2; ++y)
        for (int x = 0; x < im.width / 2; ++x) {
            im.u[y * im.cStride + x] = uint8_t(128 + (((x + 2 * motion) >> 2) & 31) - 16);
            im.v[y * im.cStride + x] = uint8_t(128 + ((tint * 37) & 63) - 32);
        }
    const int box = im.height / 6;
    const int span = im.width - box;
    const int pos = (motion * 16) % (2 * span);
    const int bx = pos < span ? pos : 2 * span - pos;
    FillLuma(im, bx, im.height - box - im.height / 20, box, box, 200);
    FillChroma(im, bx, im.height - box - im.height / 20, box, box, 90, 200);

    // The number, right-aligned in a fixed row of glyph slots on a box of
    // one flat luma: the glyphs differ from the box in colour only.
    const NumberLayout l = LayoutNumber(im.width, im.height);
    const int totalW = kNumberSlots * l.gw + (kNumberSlots - 1) * l.gap;
    FillLuma(im, l.gx - l.gap, l.gy - l.gap, totalW + 2 * l.gap, l.gh + 2 * l.gap, kBoxLuma);
    FillChroma(im, l.gx - l.gap, l.gy - l.gap, totalW + 2 * l.gap, l.gh + 2 * l.gap, kBoxChroma, kBoxChroma);
    std::string text = std::to_string(number);
    if (text.size() > size_t(kNumberSlots))
        text = text.substr(text.size() - kNumberSlots);
    int slot = kNumberSlots - int(text.size());
    for (char c : text) {
        const uint8_t segs = c == '-' ? kMinusSegments : kDigitSegments[c - '0'];
        DrawGlyph(im, l, segs, l.gx + slot * (l.gw + l.gap));
        ++slot;
    }
}

}  // namespace cardgen
