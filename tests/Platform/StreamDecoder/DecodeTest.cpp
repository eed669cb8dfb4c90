// Our decode against libavcodec's on streams from two encoders nobody here
// wrote, over the coding tools those encoders use.
#include <gtest/gtest.h>

#include <cstdio>

#include "ElementaryStream.h"
#include "FrameStore.h"
#include "Peers.h"
#include "StreamDecoder/StreamDecoder.h"

namespace {

using sdtest::Compare;
using sdtest::Comparison;
using sdtest::EncodeOptions;

class StreamDecoderEnv : public ::testing::Environment {
 public:
  void SetUp() override { StreamDecoder_Startup(); }
  void TearDown() override { StreamDecoder_Shutdown(); }
};
const auto* kEnv = ::testing::AddGlobalTestEnvironment(new StreamDecoderEnv);

void ExpectMatchesLibav(const std::vector<uint8_t>& stream, size_t expectFrames, bool floatIdct = true) {
  ASSERT_FALSE(stream.empty());
  std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream, floatIdct);
  int failures = -1;
  std::vector<sdtest::Yuv> ours = sdtest::DecodeWithOurs(stream, false, 1, &failures);
  EXPECT_EQ(failures, 0);
  ASSERT_EQ(ours.size(), ref.size());
  EXPECT_EQ(ours.size(), expectFrames);
  Comparison c = Compare(ours, ref);
  EXPECT_GE(c.averagePsnr, 60.0);
  EXPECT_GE(c.worstPsnr, 55.0);
  EXPECT_LE(c.maxDiff, 4);
  if (::testing::Test::HasFailure()) {
    for (size_t i = 0; i < ours.size(); ++i) {
      Comparison one = Compare({ours[i]}, {ref[i]});
      std::printf("  frame %zu: %.2f dB, max %d\n", i, one.averagePsnr, one.maxDiff);
    }
  }
}

struct LibavCase {
  const char* name;
  EncodeOptions options;
};

EncodeOptions Opt(void (*f)(EncodeOptions&)) {
  EncodeOptions o;
  f(o);
  return o;
}

// Laid out by hand: one case a row.
// clang-format off
const LibavCase kLibavCases[] = {
    {"progressive_two_b", Opt([](EncodeOptions&) {})},
    {"progressive_no_b", Opt([](EncodeOptions& o) { o.bFrames = 0; })},
    {"integer_idct_peer", Opt([](EncodeOptions& o) { o.floatIdct = false; o.interlaced = true; o.height = 160; })},
    {"interlaced_tff", Opt([](EncodeOptions& o) { o.interlaced = true; o.height = 160; })},
    {"interlaced_bff_no_b", Opt([](EncodeOptions& o) { o.interlaced = true; o.topFieldFirst = false; o.bFrames = 0; o.height = 160; })},
    {"alternate_scan_intra_vlc", Opt([](EncodeOptions& o) { o.interlaced = true; o.alternateScan = true; o.intraVlc = true; o.height = 160; })},
    {"non_linear_quant", Opt([](EncodeOptions& o) { o.nonLinearQuant = true; o.qscale = 6; })},
    {"dc_precision_9", Opt([](EncodeOptions& o) { o.dcPrecision = 1; o.qscale = 2; })},
    {"dc_precision_10", Opt([](EncodeOptions& o) { o.dcPrecision = 2; o.qscale = 2; o.interlaced = true; o.height = 160; })},
    {"dc_precision_11", Opt([](EncodeOptions& o) { o.dcPrecision = 3; o.qscale = 1; o.intraVlc = true; })},
    {"closed_gop", Opt([](EncodeOptions& o) { o.closedGop = true; o.gop = 6; })},
    {"coarse_quantiser", Opt([](EncodeOptions& o) { o.qscale = 31; o.interlaced = true; o.height = 160; })},
    {"odd_size", Opt([](EncodeOptions& o) { o.width = 200; o.height = 120; })},
};
// clang-format on

class LibavStreams : public ::testing::TestWithParam<LibavCase> {};
void PrintTo(const LibavCase& c, std::ostream* os) { *os << c.name; }

TEST_P(LibavStreams, MatchLibavDecode) {
  const EncodeOptions& o = GetParam().options;
  ExpectMatchesLibav(sdtest::EncodeWithLibav(o), size_t(o.frames), o.floatIdct);
}

INSTANTIATE_TEST_SUITE_P(Options, LibavStreams, ::testing::ValuesIn(kLibavCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Mpeg2encCase {
  const char* name;
  bool interlaced;
  std::vector<std::string> args;
};

class Mpeg2encStreams : public ::testing::TestWithParam<Mpeg2encCase> {};
void PrintTo(const Mpeg2encCase& c, std::ostream* os) { *os << c.name; }

TEST_P(Mpeg2encStreams, MatchLibavDecode) {
  const Mpeg2encCase& c = GetParam();
  std::vector<uint8_t> stream = sdtest::EncodeWithMpeg2enc(176, 160, 18, c.interlaced, c.args);
  ExpectMatchesLibav(stream, 18);
}

INSTANTIATE_TEST_SUITE_P(Modes, Mpeg2encStreams,
                         ::testing::Values(Mpeg2encCase{"progressive", false, {"-g 9", "-G 9"}},
                                           Mpeg2encCase{"interlaced", true, {"-g 9", "-G 9"}},
                                           Mpeg2encCase{
                                               "dual_prime", true, {"--dualprime-mpeg2", "-R 0", "-g 9", "-G 9"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Decoding in any order, each frame with its references, gives the same bytes.
TEST(StreamDecoderOrder, ShuffledOrderGivesIdenticalPictures) {
  EncodeOptions o;
  o.interlaced = true;
  o.height = 160;
  o.frames = 30;
  std::vector<uint8_t> stream = sdtest::EncodeWithLibav(o);
  std::vector<sdtest::Yuv> coded = sdtest::DecodeWithOurs(stream);
  ASSERT_EQ(coded.size(), 30u);
  for (unsigned seed : {1u, 7u, 1234u}) {
    std::vector<sdtest::Yuv> shuffled = sdtest::DecodeWithOurs(stream, true, seed);
    ASSERT_EQ(shuffled.size(), coded.size());
    for (size_t i = 0; i < coded.size(); ++i) EXPECT_EQ(shuffled[i].data, coded[i].data) << "frame " << i;
  }
}

// The portable kernels, the fastest ones and the slice pool decode to the
// same bytes, at full and reduced sizes, 4:2:0 and 4:2:2.
TEST(StreamDecoderKernelChoice, KernelsAndSlicePoolGiveTheSamePictures) {
  struct Case {
    bool chroma422;
    int hs, vs;
  };
  // (The portable kernels also keep the coefficients for the inverse DCT
  // where the others sum them as they are read: 16 sums at 1,1 and 2,0, 8
  // at 2,1.)
  for (const Case& k : {Case{false, 0, 0}, Case{false, 1, 1}, Case{false, 2, 0}, Case{false, 2, 1}, Case{false, 0, 1},
                        Case{true, 0, 0}, Case{true, 1, 1}, Case{true, 2, 1}}) {
    EncodeOptions o;
    o.interlaced = true;
    o.height = 160;
    o.frames = 8;
    o.chroma422 = k.chroma422;
    std::vector<uint8_t> stream = sdtest::EncodeWithLibav(o);
    std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
    // Fastest kernels; portable ones; fastest on a slice pool of 3 threads.
    std::vector<uint8_t> out[3];
    for (int run = 0; run < 3; ++run) {
      const int portable = run == 1;
      mpeg2dec::FrameStore store(stream, frames, k.hs, k.vs);
      ASSERT_TRUE(store.Ok());
      store.SetOption(StreamDecoder_OptionKernels, portable);
      if (run == 2) store.SetOption(StreamDecoder_OptionSliceThreads, 3);
      for (size_t i = 0; i < frames.size(); ++i) {
        const mpeg2dec::PictureBuffer* p = store.Get(int(i));
        for (int c = 0; c < 3; ++c) out[run].insert(out[run].end(), p->data[c].begin(), p->data[c].end());
      }
      EXPECT_EQ(store.Failures(), 0);
    }
    EXPECT_TRUE(out[0] == out[1]) << (k.chroma422 ? "4:2:2" : "4:2:0") << " shifts " << k.hs << "," << k.vs;
    EXPECT_TRUE(out[0] == out[2]) << "slice pool, " << (k.chroma422 ? "4:2:2" : "4:2:0") << " shifts " << k.hs << ","
                                  << k.vs;
  }
}

// The camera format: 1920x1080 interlaced (coded as 1088 lines) at a camera's rate.
TEST(StreamDecoderFullSize, Interlaced1080MatchesLibav) {
  EncodeOptions o;
  o.width = 1920;
  o.height = 1080;
  o.frames = 6;
  o.gop = 6;
  o.interlaced = true;
  o.qscale = 0;
  o.bitRate = 35000000;
  std::vector<uint8_t> stream = sdtest::EncodeWithLibav(o);
  StreamDecoder_SequenceInfo info{};
  ASSERT_EQ(StreamDecoder_ParseSequence(stream.data(), stream.size(), &info), 0);
  EXPECT_EQ(info.codedHeight, 1088);
  EXPECT_EQ(info.displayHeight, 1080);
  ExpectMatchesLibav(stream, 6);
}

}  // namespace
