// The audio request (selector 25's handler) on a module instance whose audio
// handler reads from a clip held in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Qelvex.h"

namespace {

constexpr int64_t kTotal = 20000;

// 16-bit big-endian stereo audio, kTotal frames, read like the clip's sample
// reader: cut at the total, 38 when the data ends first.
struct MemoryClip {
  std::vector<uint8_t> bytes;
  int64_t dataFrames = kTotal;
  int64_t failAt = INT64_MIN;  // a read that starts here fails
  int reads = 0;
  bool readsForTheInstance = true;  // every read had the instance as its context
  Qelvex::Qelvex* module = nullptr;

  MemoryClip() : bytes(size_t(kTotal) * 4) {
    std::mt19937 rng(42);
    for (auto& b : bytes) b = uint8_t(rng());
  }
  float Sample(int64_t frame, uint32_t channel) const {
    const uint8_t* p = bytes.data() + size_t(frame) * 4 + channel * 2;
    return float(int16_t(uint16_t(p[0] << 8 | p[1]))) / 32768.0f;
  }
};

MemoryClip* gClip = nullptr;

int32_t ReadMemory(void* context, Importer::AudioHandler* handler, int64_t position, uint32_t wanted, uint8_t* dst,
                   uint32_t* read) {
  if (!context) return resultNoInstance;
  MemoryClip& clip = *gClip;
  ++clip.reads;
  clip.readsForTheInstance = clip.readsForTheInstance && context == clip.module;
  if (position == clip.failAt) return 9;
  *read = 0;
  if (position < 0 || position >= handler->TotalFrames()) return 0;
  const int64_t want = std::min<int64_t>(wanted, handler->TotalFrames() - position);
  const int64_t have = std::max<int64_t>(0, std::min<int64_t>(want, clip.dataFrames - position));
  std::memcpy(dst, clip.bytes.data() + size_t(position) * 4, size_t(have) * 4);
  *read = uint32_t(have);
  return have == want ? 0 : 38;
}

class AudioRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    gClip = &clip;
    clip.module = &module;
    AudioHandler& h = module.mAudioHandler;
    h.SetChannelCounts(2, 2);
    h.SetBytesPerSample(2);
    h.SetRawBufferSize(32768);
    h.SetSampleType(3);
    h.SetTotalFrames(kTotal);
    h.SetReadFunction(ReadMemory);
  }

  struct Arrays {
    std::vector<float> left, right;
    float* ptrs[2];
    explicit Arrays(uint32_t n) : left(n, 5.0f), right(n, 5.0f) { ptrs[0] = left.data(), ptrs[1] = right.data(); }
  };

  int32_t Request(int64_t position, uint32_t frames, Arrays& a) {
    ImportAudioRec rec{};
    rec.position = position;
    rec.frameCount = frames;
    rec.buffers = a.ptrs;
    rec.instance = &module;
    const ImportAudioRec before = rec;
    const int32_t r = module.ImportAudio(&rec);
    EXPECT_EQ(std::memcmp(&before, &rec, sizeof rec), 0) << "the request record is not written";
    return r;
  }

  void ExpectSamples(const Arrays& a, int64_t from, uint32_t count, uint32_t at = 0) {
    for (uint32_t i = 0; i < count; ++i) {
      ASSERT_EQ(a.left[at + i], clip.Sample(from + i, 0)) << "frame " << from + i;
      ASSERT_EQ(a.right[at + i], clip.Sample(from + i, 1)) << "frame " << from + i;
    }
  }
  void ExpectFill(const Arrays& a, uint32_t from, uint32_t to, float value) {
    for (uint32_t i = from; i < to; ++i) {
      ASSERT_EQ(a.left[i], value) << i;
      ASSERT_EQ(a.right[i], value) << i;
    }
  }

  MemoryClip clip;
  Qelvex::Qelvex module;
};

// Channel 0 is the first sample of each stored frame; the reader is asked
// with the instance as its context.
TEST_F(AudioRequest, DeliversEachChannelInOrder) {
  Arrays a(3000);
  EXPECT_EQ(Request(1000, 3000, a), 0);
  ExpectSamples(a, 1000, 3000);
  EXPECT_GT(clip.reads, 0);
  EXPECT_TRUE(clip.readsForTheInstance);
  EXPECT_EQ(module.mAudioHandler.NextPosition(), 4000);
}

TEST_F(AudioRequest, StartAtTheTotalIsAllSilence) {
  Arrays a(500);
  EXPECT_EQ(Request(kTotal, 500, a), 0);
  ExpectFill(a, 0, 500, 0.0f);
  EXPECT_EQ(module.mAudioHandler.NextPosition(), -1);
}

TEST_F(AudioRequest, StartPastTheTotalLeavesTheArrays) {
  Arrays a(500);
  EXPECT_EQ(Request(kTotal + 1, 500, a), 1);
  ExpectFill(a, 0, 500, 5.0f);
  EXPECT_EQ(module.mAudioHandler.NextPosition(), -1);
  EXPECT_EQ(clip.reads, 0);
}

// 100 frames before the end, 1000 asked: the last 100 frames, the very last
// one included, then silence.
TEST_F(AudioRequest, RequestOverTheEndGivesTheLastFrameThenSilence) {
  Arrays a(1000);
  EXPECT_EQ(Request(kTotal - 100, 1000, a), 0);
  ExpectSamples(a, kTotal - 100, 100);
  ExpectFill(a, 100, 1000, 0.0f);
  EXPECT_EQ(module.mAudioHandler.NextPosition(), -1);
}

// Continued requests equal one request of their combined length, across
// several refills, and read each stretch once.
TEST_F(AudioRequest, ContinuedRequestsEqualOneLongRequest) {
  const uint32_t pieces[] = {1601, 1602, 1601, 1602, 8192, 20, 5000};
  Arrays whole(19618);
  ASSERT_EQ(Request(0, 19618, whole), 0);
  const int wholeReads = clip.reads;

  module.mAudioHandler.SetRawBufferSize(32768);  // forget the window
  clip.reads = 0;
  uint32_t at = 0;
  bool first = true;
  for (uint32_t n : pieces) {
    Arrays a(n);
    ASSERT_EQ(Request(first ? 0 : -1, n, a), 0);
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(a.left[i], whole.left[at + i]);
      ASSERT_EQ(a.right[i], whole.right[at + i]);
    }
    at += n;
    first = false;
  }
  EXPECT_EQ(at, 19618u);
  EXPECT_EQ(clip.reads, wholeReads);
  ExpectSamples(whole, 0, 19618);
}

TEST_F(AudioRequest, ZeroFramesChangeOnlyTheNextPosition) {
  Arrays a(4);
  EXPECT_EQ(Request(700, 0, a), 0);
  ExpectFill(a, 0, 4, 5.0f);
  EXPECT_EQ(module.mAudioHandler.NextPosition(), 700);
  EXPECT_EQ(clip.reads, 0);
}

// After a request that ended at the end, a continued request has no
// position to continue from: it is silence.
TEST_F(AudioRequest, ContinuingAfterTheEndIsSilence) {
  Arrays a(200), b(300);
  EXPECT_EQ(Request(kTotal - 200, 200, a), 0);
  ExpectSamples(a, kTotal - 200, 200);
  EXPECT_EQ(Request(-1, 300, b), 0);
  ExpectFill(b, 0, 300, 0.0f);
}

// A reader error mid-request: its result, the delivered frames kept, the
// rest untouched, no continuation; asking again reads again.
TEST_F(AudioRequest, ReaderErrorKeepsWhatWasDelivered) {
  Arrays a(10000);
  clip.failAt = 8192;
  EXPECT_EQ(Request(0, 10000, a), 9);
  ExpectSamples(a, 0, 8192);
  ExpectFill(a, 8192, 10000, 5.0f);
  EXPECT_EQ(module.mAudioHandler.NextPosition(), -1);
  clip.failAt = INT64_MIN;
  Arrays b(100);
  EXPECT_EQ(Request(8192, 100, b), 0);
  ExpectSamples(b, 8192, 100);
}

// The data ends before the total the index promised: what was read, then
// silence, and success.
TEST_F(AudioRequest, DataEndingEarlyIsDeliveredThenSilence) {
  clip.dataFrames = kTotal - 50;
  Arrays a(400);
  EXPECT_EQ(Request(kTotal - 300, 400, a), 0);
  ExpectSamples(a, kTotal - 300, 250);
  ExpectFill(a, 250, 400, 0.0f);
}

TEST_F(AudioRequest, MonoOutputOfStereoDataDeliversChannelZero) {
  module.mAudioHandler.SetChannelCounts(2, 1);
  module.mAudioHandler.SetRawBufferSize(32768);
  Arrays a(1000);
  EXPECT_EQ(Request(10, 1000, a), 0);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(a.left[i], clip.Sample(10 + i, 0));
  ExpectFill(Arrays(0), 0, 0, 0.0f);
  for (float v : a.right) ASSERT_EQ(v, 5.0f);
}

}  // namespace
