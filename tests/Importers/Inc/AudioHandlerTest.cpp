// The audio handler with a reader of its own: configuration, refills,
// delivery from the held window, and the reader's results.
#include <gtest/gtest.h>

#include "AudioHandler.h"
#include "AudioKernels/SampleRules.h"
#include "KernelTestSupport.h"
#include "tessel/CodeProfiler.h"

namespace {

using Importer::AudioHandler;
using namespace Importer::AudioKernels;

// A clip's stored audio in memory, read the way a sample reader reads it.
struct FakeClip {
  uint32_t channels = 2;
  uint32_t width = 2;
  int64_t dataFrames = 0;  // frames the data really holds
  std::vector<uint8_t> bytes;
  int64_t failAt = -1;  // a read that starts here fails with `failWith`
  int32_t failWith = 7;
  uint32_t overReport = 0;  // frames claimed beyond those read
  std::vector<std::pair<int64_t, uint32_t>> reads;

  FakeClip(uint32_t ch, uint32_t w, int64_t frames, uint32_t seed) : channels(ch), width(w), dataFrames(frames) {
    bytes = audiotest::RandomBytes(size_t(frames) * ch * w, seed);
  }

  // Like the clip's sample reader: the request is cut at the handler's total
  // frames, and 38 means the data ended before that.
  static int32_t Read(void* context, AudioHandler* handler, int64_t position, uint32_t wanted, uint8_t* dst,
                      uint32_t* framesRead) {
    auto* clip = static_cast<FakeClip*>(context);
    clip->reads.emplace_back(position, wanted);
    if (position == clip->failAt) return clip->failWith;
    if (position >= 0 && position < handler->TotalFrames() && position + wanted > handler->TotalFrames())
      wanted = uint32_t(handler->TotalFrames() - position);
    int64_t have = position < 0 || position >= clip->dataFrames ? 0 : clip->dataFrames - position;
    const uint32_t n = uint32_t(std::min<int64_t>(have, wanted));
    const size_t frameBytes = size_t(clip->channels) * clip->width;
    if (n) std::memcpy(dst, clip->bytes.data() + size_t(position) * frameBytes, n * frameBytes);
    *framesRead = n + clip->overReport;
    return n == wanted ? 0 : Importer::kAudioDataEnded;
  }

  // The normalised value of channel c at frame f by the per-sample rule.
  float Expected(uint32_t format, int64_t f, uint32_t c) const {
    float v = 0;
    ConvertSamplesScalar(format, &v, bytes.data() + (size_t(f) * channels + c) * width, 1);
    return v;
  }
};

void Configure(AudioHandler& h, FakeClip& clip, uint32_t outputs, uint32_t sampleType = 3,
               uint32_t rawBytes = 32768) {
  h.SetChannelCounts(clip.channels, outputs);
  h.SetBytesPerSample(clip.width);
  h.SetRawBufferSize(rawBytes);
  h.SetSampleType(sampleType);
  h.SetTotalFrames(clip.dataFrames);
  h.SetReadFunction(FakeClip::Read);
}

// Delivers [position, position + frames) the way the audio request does:
// serve from the window, refill exactly where delivery stopped.
int32_t Deliver(AudioHandler& h, FakeClip& clip, int64_t position, uint32_t frames, std::vector<float*>& out) {
  uint32_t remaining = frames, written = 0;
  while (remaining) {
    h.TransferFromAudioBuffer(out.data(), position, remaining, written);
    if (!remaining) break;
    const int32_t r = h.TransferToAudioBuffer(position, &clip);
    if (r) return r;
  }
  return 0;
}

struct Arrays {
  std::vector<std::vector<float>> data;
  std::vector<float*> ptrs;
  Arrays(uint32_t channels, uint32_t frames) : data(channels, std::vector<float>(frames, -9.0f)) {
    for (auto& d : data) ptrs.push_back(d.data());
  }
};

void ExpectFrames(const Arrays& a, const FakeClip& clip, uint32_t format, int64_t from, uint32_t frames,
                  const std::string& what) {
  for (uint32_t c = 0; c < a.data.size(); ++c)
    for (uint32_t i = 0; i < frames; ++i)
      ASSERT_EQ(audiotest::Bits(a.data[c][i]), audiotest::Bits(clip.Expected(format, from + i, c)))
          << what << " channel " << c << " frame " << from + i;
}

TEST(AudioHandlerConfig, RawBufferSizeSetsTheRefillCapacity) {
  const struct {
    uint32_t channels, width, bytes, frames, samples;
  } cases[] = {{2, 3, 32768, 5461, 10922},  {2, 2, 32768, 8192, 16384}, {1, 3, 32768, 10922, 10922},
               {1, 2, 32768, 16384, 16384}, {0, 2, 32768, 0, 0},        {6, 8, 100, 2, 12}};
  for (const auto& c : cases) {
    AudioHandler h;
    h.SetChannelCounts(c.channels, c.channels);
    h.SetBytesPerSample(c.width);
    h.SetRawBufferSize(c.bytes);
    EXPECT_EQ(h.FramesHeld(), c.frames) << c.channels << "x" << c.width;
    EXPECT_EQ(h.Capacity(), c.samples) << c.channels << "x" << c.width;
    EXPECT_EQ(h.BufferStart(), 2147483647);
    EXPECT_EQ(h.NextPosition(), -1);
    EXPECT_EQ(h.RawBufferSize(), c.bytes);
  }
}

TEST(AudioHandlerConfig, SampleTypeAndWidthChooseTheFormat) {
  // Columns: 1, 2, 3, 4, 8 bytes; 0 leaves the format as it was.
  const uint32_t table[7][5] = {{2, 3, 4, 5, 0},  {0, 0, 0, 6, 7}, {12, 12, 12, 12, 12}, {1, 8, 9, 10, 0},
                                {0, 0, 0, 11, 0}, {1, 3, 4, 5, 0}, {0, 0, 0, 0, 0}};
  const uint32_t widths[5] = {1, 2, 3, 4, 8};
  for (uint32_t type = 0; type <= 6; ++type)
    for (uint32_t w = 0; w < 5; ++w) {
      AudioHandler h;
      h.SetBytesPerSample(widths[w]);
      h.SetSampleType(type);
      const uint32_t want = table[type][w] ? table[type][w] : 3;  // 3 is the initial format
      EXPECT_EQ(h.SampleFormat(), want) << "type " << type << " width " << widths[w];
    }
  AudioHandler h;
  h.SetBytesPerSample(5);
  h.SetSampleType(3);
  EXPECT_EQ(h.SampleFormat(), 3u);
}

TEST(AudioHandlerConfig, OutputChannelsNeverExceedTheSource) {
  AudioHandler h;
  h.SetChannelCounts(2, 5);
  EXPECT_EQ(h.OutputChannelCount(), 2u);
}

TEST(AudioHandlerRequest, ClipRequestToEnd) {
  const struct {
    int64_t total, position;
    uint32_t count, wantCount;
    bool wantEnd;
  } cases[] = {
      {1000, 0, 999, 999, false},       {1000, 0, 1000, 1000, true}, {1000, 900, 1000, 100, true},
      {1000, 1000, 10, 0, true},        {1000, 1001, 10, 0, true},   {1000, 999, 0, 0, false},
      {1000, -1, 10, 10, false},        {-1, 0, 10, 0, true},        {1000, INT64_MAX - 5, 10, 0, true},
      {1000, INT64_MIN, 10, 10, false},
  };
  for (const auto& c : cases) {
    AudioHandler h;
    h.SetTotalFrames(c.total);
    uint32_t count = c.count;
    EXPECT_EQ(h.ClipRequestToEnd(count, c.position), c.wantEnd) << c.total << " " << c.position << " " << c.count;
    EXPECT_EQ(count, c.wantCount) << c.total << " " << c.position << " " << c.count;
  }
  AudioHandler h;
  EXPECT_EQ(h.ResolveStartPosition(-5), -1);
  h.SetNextPosition(77);
  EXPECT_EQ(h.ResolveStartPosition(-1), 77);
  EXPECT_EQ(h.ResolveStartPosition(0), 0);
}

// Whole clips of 1 to 8 channels, 16 and 24 bits, delivered in uneven pieces
// that cross refills, equal the per-sample rule; each piece leaves vector
// blocks and scalar tails.
TEST(AudioHandlerDelivery, EveryChannelCountInUnevenPieces) {
  for (uint32_t width : {2u, 3u}) {
    const uint32_t format = width == 2 ? kSampleS16BE : kSampleS24BE;
    for (uint32_t channels = 1; channels <= 8; ++channels) {
      FakeClip clip(channels, width, 9000, channels * 10 + width);
      AudioHandler h;
      Configure(h, clip, channels);
      const uint32_t pieces[] = {20, 33, 1000, 7, 4096, 3, 3841};
      int64_t position = 0;
      for (uint32_t piece : pieces) {
        Arrays a(channels, piece);
        ASSERT_EQ(Deliver(h, clip, position, piece, a.ptrs), 0);
        ExpectFrames(a, clip, format, position, piece,
                     std::to_string(channels) + " channels " + std::to_string(width * 8) + " bit");
        position += piece;
      }
      EXPECT_EQ(position, 9000);
    }
  }
}

TEST(AudioHandlerDelivery, FewerOutputsThanSourceChannels) {
  const struct { uint32_t source, outputs; } cases[] = {{2, 1}, {8, 3}, {7, 5}, {4, 2}};
  for (const auto& c : cases) {
    FakeClip clip(c.source, 2, 3000, c.source * 3 + c.outputs);
    AudioHandler h;
    Configure(h, clip, c.outputs);
    // One more array than outputs: it must stay untouched.
    Arrays a(c.outputs + 1, 3000);
    ASSERT_EQ(Deliver(h, clip, 0, 3000, a.ptrs), 0);
    Arrays delivered(c.outputs, 0);
    delivered.data.assign(a.data.begin(), a.data.begin() + c.outputs);
    ExpectFrames(delivered, clip, kSampleS16BE, 0, 3000,
                 std::to_string(c.outputs) + " of " + std::to_string(c.source));
    for (float v : a.data[c.outputs]) ASSERT_EQ(v, -9.0f);
  }
}

TEST(AudioHandlerDelivery, HeldWindowEdges) {
  FakeClip clip(2, 2, 20000, 5);
  AudioHandler h;
  Configure(h, clip, 2);
  ASSERT_EQ(h.TransferToAudioBuffer(100, &clip), 0);
  ASSERT_EQ(h.BufferStart(), 100);
  ASSERT_EQ(h.FramesHeld(), 8192u);
  const int64_t end = 100 + 8192;

  Arrays a(2, 64);
  // Just past the window, and just before it: nothing moves.
  for (int64_t start : {end, int64_t(99)}) {
    int64_t position = start;
    uint32_t remaining = 64, written = 0;
    h.TransferFromAudioBuffer(a.ptrs.data(), position, remaining, written);
    EXPECT_EQ(position, start);
    EXPECT_EQ(remaining, 64u);
    EXPECT_EQ(written, 0u);
  }
  // Starting 10 frames before the end: 10 frames move.
  int64_t position = end - 10;
  uint32_t remaining = 64, written = 4;
  h.TransferFromAudioBuffer(a.ptrs.data(), position, remaining, written);
  EXPECT_EQ(position, end);
  EXPECT_EQ(remaining, 54u);
  EXPECT_EQ(written, 14u);
  for (uint32_t c = 0; c < 2; ++c) {
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(a.data[c][4 + i], clip.Expected(kSampleS16BE, end - 10 + i, c));
    EXPECT_EQ(a.data[c][14], -9.0f);
  }
  EXPECT_EQ(clip.reads.size(), 1u);
}

TEST(AudioHandlerDelivery, RefillOf33SamplesIsKernelPlusScalarTail) {
  FakeClip clip(1, 2, 33, 9);
  for (uint32_t limit : {0u, ~0u}) {
    audiotest::FeatureLimit hold(limit);
    AudioHandler h;
    Configure(h, clip, 1);
    EXPECT_EQ(h.TransferToAudioBuffer(0, &clip), 0);
    EXPECT_EQ(h.FramesHeld(), 33u);
    Arrays a(1, 33);
    int64_t position = 0;
    uint32_t remaining = 33, written = 0;
    h.TransferFromAudioBuffer(a.ptrs.data(), position, remaining, written);
    EXPECT_EQ(written, 33u);
    ExpectFrames(a, clip, kSampleS16BE, 0, 33, "33 samples");
  }
}

// Every variant this processor runs, forced in turn, through the handler.
TEST(AudioHandlerDelivery, LowerVariantsGiveTheSameSamples) {
  const uint32_t limits[] = {0, tessel::kCpuSSSE3, tessel::kCpuSSSE3 | tessel::kCpuSSE41,
                             tessel::kCpuSSSE3 | tessel::kCpuSSE41 | tessel::kCpuAVX, ~0u};
  const struct {
    uint32_t channels, width, type, format;
  } layouts[] = {{1, 2, 3, kSampleS16BE}, {2, 2, 3, kSampleS16BE}, {1, 3, 3, kSampleS24BE},
                 {2, 3, 3, kSampleS24BE}, {3, 3, 3, kSampleS24BE}, {6, 4, 3, kSampleS32BE},
                 {8, 1, 0, kSampleU8},    {4, 8, 1, kSampleF64LE}, {7, 4, 4, kSampleF32BE}};
  for (uint32_t limit : limits) {
    audiotest::FeatureLimit hold(limit);
    for (const auto& l : layouts) {
      FakeClip clip(l.channels, l.width, 5000, l.channels * 100 + l.width);
      AudioHandler h;
      Configure(h, clip, l.channels, l.type);
      ASSERT_EQ(h.SampleFormat(), l.format);
      Arrays a(l.channels, 5000);
      ASSERT_EQ(Deliver(h, clip, 0, 4999, a.ptrs), 0);
      ExpectFrames(a, clip, l.format, 0, 4999,
                   "format " + std::to_string(l.format) + " limit " + std::to_string(limit) + " " +
                       SelectedVariant(ConversionKernelId(l.format)));
    }
  }
}

TEST(AudioHandlerRefill, ReaderResults) {
  // A read error passes through and leaves nothing held, so that asking
  // again reads again instead of serving silence.
  {
    FakeClip clip(2, 2, 20000, 1);
    clip.failAt = 500;
    AudioHandler h;
    Configure(h, clip, 2);
    EXPECT_EQ(h.TransferToAudioBuffer(500, &clip), 7);
    Arrays a(2, 16);
    int64_t position = 500;
    uint32_t remaining = 16, written = 0;
    h.TransferFromAudioBuffer(a.ptrs.data(), position, remaining, written);
    EXPECT_EQ(written, 0u);
    clip.failAt = -1;
    EXPECT_EQ(h.TransferToAudioBuffer(500, &clip), 0);
    h.TransferFromAudioBuffer(a.ptrs.data(), position, remaining, written);
    EXPECT_EQ(written, 16u);
    ExpectFrames(a, clip, kSampleS16BE, 500, 16, "after a failed read");
  }
  // Success with no frames is the end of the data.
  {
    FakeClip clip(2, 2, 100, 2);
    AudioHandler h;
    Configure(h, clip, 2);
    EXPECT_EQ(h.TransferToAudioBuffer(100, &clip), Importer::kAudioDataEnded);
    EXPECT_EQ(h.FramesHeld(), 0u);
  }
  // Data that ends part way: the frames read are converted and held.
  {
    FakeClip clip(2, 3, 1000, 3);
    AudioHandler h;
    Configure(h, clip, 2);
    h.SetTotalFrames(5000);  // the index promised more than the file holds
    EXPECT_EQ(h.TransferToAudioBuffer(900, &clip), Importer::kAudioDataEnded);
    EXPECT_EQ(h.FramesHeld(), 100u);
    Arrays a(2, 100);
    int64_t position = 900;
    uint32_t remaining = 100, written = 0;
    h.TransferFromAudioBuffer(a.ptrs.data(), position, remaining, written);
    EXPECT_EQ(written, 100u);
    ExpectFrames(a, clip, kSampleS24BE, 900, 100, "short read");
  }
  // A reader that claims more frames than it was asked for holds no more
  // than the buffers have room for.
  {
    FakeClip clip(2, 2, 20000, 4);
    clip.overReport = 1000;
    AudioHandler h;
    Configure(h, clip, 2);
    EXPECT_EQ(h.TransferToAudioBuffer(0, &clip), 0);
    EXPECT_EQ(h.FramesHeld(), 8192u);
  }
  // The read is asked for the capacity in frames, at the position given.
  {
    FakeClip clip(1, 3, 20000, 5);
    AudioHandler h;
    Configure(h, clip, 1);
    EXPECT_EQ(h.TransferToAudioBuffer(1234, &clip), 0);
    ASSERT_EQ(clip.reads.size(), 1u);
    EXPECT_EQ(clip.reads[0], std::make_pair(int64_t(1234), 10922u));
  }
}

TEST(AudioHandlerRefill, UnconfiguredHandlerHoldsNothingAndReadsNothing) {
  FakeClip clip(2, 2, 100, 6);
  AudioHandler h;
  h.SetReadFunction(FakeClip::Read);
  EXPECT_EQ(h.TransferToAudioBuffer(0, &clip), Importer::kAudioDataEnded);
  EXPECT_TRUE(clip.reads.empty());
  Arrays a(2, 8);
  int64_t position = 0;
  uint32_t remaining = 8, written = 0;
  h.TransferFromAudioBuffer(a.ptrs.data(), position, remaining, written);
  EXPECT_EQ(written, 0u);
  // Configured but never refilled: the initial window holds nothing either.
  AudioHandler configured;
  Configure(configured, clip, 2);
  position = AudioHandler::kNoWindow;
  configured.TransferFromAudioBuffer(a.ptrs.data(), position, remaining, written);
  EXPECT_EQ(written, 0u);
}

// Also when the buffer held converted audio before: a refill in the
// no-conversion format must not serve the previous refill's samples.
TEST(AudioHandlerRefill, NoConversionFormatDeliversSilence) {
  FakeClip clip(2, 2, 100, 7);
  for (const bool convertedFirst : {false, true}) {
    AudioHandler h;
    Configure(h, clip, 2, convertedFirst ? 3 : 2);
    if (convertedFirst) {
      ASSERT_EQ(h.TransferToAudioBuffer(0, &clip), 0);
      h.SetSampleType(2);
    }
    ASSERT_EQ(h.SampleFormat(), uint32_t(kSampleNone));
    Arrays a(2, 50);
    ASSERT_EQ(h.TransferToAudioBuffer(0, &clip), 0);
    int64_t position = 0;
    uint32_t remaining = 50, written = 0;
    h.TransferFromAudioBuffer(a.ptrs.data(), position, remaining, written);
    EXPECT_EQ(written, 50u);
    for (const auto& ch : a.data)
      for (float v : ch) ASSERT_EQ(audiotest::Bits(v), 0u) << (convertedFirst ? "after converted audio" : "first");
  }
}

TEST(AudioHandlerProfiling, ScopesLogOnlyWhileConditionalProfilingRuns) {
  using tessel::debug::CodeProfilerManager;
  CodeProfilerManager& m = CodeProfilerManager::Get();
  FakeClip clip(2, 2, 20000, 8);
  AudioHandler h;
  Configure(h, clip, 2);
  Arrays a(2, 16);
  auto once = [&] {
    int64_t position = 0;
    uint32_t remaining = 16, written = 0;
    h.TransferToAudioBuffer(0, &clip);
    h.TransferFromAudioBuffer(a.ptrs.data(), position, remaining, written);
  };
  m.SetConditionalProfiling(true);
  m.SetProfilingVolume(CodeProfilerManager::kDefaultVolume);
  once();
  auto* from = m.FindProfileDataLog("AudioHandler::TransferFromAudioBuffer");
  auto* to = m.FindProfileDataLog("AudioHandler::TransferToAudioBuffer");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(from->Volume(), CodeProfilerManager::kDefaultVolume);
  const uint64_t fromCalls = from->CallCount(), toCalls = to->CallCount();
  EXPECT_GE(fromCalls, 1u);
  once();
  EXPECT_EQ(from->CallCount(), fromCalls + 1);
  EXPECT_EQ(to->CallCount(), toCalls + 1);
  m.SetProfilingVolume(CodeProfilerManager::kDefaultVolume - 1);
  once();
  m.SetProfilingVolume(CodeProfilerManager::kDefaultVolume);
  m.SetConditionalProfiling(false);
  once();
  EXPECT_EQ(from->CallCount(), fromCalls + 1);
  EXPECT_EQ(to->CallCount(), toCalls + 1);
}

}  // namespace
