#include "PictureConvert.h"

#include <algorithm>
#include <cmath>

namespace QelvexCli {
namespace {

// Limited-range BT.709 (Kr 0.2126, Kb 0.0722) to full-range R'G'B'.
constexpr float kY = 255.0f / 219.0f;
constexpr float kCrR = 2.0f * (1.0f - 0.2126f) * 255.0f / 224.0f;
constexpr float kCbB = 2.0f * (1.0f - 0.0722f) * 255.0f / 224.0f;
constexpr float kCbG = -2.0f * (1.0f - 0.0722f) * 0.0722f / 0.7152f * 255.0f / 224.0f;
constexpr float kCrG = -2.0f * (1.0f - 0.2126f) * 0.2126f / 0.7152f * 255.0f / 224.0f;

inline uint8_t Clamp8(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

struct RowBlend {
  int32_t rowA, rowB;        // chroma rows
  int32_t weightA, weightB;  // eighths
};

// Which chroma rows (and how much of each) make the chroma of luma row y.
RowBlend VerticalBlend(int32_t y, int32_t chromaHeight, bool interlaced) {
  auto clampRow = [&](int32_t r) { return std::clamp(r, 0, chromaHeight - 1); };
  if (!interlaced) {
    // Chroma row m sits at luma position 2m + 0.5.
    const int32_t m = y >> 1;
    if ((y & 1) == 0) return {clampRow(m - 1), clampRow(m), 2, 6};
    return {clampRow(m), clampRow(m + 1), 6, 2};
  }
  // Field f holds frame rows of parity f; its chroma row k is frame chroma
  // row 2k + f and sits at field row 2k + 0.25 (top) or 2k + 0.75 (bottom).
  const int32_t field = y & 1;
  const int32_t line = y >> 1;
  const int32_t m = line >> 1;
  auto fieldRow = [&](int32_t k) {
    int32_t r = 2 * k + field;
    if (r < 0) r = field;
    while (r >= chromaHeight && r - 2 >= 0) r -= 2;
    return clampRow(r);
  };
  if (field == 0) {
    if ((line & 1) == 0) return {fieldRow(m - 1), fieldRow(m), 1, 7};
    return {fieldRow(m), fieldRow(m + 1), 5, 3};
  }
  if ((line & 1) == 0) return {fieldRow(m - 1), fieldRow(m), 3, 5};
  return {fieldRow(m), fieldRow(m + 1), 7, 1};
}

}  // namespace

std::vector<uint8_t> ToRgb709(const Host::Clip::Picture& picture, bool interlaced) {
  const int32_t w = picture.width, h = picture.height;
  const int32_t cw = picture.ChromaWidth(), ch = picture.ChromaHeight();
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  if (w <= 0 || h <= 0) return rgb;
  std::vector<float> cb(size_t(cw) + 1), cr(size_t(cw) + 1);
  for (int32_t y = 0; y < h; ++y) {
    const RowBlend blend = VerticalBlend(y, ch, interlaced && h >= 4);
    const uint8_t* cbA = picture.plane[1].data() + size_t(blend.rowA) * size_t(cw);
    const uint8_t* cbB = picture.plane[1].data() + size_t(blend.rowB) * size_t(cw);
    const uint8_t* crA = picture.plane[2].data() + size_t(blend.rowA) * size_t(cw);
    const uint8_t* crB = picture.plane[2].data() + size_t(blend.rowB) * size_t(cw);
    for (int32_t x = 0; x < cw; ++x) {
      cb[size_t(x)] = float(blend.weightA * cbA[x] + blend.weightB * cbB[x]) * 0.125f - 128.0f;
      cr[size_t(x)] = float(blend.weightA * crA[x] + blend.weightB * crB[x]) * 0.125f - 128.0f;
    }
    cb[size_t(cw)] = cb[size_t(cw) - 1];
    cr[size_t(cw)] = cr[size_t(cw) - 1];
    const uint8_t* luma = picture.plane[0].data() + size_t(y) * size_t(w);
    uint8_t* out = rgb.data() + size_t(y) * size_t(w) * 3;
    for (int32_t x = 0; x < w; ++x) {
      // Chroma sample n sits on luma column 2n.
      const size_t n = size_t(x >> 1);
      const float u = (x & 1) ? 0.5f * (cb[n] + cb[n + 1]) : cb[n];
      const float v = (x & 1) ? 0.5f * (cr[n] + cr[n + 1]) : cr[n];
      const float l = kY * (float(luma[x]) - 16.0f);
      out[3 * x + 0] = Clamp8(l + kCrR * v);
      out[3 * x + 1] = Clamp8(l + kCbG * u + kCrG * v);
      out[3 * x + 2] = Clamp8(l + kCbB * u);
    }
  }
  return rgb;
}

void HalveHeight(Host::Clip::Picture& picture) {
  auto halve = [](std::vector<uint8_t>& plane, int32_t width, int32_t height) {
    const int32_t half = height / 2;
    for (int32_t y = 0; y < half; ++y) {
      const uint8_t* a = plane.data() + size_t(2 * y) * size_t(width);
      const uint8_t* b = a + width;
      uint8_t* out = plane.data() + size_t(y) * size_t(width);
      for (int32_t x = 0; x < width; ++x) out[x] = uint8_t((a[x] + b[x] + 1) >> 1);
    }
    plane.resize(size_t(half) * size_t(width));
  };
  if (picture.height < 2) return;
  const int32_t cw = picture.ChromaWidth(), ch = picture.ChromaHeight();
  halve(picture.plane[0], picture.width, picture.height);
  picture.height /= 2;
  // The chroma plane keeps (height + 1) / 2 rows; pad one when the halved
  // count falls short.
  halve(picture.plane[1], cw, ch);
  halve(picture.plane[2], cw, ch);
  const size_t want = size_t(picture.ChromaWidth()) * size_t(picture.ChromaHeight());
  for (int p = 1; p < 3; ++p)
    if (picture.plane[p].size() < want) {
      const size_t have = picture.plane[p].size();
      picture.plane[p].resize(want);
      if (have >= size_t(cw))
        std::copy_n(picture.plane[p].begin() + ptrdiff_t(have - size_t(cw)), cw,
                    picture.plane[p].begin() + ptrdiff_t(have));
    }
}

}  // namespace QelvexCli
