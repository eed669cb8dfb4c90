// Truncated, corrupt and unexpected input: no crash, no write outside the
// target, a non-zero result, and a usable (concealed) picture.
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

class Instance {
 public:
  Instance() { EXPECT_EQ(StreamDecoder_OpenBufferInstance(nullptr, 0x180000, &mHandle, &mBuffer), 0); }
  ~Instance() { StreamDecoder_CloseFile(mHandle); }
  int32_t Decode(const uint8_t* data, size_t n, int type, const GuardedPicture& target, const GuardedPicture* past,
                 const GuardedPicture* future) {
    if (n) std::memcpy(mBuffer, data, n);  // data may be null for an empty input
    return StreamDecoder_GetFrameFromBuffer(mHandle, uint32_t(n), type, &target.planes,
                                            past ? &past->planes : nullptr, future ? &future->planes : nullptr, 0, 0);
  }
  StreamDecoder_Handle mHandle = nullptr;
  uint8_t* mBuffer = nullptr;
};

// A small interlaced stream with B pictures, and its clean decode.
struct Fixture {
  std::vector<uint8_t> stream;
  std::vector<mpeg2dec::CodedFrame> frames;
  int w = 0, h = 0;
  std::vector<std::unique_ptr<GuardedPicture>> clean;

  Fixture() {
    sdtest::EncodeOptions o;
    o.width = 176;
    o.height = 160;
    o.frames = 10;
    o.gop = 10;
    o.interlaced = true;
    stream = sdtest::EncodeWithLibav(o);
    frames = mpeg2dec::SplitFrames(stream);
    StreamDecoder_SequenceInfo info{};
    StreamDecoder_ParseSequence(stream.data(), stream.size(), &info);
    w = info.codedWidth;
    h = info.codedHeight;
    Instance inst;
    for (const auto& f : frames) {
      clean.push_back(std::make_unique<GuardedPicture>(w, h));
      EXPECT_EQ(inst.Decode(stream.data() + f.offset, f.size, f.type, *clean.back(), Ref(f.past), Ref(f.future)), 0);
    }
  }
  const GuardedPicture* Ref(int i) const { return i >= 0 ? clean[size_t(i)].get() : nullptr; }
};

const Fixture& Shared() {
  static Fixture f;
  return f;
}

// Decodes frame i's bytes as given, after the instance saw the sequence header.
int32_t DecodeAltered(const Fixture& fx, size_t i, const std::vector<uint8_t>& bytes, GuardedPicture& target) {
  Instance inst;
  GuardedPicture scratch(fx.w, fx.h);
  const auto& f0 = fx.frames[0];
  inst.Decode(fx.stream.data() + f0.offset, f0.size, 1, scratch, nullptr, nullptr);
  const auto& f = fx.frames[i];
  return inst.Decode(bytes.data(), bytes.size(), f.type, target, fx.Ref(f.past), fx.Ref(f.future));
}

TEST(StreamDecoderBrokenInput, TruncatedFramesFailAndConcealFromThePast) {
  const Fixture& fx = Shared();
  ASSERT_GE(fx.frames.size(), 4u);
  for (size_t i = 0; i < fx.frames.size(); ++i) {
    const auto& f = fx.frames[i];
    for (double cut : {0.1, 0.5, 0.85}) {
      std::vector<uint8_t> bytes(fx.stream.begin() + long(f.offset),
                                 fx.stream.begin() + long(f.offset + size_t(f.size * cut)));
      GuardedPicture target(fx.w, fx.h);
      EXPECT_NE(DecodeAltered(fx, i, bytes, target), 0) << "frame " << i << " cut " << cut;
      EXPECT_TRUE(target.GuardsIntact());
      // The last macroblock row was lost: it is the past picture's, or grey.
      const GuardedPicture* past = fx.Ref(f.past);
      for (int y = fx.h - 16; y < fx.h; ++y) {
        if (past)
          ASSERT_EQ(0, std::memcmp(target.Row(0, y), past->Row(0, y), size_t(fx.w)))
              << "frame " << i << " line " << y;
        else
          ASSERT_TRUE(std::all_of(target.Row(0, y), target.Row(0, y) + fx.w, [](uint8_t v) { return v == 128; }));
      }
    }
  }
}

TEST(StreamDecoderBrokenInput, CorruptBytesNeverWriteOutsideTheTarget) {
  const Fixture& fx = Shared();
  std::mt19937 rng(42);
  int failures = 0, runs = 0;
  for (int round = 0; round < 40; ++round) {
    for (size_t i = 0; i < fx.frames.size(); ++i) {
      const auto& f = fx.frames[i];
      std::vector<uint8_t> bytes(fx.stream.begin() + long(f.offset), fx.stream.begin() + long(f.offset + f.size));
      int flips = 1 + int(rng() % 8);
      for (int k = 0; k < flips; ++k) bytes[rng() % bytes.size()] ^= uint8_t(1 + rng() % 255);
      GuardedPicture target(fx.w, fx.h);
      failures += DecodeAltered(fx, i, bytes, target) != 0;
      ++runs;
      ASSERT_TRUE(target.GuardsIntact()) << "round " << round << " frame " << i;
    }
  }
  // Most damage is detected (a flip inside coefficient data may decode to other valid codes).
  EXPECT_GT(failures, runs / 2);
}

TEST(StreamDecoderBrokenInput, InputsWithoutAPictureFail) {
  const Fixture& fx = Shared();
  const std::vector<std::vector<uint8_t>> inputs = {
      {},
      std::vector<uint8_t>(1000, 0x00),
      std::vector<uint8_t>(1000, 0xFF),
      {0x00, 0x00, 0x01},
      {0x00, 0x00, 0x01, 0x00},
      {0x00, 0x00, 0x01, 0x01, 0xFF, 0xFF},
      {0x00, 0x00, 0x01, 0xB3, 0x00},
      {0x00, 0x00, 0x01, 0xB5, 0x80},
  };
  for (size_t k = 0; k < inputs.size(); ++k) {
    GuardedPicture target(fx.w, fx.h);
    EXPECT_NE(DecodeAltered(fx, 1, inputs[k], target), 0) << "input " << k;
    EXPECT_TRUE(target.GuardsIntact());
  }
}

TEST(StreamDecoderBrokenInput, MissingReferenceGivesGreyAndAnError) {
  const Fixture& fx = Shared();
  for (size_t i = 0; i < fx.frames.size(); ++i) {
    const auto& f = fx.frames[i];
    if (f.type == 1) continue;
    Instance inst;
    GuardedPicture scratch(fx.w, fx.h), target(fx.w, fx.h);
    const auto& f0 = fx.frames[0];
    inst.Decode(fx.stream.data() + f0.offset, f0.size, 1, scratch, nullptr, nullptr);
    EXPECT_EQ(inst.Decode(fx.stream.data() + f.offset, f.size, f.type, target, nullptr, nullptr),
              StreamDecoder_ErrorReference);
    EXPECT_TRUE(target.AllEqual(128));
  }
}

// A damaged or foreign sequence header must not make the decoder write a
// bigger picture than the caller's buffers hold.
TEST(StreamDecoderBrokenInput, SequenceLargerThanThePicturesIsRefused) {
  const Fixture& fx = Shared();
  const auto& f0 = fx.frames[0];
  std::vector<uint8_t> bigger(fx.stream.begin() + long(f0.offset), fx.stream.begin() + long(f0.offset + f0.size));
  ASSERT_EQ(bigger[3], 0xB3);
  bigger[4] = 0x16;  // horizontal_size 352 instead of 176
  {
    GuardedPicture target(fx.w, fx.h);
    EXPECT_EQ(DecodeAltered(fx, 0, bigger, target), StreamDecoder_ErrorStream);
    EXPECT_TRUE(target.GuardsIntact());
  }
  {
    // The caller's size holds from the first frame on.
    Instance inst;
    ASSERT_EQ(StreamDecoder_SetOption(inst.mHandle, StreamDecoder_OptionPictureSize, (160 << 16) | 160), 0);
    GuardedPicture target(fx.w, fx.h);
    EXPECT_EQ(inst.Decode(fx.stream.data() + f0.offset, f0.size, 1, target, nullptr, nullptr),
              StreamDecoder_ErrorStream);
    EXPECT_TRUE(target.AllEqual(0));  // no size known: nothing written
    ASSERT_EQ(StreamDecoder_SetOption(inst.mHandle, StreamDecoder_OptionPictureSize, (fx.w << 16) | fx.h), 0);
    EXPECT_EQ(inst.Decode(fx.stream.data() + f0.offset, f0.size, 1, target, nullptr, nullptr), StreamDecoder_OK);
  }
}

TEST(StreamDecoderBrokenInput, CallerErrorsAreRejected) {
  const Fixture& fx = Shared();
  Instance inst;
  GuardedPicture target(fx.w, fx.h);
  const auto& p = fx.frames[1];
  // A picture before any sequence header: the size is unknown, nothing is written.
  EXPECT_EQ(inst.Decode(fx.stream.data() + p.offset, p.size, p.type, target, fx.Ref(p.past), fx.Ref(p.future)),
            StreamDecoder_ErrorNoSequence);
  EXPECT_TRUE(target.AllEqual(0));
  const auto& f0 = fx.frames[0];
  std::memcpy(inst.mBuffer, fx.stream.data() + f0.offset, f0.size);
  EXPECT_EQ(StreamDecoder_GetFrameFromBuffer(inst.mHandle, 0x180001, 1, &target.planes, nullptr, nullptr, 0, 0),
            StreamDecoder_ErrorArgument);
  EXPECT_EQ(StreamDecoder_GetFrameFromBuffer(inst.mHandle, uint32_t(f0.size), 1, nullptr, nullptr, nullptr, 0, 0),
            StreamDecoder_ErrorArgument);
  EXPECT_EQ(StreamDecoder_GetFrameFromBuffer(inst.mHandle, uint32_t(f0.size), 1, &target.planes, nullptr, nullptr, 3,
                                             0),
            StreamDecoder_ErrorArgument);
  EXPECT_EQ(StreamDecoder_GetFrameFromBuffer(nullptr, uint32_t(f0.size), 1, &target.planes, nullptr, nullptr, 0, 0),
            StreamDecoder_ErrorArgument);
  // The wrong picture type is a stream error.
  EXPECT_EQ(StreamDecoder_GetFrameFromBuffer(inst.mHandle, uint32_t(f0.size), 2, &target.planes, nullptr, nullptr, 0,
                                             0),
            StreamDecoder_ErrorStream);
  EXPECT_EQ(StreamDecoder_GetFrameFromBuffer(inst.mHandle, uint32_t(f0.size), 1, &target.planes, nullptr, nullptr, 0,
                                             0),
            StreamDecoder_OK);
  EXPECT_TRUE(target.GuardsIntact());
}

}  // namespace
