// 4:2:2 streams decoded into the 4:2:0 layout: luma against libavcodec's
// decode as for 4:2:0 streams, chroma against libavcodec's 4:2:2 chroma with
// each pair of lines averaged (within one field for interlaced material).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ElementaryStream.h"
#include "FrameStore.h"
#include "Peers.h"
#include "StreamDecoder/StreamDecoder.h"

namespace {

struct Case422 {
  const char* name;
  bool interlaced;
  int bFrames;
  int hs, vs;
};

class Chroma422 : public ::testing::TestWithParam<Case422> {};
void PrintTo(const Case422& c, std::ostream* os) { *os << c.name; }

TEST_P(Chroma422, MatchesLibavDecodeTakenTo420) {
  const Case422& k = GetParam();
  sdtest::EncodeOptions o;
  o.width = 352;
  o.height = 288;
  o.frames = 15;
  o.gop = 15;
  o.bFrames = k.bFrames;
  o.interlaced = k.interlaced;
  o.chroma422 = true;
  o.qscale = 3;
  o.textureScale = 0.2;
  std::vector<uint8_t> stream = sdtest::EncodeWithLibav(o);
  ASSERT_FALSE(stream.empty());
  std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream);
  std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
  ASSERT_EQ(ref.size(), frames.size());
  ASSERT_TRUE(ref[0].chroma422);
  mpeg2dec::FrameStore store(stream, frames, k.hs, k.vs);
  ASSERT_TRUE(store.Ok());
  EXPECT_EQ(store.Info().chromaFormat, 2);
  const int w = o.width, h = o.height, cw = w / 2;
  double lumaSum = 0, lumaWorst = 100, chromaSum = 0, chromaWorst = 100;
  int lumaMax = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const mpeg2dec::PictureBuffer* p = store.Get(int(i));
    const sdtest::Yuv& full = ref[size_t(frames[i].displayIndex)];
    const bool fields = k.interlaced;
    std::vector<uint8_t> y = sdtest::BoxPlane(full.data.data(), w, h, k.hs, k.vs, fields && k.vs);
    const double ly =
        sdtest::PlanePsnr(p->planes.plane[0], p->planes.stride[0], y.data(), w >> k.hs, h >> k.vs, &lumaMax);
    lumaSum += ly;
    lumaWorst = std::min(lumaWorst, ly);
    for (int c = 1; c < 3; ++c) {
      const uint8_t* src = full.data.data() + full.LumaSize() + size_t(c - 1) * full.ChromaSize();
      std::vector<uint8_t> box = sdtest::BoxPlane(src, cw, h, k.hs, k.vs + 1, fields);
      const double pc =
          sdtest::PlanePsnr(p->planes.plane[c], p->planes.stride[c], box.data(), cw >> k.hs, h >> (k.vs + 1));
      chromaSum += pc / 2;
      chromaWorst = std::min(chromaWorst, pc);
    }
  }
  const double n = double(frames.size());
  std::printf("  %s: luma %.2f dB (worst %.2f, max diff %d), chroma %.2f dB (worst %.2f)\n", k.name, lumaSum / n,
              lumaWorst, lumaMax, chromaSum / n, chromaWorst);
  EXPECT_EQ(store.Failures(), 0);
  if (k.hs == 0 && k.vs == 0) {
    EXPECT_GE(lumaSum / n, 60.0);
    EXPECT_GE(lumaWorst, 55.0);
    EXPECT_LE(lumaMax, 4);
  } else {
    EXPECT_GE(lumaSum / n, 40.0);
    EXPECT_GE(lumaWorst, 36.0);
  }
  EXPECT_GE(chromaSum / n, 38.0);
}

const Case422 kCases[] = {
    {"progressive_two_b", false, 2, 0, 0},
    {"interlaced_two_b", true, 2, 0, 0},
    {"interlaced_no_b", true, 0, 0, 0},
    {"interlaced_half_size", true, 2, 1, 1},
    {"progressive_quarter_width_half_height", false, 2, 2, 1},
};

INSTANTIATE_TEST_SUITE_P(Streams, Chroma422, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
