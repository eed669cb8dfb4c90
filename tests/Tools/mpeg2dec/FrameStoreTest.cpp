// The tool's frame store hands a dropped frame's picture to the next decode
// without clearing it: the pictures stay those of a store that keeps all.
#include <gtest/gtest.h>

#include <cstring>

#include "FrameStore.h"
#include "Peers.h"

namespace {

std::vector<uint8_t> Plane(const mpeg2dec::PictureBuffer& p, int c) {
  const int w = c ? (p.width + 1) / 2 : p.width, h = c ? (p.height + 1) / 2 : p.height;
  std::vector<uint8_t> out;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = p.planes.plane[c] + size_t(y) * size_t(p.planes.stride[c]);
    out.insert(out.end(), row, row + w);
  }
  return out;
}

TEST(FrameStore, DroppedPicturesServeLaterDecodesUnchanged) {
  sdtest::EncodeOptions o;
  o.width = 176;
  o.height = 96;
  o.frames = 18;
  o.gop = 6;
  o.interlaced = true;
  const std::vector<uint8_t> stream = sdtest::EncodeWithLibav(o);
  const std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
  ASSERT_EQ(frames.size(), 18u);
  StreamDecoder_Startup();
  {
    for (auto [hs, vs] : {std::pair{0, 0}, std::pair{1, 1}}) {
      mpeg2dec::FrameStore keeping(stream, frames, hs, vs), recycling(stream, frames, hs, vs);
      ASSERT_TRUE(keeping.Ok() && recycling.Ok());
      std::vector<int> lastUse(frames.size(), -1);
      for (size_t i = 0; i < frames.size(); ++i)
        for (int ref : {frames[i].past, frames[i].future})
          if (ref >= 0) lastUse[size_t(ref)] = int(i);
      for (int i = 0; i < int(frames.size()); ++i) {
        const mpeg2dec::PictureBuffer* want = keeping.Get(i);
        const mpeg2dec::PictureBuffer* got = recycling.Get(i);
        ASSERT_TRUE(want && got);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(Plane(*got, c), Plane(*want, c)) << "frame " << i << " plane " << c;
        // Every frame whose last use has come goes back to the store.
        for (int f = 0; f <= i; ++f)
          if (lastUse[size_t(f)] <= i) recycling.Drop(f);
      }
      EXPECT_EQ(recycling.Decodes(), keeping.Decodes()) << "nothing was decoded twice";
      EXPECT_GE(recycling.Reuses(), int(frames.size()) - 3);
      EXPECT_EQ(keeping.Reuses(), 0);
    }
  }
  StreamDecoder_Shutdown();
}

}  // namespace
