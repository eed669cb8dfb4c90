// Pictures whose rows are laid out otherwise than the host lays them out
// decode to the same samples: strides that are no multiple of a cache line
// (1952 bytes for 1920 samples, as a padded buffer gets), odd strides that
// differ per plane, rows that start off any alignment, and planes stored
// bottom-up with negative strides. The bytes between rows stay untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ElementaryStream.h"
#include "HostLayoutPictures.h"
#include "Peers.h"
#include "StreamDecoder/StreamDecoder.h"

namespace {

constexpr uint8_t kGuard = 0xA5;

struct Layout {
  const char* name;
  int pad[3];     // bytes past each plane's row
  int misalign;   // bytes the planes start past the block's aligned start
  bool bottomUp;  // last row first, negative strides
};

const Layout kLayouts[] = {
    {"padded_to_1952", {32, 32, 32}, 0, false}, {"odd_strides_per_plane", {7, 3, 13}, 0, false},
    {"unaligned_rows", {5, 9, 1}, 3, false},    {"bottom_up", {0, 0, 0}, 0, true},
    {"bottom_up_odd", {11, 5, 3}, 1, true},
};

// One picture of a layout: a block per plane, filled with the guard.
struct OddPicture {
  std::vector<uint8_t> bytes[3];
  int width[3] = {}, height[3] = {}, stride[3] = {};
  StreamDecoder_Planes planes{};

  OddPicture(const Layout& l, int w, int h) {
    for (int c = 0; c < 3; ++c) {
      width[c] = c ? w / 2 : w;
      height[c] = c ? h / 2 : h;
      stride[c] = width[c] + l.pad[c];
      bytes[c].assign(size_t(stride[c]) * height[c] + size_t(l.misalign), kGuard);
      uint8_t* first = bytes[c].data() + l.misalign;
      planes.plane[c] = l.bottomUp ? first + size_t(height[c] - 1) * stride[c] : first;
      planes.stride[c] = l.bottomUp ? -stride[c] : stride[c];
    }
  }
  const uint8_t* Row(int c, int y) const { return planes.plane[c] + std::ptrdiff_t(y) * planes.stride[c]; }
  // True while every byte outside the rows still holds the guard.
  bool GuardsIntact(const Layout& l) const {
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < l.misalign; ++i)
        if (bytes[c][size_t(i)] != kGuard) return false;
      for (int y = 0; y < height[c]; ++y) {
        const uint8_t* pad = bytes[c].data() + l.misalign + size_t(y) * stride[c] + width[c];
        for (int i = 0; i < l.pad[c]; ++i)
          if (pad[i] != kGuard) return false;
      }
    }
    return true;
  }
};

// Decodes every frame in coded order into pictures made by make(), each with
// its references; results in *failures.
template <typename Picture, typename Make>
std::vector<Picture*> DecodeAll(const std::vector<uint8_t>& stream, const std::vector<mpeg2dec::CodedFrame>& frames,
                                int hs, int vs, Make make, int* failures) {
  StreamDecoder_Handle handle = nullptr;
  uint8_t* buffer = nullptr;
  StreamDecoder_OpenBufferInstance(nullptr, 0x100000, &handle, &buffer);
  std::vector<Picture*> out(frames.size(), nullptr);
  *failures = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const mpeg2dec::CodedFrame& f = frames[i];
    out[i] = make();
    std::memcpy(buffer, stream.data() + f.offset, f.size);
    const int32_t r =
        StreamDecoder_GetFrameFromBuffer(handle, uint32_t(f.size), f.type, &out[i]->planes,
                                         f.past >= 0 ? &out[size_t(f.past)]->planes : nullptr,
                                         f.future >= 0 ? &out[size_t(f.future)]->planes : nullptr, hs, vs);
    if (r != 0) ++*failures;
  }
  StreamDecoder_CloseFile(handle);
  return out;
}

TEST(StreamDecoderStrides, UnusualLayoutsGiveTheHostLayoutsSamples) {
  StreamDecoder_Startup();
  struct Shift {
    int h, v;
  };
  for (bool chroma422 : {false, true}) {
    sdtest::EncodeOptions o;
    o.width = 1920;
    o.height = 64;
    o.frames = 7;
    o.gop = 6;
    o.interlaced = true;
    o.chroma422 = chroma422;
    const std::vector<uint8_t> stream = sdtest::EncodeWithLibav(o);
    const std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
    ASSERT_EQ(frames.size(), 7u);
    StreamDecoder_SequenceInfo info{};
    ASSERT_EQ(StreamDecoder_ParseSequence(stream.data(), stream.size(), &info), 0);
    for (Shift s : {Shift{0, 0}, Shift{1, 1}, Shift{2, 1}}) {
      const int w = info.codedWidth >> s.h, h = info.codedHeight >> s.v;
      sdtest::HostPicturePool pool(w, h);
      ASSERT_TRUE(pool.Ok());
      int failures = -1;
      const std::vector<sdtest::HostPicture*> host = DecodeAll<sdtest::HostPicture>(
          stream, frames, s.h, s.v, [&] { return pool.Take(); }, &failures);
      ASSERT_EQ(failures, 0);
      for (const Layout& l : kLayouts) {
        SCOPED_TRACE(::testing::Message()
                     << l.name << (chroma422 ? " 4:2:2" : " 4:2:0") << " shifts " << s.h << "," << s.v);
        std::vector<std::unique_ptr<OddPicture>> kept;
        const std::vector<OddPicture*> odd = DecodeAll<OddPicture>(
            stream, frames, s.h, s.v,
            [&] {
              kept.push_back(std::make_unique<OddPicture>(l, w, h));
              return kept.back().get();
            },
            &failures);
        EXPECT_EQ(failures, 0);
        if (!s.h && !s.v && !std::strcmp(l.name, "padded_to_1952")) {
          EXPECT_EQ(odd[0]->stride[0], 1952);
        }
        for (size_t i = 0; i < frames.size(); ++i) {
          bool same = true;
          for (int c = 0; c < 3 && same; ++c)
            for (int y = 0; y < odd[i]->height[c] && same; ++y)
              same = !std::memcmp(odd[i]->Row(c, y), host[i]->planes.plane[c] + size_t(y) * host[i]->planes.stride[c],
                                  size_t(odd[i]->width[c]));
          EXPECT_TRUE(same) << "frame " << i;
          EXPECT_TRUE(odd[i]->GuardsIntact(l)) << "frame " << i;
        }
      }
    }
  }
  StreamDecoder_Shutdown();
}

}  // namespace
