// Field pictures (both fields of a frame in one coded frame) from a small
// stream writer of our own: intra fields with chosen coefficients, then
// predicted fields whose macroblocks take field, 16x8 and dual-prime
// vectors, the second field of a frame predicting from the first. libavcodec
// decodes the same stream as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "ElementaryStream.h"
#include "FieldStreamWriter.h"
#include "FrameStore.h"
#include "Peers.h"

namespace {

using sdtest::BitWriter;
using sdtest::FieldWriter;
using sdtest::kHeight;
using sdtest::kWidth;

// Three frames: an I/P frame (its P field predicting from its I field),
// then two P/P frames.
enum class Last {
  kNone,
  kEscaped,
  kShort,
  kPastTheBlock
};

std::vector<uint8_t> FieldStream(bool topFirst, bool smooth = false, bool chroma422 = false, bool ownParity = false,
                                 Last last = Last::kNone, bool tableCodes = false, bool longLast = false,
                                 unsigned seed = 0) {
  std::mt19937 rng(seed ? seed : topFirst ? 7 : 8);
  BitWriter w;
  FieldWriter f{w, rng};
  f.smooth = smooth;
  f.chroma422 = chroma422;
  f.ownParity = ownParity;
  f.lastPosition = last != Last::kNone;
  f.shortLast = last == Last::kShort || last == Last::kPastTheBlock;
  f.pastLast = last == Last::kPastTheBlock;
  f.tableCodes = tableCodes;
  f.longLast = longLast;
  f.Sequence();
  const int first = topFirst ? 1 : 2, second = 3 - first;
  f.IntraField(first, 0);
  f.PredictedField(second, 0, true);
  for (int t = 1; t <= 2; ++t) {
    f.PredictedField(first, t, false);
    f.PredictedField(second, t, false);
  }
  w.StartCode(0xB7);
  return w.Finish();
}

TEST(FieldPictures, MatchLibavDecode) {
  for (bool topFirst : {true, false}) {
    std::vector<uint8_t> stream = FieldStream(topFirst);
    std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream);
    int failures = -1;
    std::vector<sdtest::Yuv> ours = sdtest::DecodeWithOurs(stream, false, 1, &failures);
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(ref.size(), 3u);
    ASSERT_EQ(ours.size(), ref.size());
    const sdtest::Comparison c = sdtest::Compare(ours, ref);
    std::printf("  field pictures, %s field first: %.2f dB (worst %.2f, max diff %d)\n", topFirst ? "top" : "bottom",
                c.averagePsnr, c.worstPsnr, c.maxDiff);
    EXPECT_GE(c.averagePsnr, 60.0);
    EXPECT_GE(c.worstPsnr, 55.0);
    EXPECT_LE(c.maxDiff, 4);
    // Any order gives the same pictures.
    EXPECT_EQ(sdtest::DecodeWithOurs(stream, true, 3).size(), ours.size());
    EXPECT_GE(sdtest::Compare(sdtest::DecodeWithOurs(stream, true, 3), ours).worstPsnr, 100.0);
  }
}

}  // namespace

namespace {

// Reduced sizes against libavcodec's decode box-filtered (within each field
// at half height), on pictures smooth enough for a reduced picture to hold.
TEST(FieldPictures, ReducedSizes) {
  std::vector<uint8_t> stream = FieldStream(true, true);
  std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream);
  std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
  ASSERT_EQ(frames.size(), ref.size());
  for (int hs = 0; hs <= 2; ++hs)
    for (int vs = 0; vs <= 1; ++vs) {
      if (!hs && !vs) continue;
      mpeg2dec::FrameStore store(stream, frames, hs, vs);
      ASSERT_TRUE(store.Ok());
      double sum = 0, worst = 100;
      for (size_t i = 0; i < frames.size(); ++i) {
        const mpeg2dec::PictureBuffer* p = store.Get(int(i));
        const sdtest::Yuv& full = ref[size_t(frames[i].displayIndex)];
        std::vector<uint8_t> box = sdtest::BoxPlane(full.data.data(), kWidth, kHeight, hs, vs, true);
        const double psnr =
            sdtest::PlanePsnr(p->planes.plane[0], p->planes.stride[0], box.data(), kWidth >> hs, kHeight >> vs);
        sum += psnr;
        worst = std::min(worst, psnr);
      }
      std::printf("  field pictures at shift %d,%d: luma %.2f dB (worst %.2f)\n", hs, vs, sum / 3, worst);
      EXPECT_EQ(store.Failures(), 0);
      EXPECT_GE(sum / 3, 40.0);
      EXPECT_GE(worst, 36.0);
    }
}

// 4:2:2 field pictures: luma as for 4:2:0, chroma against libavcodec's
// 4:2:2 chroma with line pairs of each field averaged, at full and half size.
TEST(FieldPictures, Chroma422TakenTo420) {
  for (bool topFirst : {true, false}) {
    std::vector<uint8_t> stream = FieldStream(topFirst, true, true);
    std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream);
    std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
    ASSERT_EQ(frames.size(), ref.size());
    ASSERT_TRUE(ref[0].chroma422);
    for (int s = 0; s <= 1; ++s) {
      mpeg2dec::FrameStore store(stream, frames, s, s);
      ASSERT_TRUE(store.Ok());
      double luma = 100, chroma = 100;
      int maxDiff = 0;
      for (size_t i = 0; i < frames.size(); ++i) {
        const mpeg2dec::PictureBuffer* p = store.Get(int(i));
        const sdtest::Yuv& full = ref[size_t(frames[i].displayIndex)];
        std::vector<uint8_t> y = sdtest::BoxPlane(full.data.data(), kWidth, kHeight, s, s, true);
        luma = std::min(luma, sdtest::PlanePsnr(p->planes.plane[0], p->planes.stride[0], y.data(), kWidth >> s,
                                                kHeight >> s, s ? nullptr : &maxDiff));
        for (int c = 1; c < 3; ++c) {
          const uint8_t* src = full.data.data() + full.LumaSize() + size_t(c - 1) * full.ChromaSize();
          std::vector<uint8_t> box = sdtest::BoxPlane(src, kWidth / 2, kHeight, s, s + 1, true);
          chroma = std::min(chroma, sdtest::PlanePsnr(p->planes.plane[c], p->planes.stride[c], box.data(),
                                                      (kWidth / 2) >> s, kHeight >> (s + 1)));
        }
      }
      std::printf("  4:2:2 field pictures, %s first, shift %d: luma worst %.2f dB, chroma worst %.2f dB\n",
                  topFirst ? "top" : "bottom", s, luma, chroma);
      EXPECT_EQ(store.Failures(), 0);
      EXPECT_GE(luma, s ? 36.0 : 55.0);
      EXPECT_LE(maxDiff, 4);  // measured at full size only
      EXPECT_GE(chroma, 38.0);
    }
  }
}

// The P field of an I/P frame selecting its own parity (which holds nothing
// yet) is predicted from the I field, as if it had selected it, with or
// without the slice pool, at full and half size.
TEST(FieldPictures, OwnParityWithoutAPastTakesTheFirstField) {
  for (bool topFirst : {true, false}) {
    const std::vector<uint8_t> valid = FieldStream(topFirst), invalid = FieldStream(topFirst, false, false, true);
    ASSERT_NE(valid, invalid);
    for (int threads : {0, 3})
      for (int shift : {0, 1}) {
        std::vector<uint8_t> out[2];
        for (int k = 0; k < 2; ++k) {
          const std::vector<uint8_t>& stream = k ? invalid : valid;
          std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
          mpeg2dec::FrameStore store(stream, frames, shift, shift);
          store.SetOption(StreamDecoder_OptionSliceThreads, threads);
          const mpeg2dec::PictureBuffer* p = store.Get(0);
          ASSERT_NE(p, nullptr);
          for (int c = 0; c < 3; ++c) out[k].insert(out[k].end(), p->data[c].begin(), p->data[c].end());
        }
        EXPECT_TRUE(out[0] == out[1]) << (topFirst ? "top" : "bottom") << " first, threads " << threads << ", shift "
                                      << shift;
      }
  }
}

// Blocks coded up to the last scan position, whose level the mismatch
// control may change either way, with that coefficient escaped or in a
// short code that the end of block follows: the portable kernels (which
// store each block for the inverse DCT) and the fastest (which sum reduced
// blocks as they read them) give the same pictures at every size, 4:2:0
// and 4:2:2, and at full size 4:2:0 libavcodec's.
TEST(FieldPictures, LastPositionSameOnEveryKernel) {
  for (Last last : {Last::kEscaped, Last::kShort})
    for (bool chroma422 : {false, true}) {
      std::vector<uint8_t> stream = FieldStream(true, false, chroma422, false, last);
      std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
      if (!chroma422) {
        const std::vector<sdtest::Yuv> ref = sdtest::DecodeWithLibav(stream);
        int failures = -1;
        const sdtest::Comparison c = sdtest::Compare(sdtest::DecodeWithOurs(stream, false, 1, &failures), ref);
        EXPECT_EQ(failures, 0);
        EXPECT_GE(c.worstPsnr, 55.0) << (last == Last::kShort ? "short" : "escaped");
        EXPECT_LE(c.maxDiff, 4);
      }
      for (int hs = 0; hs <= 2; ++hs)
        for (int vs = 0; vs <= 1; ++vs) {
          std::vector<uint8_t> out[2];
          for (int portable = 0; portable < 2; ++portable) {
            mpeg2dec::FrameStore store(stream, frames, hs, vs);
            ASSERT_TRUE(store.Ok());
            store.SetOption(StreamDecoder_OptionKernels, portable);
            for (size_t i = 0; i < frames.size(); ++i) {
              const mpeg2dec::PictureBuffer* p = store.Get(int(i));
              for (int c = 0; c < 3; ++c)
                out[portable].insert(out[portable].end(), p->data[c].begin(), p->data[c].end());
            }
            EXPECT_EQ(store.Failures(), 0);
          }
          EXPECT_TRUE(out[0] == out[1]) << (chroma422 ? "4:2:2" : "4:2:0") << " shifts " << hs << "," << vs;
        }
    }
}

// Every picture of a stream decoded at a size, on the portable or the
// fastest kernels, end to end; failures counts the failed slices.
std::vector<uint8_t> DecodedPictures(const std::vector<uint8_t>& stream, int hs, int vs, int portable,
                                     int& failures) {
  const std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
  mpeg2dec::FrameStore store(stream, frames, hs, vs);
  std::vector<uint8_t> out;
  failures = -1;
  if (!store.Ok()) return out;
  store.SetOption(StreamDecoder_OptionKernels, portable);
  for (size_t i = 0; i < frames.size(); ++i) {
    const mpeg2dec::PictureBuffer* p = store.Get(int(i));
    if (!p) return {};
    for (int c = 0; c < 3; ++c) out.insert(out.end(), p->data[c].begin(), p->data[c].end());
  }
  failures = store.Failures();
  return out;
}

// The same coefficients through the code table (codes the decoder reads in
// one lookup, codes long enough to need a second, escapes, mixed in every
// order) and all escaped give the same pictures. Over many streams, blocks
// start, and their codes end, wherever in the bit reader's window the bits
// before them leave it, the ends of slices included; with longLast every
// block ends on one of the longest codes, the last code of a slice among
// them. The first stream goes through every kernel and size, 4:2:0 and
// 4:2:2, and at full size 4:2:0 against libavcodec's decode.
TEST(FieldPictures, TableCodedCoefficientsDecodeAsEscaped) {
  constexpr unsigned kStreams = 300;
  for (unsigned seed = 1; seed <= kStreams; ++seed)
    for (bool longLast : {false, true})
      for (bool chroma422 : {false, true}) {
        if (chroma422 && seed > 1) continue;
        const std::vector<uint8_t> escaped =
            FieldStream(true, false, chroma422, false, Last::kNone, false, longLast, seed);
        const std::vector<uint8_t> coded =
            FieldStream(true, false, chroma422, false, Last::kNone, true, longLast, seed);
        ASSERT_LT(coded.size(), escaped.size());
        const std::string stream = "seed " + std::to_string(seed) + (longLast ? ", long last codes" : "") +
                                   (chroma422 ? ", 4:2:2" : ", 4:2:0");
        if (seed == 1 && !chroma422) {
          int failures = -1;
          const sdtest::Comparison c =
              sdtest::Compare(sdtest::DecodeWithOurs(coded, false, 1, &failures), sdtest::DecodeWithLibav(coded));
          EXPECT_EQ(failures, 0) << stream;
          EXPECT_GE(c.worstPsnr, 55.0) << stream;
          EXPECT_LE(c.maxDiff, 4) << stream;
        }
        for (int hs = 0; hs <= 2; ++hs)
          for (int vs = 0; vs <= 1; ++vs)
            for (int portable = 0; portable < 2; ++portable) {
              // Past the first stream, full size and one summed size on the fastest kernels.
              if (seed > 1 && (portable || hs != vs)) continue;
              int failures[2];
              const std::vector<uint8_t> want = DecodedPictures(escaped, hs, vs, portable, failures[0]);
              const std::vector<uint8_t> got = DecodedPictures(coded, hs, vs, portable, failures[1]);
              const std::string where = stream + ", shifts " + std::to_string(hs) + "," + std::to_string(vs) +
                                        (portable ? ", portable" : "");
              EXPECT_EQ(failures[0], 0) << where;
              EXPECT_EQ(failures[1], 0) << where;
              ASSERT_FALSE(want.empty()) << where;
              EXPECT_TRUE(got == want) << where;
            }
      }
}

// A last short code that points past the block fails its slices on every
// kernel and size, and still gives every picture.
TEST(FieldPictures, CoefficientPastTheBlockFails) {
  for (bool chroma422 : {false, true}) {
    std::vector<uint8_t> stream = FieldStream(true, false, chroma422, false, Last::kPastTheBlock);
    std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
    for (int shift = 0; shift <= 1; ++shift)
      for (int portable = 0; portable < 2; ++portable) {
        mpeg2dec::FrameStore store(stream, frames, shift, shift);
        ASSERT_TRUE(store.Ok());
        store.SetOption(StreamDecoder_OptionKernels, portable);
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_NE(store.Get(int(i)), nullptr);
        EXPECT_GT(store.Failures(), 0) << (chroma422 ? "4:2:2" : "4:2:0") << " shift " << shift;
      }
  }
}

}  // namespace
