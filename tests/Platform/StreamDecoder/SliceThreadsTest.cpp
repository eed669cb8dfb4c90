// Slices decoded on the pool give the pictures and results of a decode in
// order: on clean streams, and on damaged ones whose slices repeat, overlap
// or break off; 4:2:0 and 4:2:2, at full and reduced size.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "ElementaryStream.h"
#include "Peers.h"
#include "Planes.h"
#include "StreamDecoder/StreamDecoder.h"

namespace {

using sdtest::GuardedPicture;

struct Decoded {
  std::vector<std::unique_ptr<GuardedPicture>> pictures;
  std::vector<int32_t> results;
};

// Every frame in coded order, each with its references, frame i's bytes
// replaced by altered[i] where given.
Decoded DecodeAll(const std::vector<uint8_t>& stream, const std::vector<mpeg2dec::CodedFrame>& frames,
                  const std::vector<std::vector<uint8_t>>& altered, int sliceThreads, int hShift, int vShift) {
  Decoded d;
  StreamDecoder_Handle h = nullptr;
  uint8_t* buffer = nullptr;
  EXPECT_EQ(StreamDecoder_OpenBufferInstance(nullptr, 0x180000, &h, &buffer), 0);
  EXPECT_EQ(StreamDecoder_SetOption(h, StreamDecoder_OptionSliceThreads, sliceThreads), 0);
  StreamDecoder_SequenceInfo info{};
  StreamDecoder_ParseSequence(stream.data(), stream.size(), &info);
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& f = frames[i];
    const std::vector<uint8_t>& bytes =
        altered[i].empty()
            ? std::vector<uint8_t>(stream.begin() + long(f.offset), stream.begin() + long(f.offset + f.size))
            : altered[i];
    std::memcpy(buffer, bytes.data(), bytes.size());
    d.pictures.push_back(std::make_unique<GuardedPicture>(info.codedWidth >> hShift, info.codedHeight >> vShift));
    const GuardedPicture* past = f.past >= 0 ? d.pictures[size_t(f.past)].get() : nullptr;
    const GuardedPicture* future = f.future >= 0 ? d.pictures[size_t(f.future)].get() : nullptr;
    d.results.push_back(StreamDecoder_GetFrameFromBuffer(h, uint32_t(bytes.size()), f.type,
                                                         &d.pictures.back()->planes, past ? &past->planes : nullptr,
                                                         future ? &future->planes : nullptr, hShift, vShift));
  }
  StreamDecoder_CloseFile(h);
  return d;
}

// Offsets of the slice start codes in bytes.
std::vector<size_t> SliceStarts(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> out;
  for (size_t i = 0; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] >= 1 && bytes[i + 3] <= 0xAF)
      out.push_back(i);
  return out;
}

struct Layout {
  const char* name;
  bool chroma422;
  int hShift, vShift;
};

class StreamDecoderSliceThreads : public ::testing::TestWithParam<Layout> {};
void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

TEST_P(StreamDecoderSliceThreads, SameAsInOrderOnCleanAndDamagedStreams) {
  const Layout layout = GetParam();
  sdtest::EncodeOptions o;
  o.width = 352;
  o.height = 288;
  o.frames = 9;
  o.gop = 9;
  o.interlaced = true;
  o.chroma422 = layout.chroma422;
  const std::vector<uint8_t> stream = sdtest::EncodeWithLibav(o);
  ASSERT_FALSE(stream.empty());
  const auto frames = mpeg2dec::SplitFrames(stream);
  ASSERT_GE(frames.size(), 6u);

  std::mt19937 rng(11);
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> altered;
  };
  std::vector<Case> cases;
  cases.push_back({"clean", std::vector<std::vector<uint8_t>>(frames.size())});
  {
    // A row's slice again after a later row's (the repeat wins in order),
    // random bytes inside slices, and a frame cut off in mid-slice.
    Case c{"damaged", std::vector<std::vector<uint8_t>>(frames.size())};
    for (size_t i = 0; i < frames.size(); ++i) {
      std::vector<uint8_t> b(stream.begin() + long(frames[i].offset),
                             stream.begin() + long(frames[i].offset + frames[i].size));
      const auto starts = SliceStarts(b);
      if (starts.size() < 6) continue;
      if (i % 3 == 0) {
        const std::vector<uint8_t> repeat(b.begin() + long(starts[1]), b.begin() + long(starts[2]));
        b.insert(b.begin() + long(starts[4]), repeat.begin(), repeat.end());
      } else if (i % 3 == 1) {
        for (int k = 0; k < 6; ++k) b[starts[2] + 6 + rng() % (b.size() - starts[2] - 6)] = uint8_t(rng());
      } else {
        b.resize((starts[3] + starts[4]) / 2);
      }
      c.altered[i] = std::move(b);
    }
    cases.push_back(std::move(c));
  }

  for (const Case& c : cases) {
    const Decoded serial = DecodeAll(stream, frames, c.altered, 0, layout.hShift, layout.vShift);
    for (int threads : {2, 4}) {
      const Decoded pooled = DecodeAll(stream, frames, c.altered, threads, layout.hShift, layout.vShift);
      for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(pooled.results[i], serial.results[i]) << c.name << ", " << threads << " threads, frame " << i;
        for (int p = 0; p < 3; ++p)
          ASSERT_EQ(pooled.pictures[i]->data[p], serial.pictures[i]->data[p])
              << c.name << ", " << threads << " threads, frame " << i << " plane " << p;
      }
    }
    int failed = 0;
    for (int32_t r : serial.results) failed += r != 0;
    if (std::string(c.name) == "clean")
      EXPECT_EQ(failed, 0);
    else
      EXPECT_GT(failed, 0) << "the damage shows";
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, StreamDecoderSliceThreads,
                         ::testing::Values(Layout{"full_420", false, 0, 0}, Layout{"half_420", false, 1, 1},
                                           Layout{"full_422", true, 0, 0}, Layout{"quarter_422", true, 2, 1}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
