// Reduced-resolution decoding against libavcodec's full-size decode taken
// down with a box filter (within each field for interlaced material at half
// height), through the longest GOP the stream has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ElementaryStream.h"
#include "FrameStore.h"
#include "Peers.h"
#include "StreamDecoder/StreamDecoder.h"

namespace {

// Luma of a full-size picture box-filtered by 2^hs x 2^vs.
std::vector<uint8_t> BoxLuma(const sdtest::Yuv& p, int hs, int vs, bool fields, int outW, int outH) {
  std::vector<uint8_t> out(size_t(outW) * outH);
  const int bw = 1 << hs, bh = 1 << vs;
  for (int y = 0; y < outH; ++y)
    for (int x = 0; x < outW; ++x) {
      int sum = 0, n = 0;
      for (int j = 0; j < bh; ++j) {
        // Fields apart: reduced line y of parity y & 1 averages lines of that field.
        int sy = fields && vs ? 4 * (y >> 1) + (y & 1) + 2 * j : y * bh + j;
        for (int i = 0; i < bw; ++i) {
          int sx = x * bw + i;
          if (sx < p.width && sy < p.height) {
            sum += p.data[size_t(sy) * p.width + sx];
            ++n;
          }
        }
      }
      out[size_t(y) * outW + x] = uint8_t(n ? (sum + n / 2) / n : 0);
    }
  return out;
}

struct ShiftCase {
  int hs, vs;
  bool interlaced;
  double textureScale = 0.2;  // fine texture that half and quarter sizes still hold
  bool hd = false;            // 1920x1080 instead of 352x288
};

struct Psnr {
  double average = 0, worst = 1000;
};

// Luma PSNR of each picture (display order) against the box-filtered one.
template <typename LumaRow>
Psnr LumaPsnr(const std::vector<sdtest::Yuv>& full, const ShiftCase& sc, LumaRow row) {
  Psnr r;
  const int outW = full[0].width >> sc.hs, outH = full[0].height >> sc.vs;
  for (size_t i = 0; i < full.size(); ++i) {
    std::vector<uint8_t> box = BoxLuma(full[i], sc.hs, sc.vs, sc.interlaced, outW, outH);
    double se = 0;
    for (int y = 0; y < outH; ++y) {
      const uint8_t* ours = row(i, y);
      for (int x = 0; x < outW; ++x) {
        int d = int(ours[x]) - box[size_t(y) * outW + x];
        se += d * d;
      }
    }
    double mse = se / (double(outW) * outH);
    double psnr = mse ? 10 * std::log10(255.0 * 255.0 / mse) : 100;
    if (getenv("SDV")) std::printf("    picture %zu: %.2f\n", i, psnr);
    r.average += psnr / double(full.size());
    r.worst = std::min(r.worst, psnr);
  }
  return r;
}

class ReducedDecode : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ReducedDecode, LumaMatchesBoxFilteredFullDecode) {
  const ShiftCase& sc = GetParam();
  sdtest::EncodeOptions o;
  o.width = sc.hd ? 1920 : 352;
  o.height = sc.hd ? 1080 : 288;
  o.frames = 15;
  o.gop = 15;
  o.interlaced = sc.interlaced;
  o.qscale = 3;
  o.textureScale = sc.textureScale;
  std::vector<uint8_t> stream = sdtest::EncodeWithLibav(o);
  std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream);
  std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
  mpeg2dec::FrameStore store(stream, frames, sc.hs, sc.vs);
  ASSERT_TRUE(store.Ok());
  ASSERT_EQ(ref.size(), frames.size());
  std::vector<int> coded(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) coded[size_t(frames[i].displayIndex)] = int(i);
  const Psnr ours = LumaPsnr(ref, sc, [&](size_t i, int y) {
    const mpeg2dec::PictureBuffer* p = store.Get(coded[i]);
    return p->planes.plane[0] + size_t(y) * p->planes.stride[0];
  });
  EXPECT_EQ(store.Failures(), 0);
  std::printf("  shift %d,%d %s%s: average %.2f dB, worst %.2f dB\n", sc.hs, sc.vs,
              sc.interlaced ? "interlaced" : "progressive", sc.hd ? " 1080" : "", ours.average, ours.worst);
  if (sc.textureScale < 1) {
    EXPECT_GE(ours.average, 40.0);
    EXPECT_GE(ours.worst, 36.0);
  } else {
    // libavcodec's own half-size decode of the same stream, as a yardstick.
    std::vector<sdtest::Yuv> low = sdtest::DecodeWithLibav(stream, true, 1);
    ASSERT_EQ(low.size(), ref.size());
    const Psnr theirs =
        LumaPsnr(ref, sc, [&](size_t i, int y) { return low[i].data.data() + size_t(y) * low[i].width; });
    std::printf("  libavcodec's half-size decode: average %.2f dB, worst %.2f dB\n", theirs.average, theirs.worst);
    EXPECT_GE(ours.average, theirs.average);
  }
}

std::vector<ShiftCase> AllShifts() {
  std::vector<ShiftCase> cases;
  for (bool interlaced : {true, false})
    for (int vs = 0; vs <= 1; ++vs)
      for (int hs = 0; hs <= 2; ++hs)
        if (hs || vs) cases.push_back(ShiftCase{hs, vs, interlaced});
  // Texture finer than the half-size picture can hold: nothing meets the
  // marks there, but we must do no worse than libavcodec's half-size decode.
  for (bool interlaced : {true, false}) cases.push_back(ShiftCase{1, 1, interlaced, 1.0});
  // The size the plug-in meets most: 1080 interlaced at half and quarter size.
  cases.push_back(ShiftCase{1, 1, true, 0.2, true});
  cases.push_back(ShiftCase{2, 1, true, 0.2, true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Shifts, ReducedDecode, ::testing::ValuesIn(AllShifts()), [](const auto& info) {
  return std::string(info.param.interlaced ? "interlaced" : "progressive") + "_h" + std::to_string(info.param.hs) +
         "_v" + std::to_string(info.param.vs) + (info.param.textureScale < 1 ? "" : "_finest_texture") +
         (info.param.hd ? "_1080" : "");
});

}  // namespace
