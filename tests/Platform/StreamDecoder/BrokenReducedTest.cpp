// Broken input at reduced sizes and in 4:2:2 streams: corrupt and cut
// pictures never write outside the reduced target, fail, and leave the lost
// rows concealed from the past picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "ElementaryStream.h"
#include "Peers.h"
#include "Planes.h"
#include "StreamDecoder/StreamDecoder.h"

namespace {

using sdtest::GuardedPicture;

struct BrokenCase {
  const char* name;
  bool chroma422;
  int hs, vs;
};

class BrokenReduced : public ::testing::TestWithParam<BrokenCase> {};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

TEST_P(BrokenReduced, DamageStaysInsideAndIsConcealed) {
  const BrokenCase& k = GetParam();
  sdtest::EncodeOptions o;
  o.width = 176;
  o.height = 160;
  o.frames = 6;
  o.gop = 6;
  o.interlaced = true;
  o.chroma422 = k.chroma422;
  const std::vector<uint8_t> stream = sdtest::EncodeWithLibav(o);
  const std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
  ASSERT_GE(frames.size(), 4u);
  StreamDecoder_SequenceInfo info{};
  ASSERT_EQ(StreamDecoder_ParseSequence(stream.data(), stream.size(), &info), 0);
  const int w = info.codedWidth >> k.hs, h = info.codedHeight >> k.vs;

  StreamDecoder_Handle handle = nullptr;
  uint8_t* buffer = nullptr;
  ASSERT_EQ(StreamDecoder_OpenBufferInstance(nullptr, 0x180000, &handle, &buffer), 0);
  auto decode = [&](const uint8_t* data, size_t n, int type, const GuardedPicture& target, const GuardedPicture* past,
                    const GuardedPicture* future) {
    std::memcpy(buffer, data, n);
    return StreamDecoder_GetFrameFromBuffer(handle, uint32_t(n), type, &target.planes, past ? &past->planes : nullptr,
                                            future ? &future->planes : nullptr, k.hs, k.vs);
  };
  std::vector<std::unique_ptr<GuardedPicture>> clean;
  auto ref = [&](int i) { return i >= 0 ? clean[size_t(i)].get() : nullptr; };
  for (const auto& f : frames) {
    clean.push_back(std::make_unique<GuardedPicture>(w, h));
    ASSERT_EQ(decode(stream.data() + f.offset, f.size, f.type, *clean.back(), ref(f.past), ref(f.future)), 0);
    ASSERT_TRUE(clean.back()->GuardsIntact());
  }

  std::mt19937 rng(3);
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& f = frames[i];
    std::vector<uint8_t> bytes(stream.begin() + long(f.offset), stream.begin() + long(f.offset + f.size));
    for (int round = 0; round < 10; ++round) {
      std::vector<uint8_t> bad = bytes;
      for (int n = 1 + int(rng() % 6); n > 0; --n) bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
      GuardedPicture target(w, h);
      decode(bad.data(), bad.size(), f.type, target, ref(f.past), ref(f.future));
      ASSERT_TRUE(target.GuardsIntact()) << "frame " << i << " round " << round;
    }
    // Cut in half: the last macroblock row (its reduced lines) is the past
    // picture's, or grey.
    GuardedPicture target(w, h);
    EXPECT_NE(decode(bytes.data(), bytes.size() / 2, f.type, target, ref(f.past), ref(f.future)), 0);
    ASSERT_TRUE(target.GuardsIntact());
    const GuardedPicture* past = ref(f.past);
    for (int c = 0; c < 3; ++c) {
      const int pw = c ? w / 2 : w, ph = c ? h / 2 : h, rows = (c ? 8 : 16) >> k.vs;
      for (int y = ph - rows; y < ph; ++y) {
        if (past)
          ASSERT_EQ(0, std::memcmp(target.Row(c, y), past->Row(c, y), size_t(pw))) << "frame " << i << " plane " << c;
        else
          ASSERT_TRUE(std::all_of(target.Row(c, y), target.Row(c, y) + pw, [](uint8_t v) { return v == 128; }));
      }
    }
  }
  StreamDecoder_CloseFile(handle);
}

const BrokenCase kCases[] = {
    {"half_width", false, 1, 0},
    {"half_height", false, 0, 1},
    {"quarter_width_half_height", false, 2, 1},
    {"chroma422_full_size", true, 0, 0},
    {"chroma422_half_size", true, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Sizes, BrokenReduced, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
