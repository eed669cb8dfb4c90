// frames and audio on their own: PNG colour and chroma placement, the
// numbering of a range, reduced sizes that are still the same pictures, and
// WAV files that hold the stored samples at 16 and 24 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CliTestSupport.h"

namespace clitest {
namespace {

// Nearest-sample 4:2:0 to RGB with the given luma coefficients (limited
// range), as an independent reference: chroma placement only moves edges.
std::vector<uint8_t> Reference(const Picture& p, double kr, double kb) {
  const double kg = 1.0 - kr - kb;
  std::vector<uint8_t> rgb(size_t(p.width) * size_t(p.height) * 3);
  const int cw = (p.width + 1) / 2;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const double l = (p.plane[0][size_t(y) * size_t(p.width) + size_t(x)] - 16.0) * 255.0 / 219.0;
      const size_t c = size_t(y / 2) * size_t(cw) + size_t(x / 2);
      const double u = (p.plane[1][c] - 128.0) * 255.0 / 224.0, v = (p.plane[2][c] - 128.0) * 255.0 / 224.0;
      const double r = l + 2 * (1 - kr) * v, b = l + 2 * (1 - kb) * u;
      const double g = (l - kr * r - kb * b) / kg;
      uint8_t* out = rgb.data() + (size_t(y) * size_t(p.width) + size_t(x)) * 3;
      for (int i = 0; i < 3; ++i) out[i] = uint8_t(std::clamp(std::lround(i == 0 ? r : i == 1 ? g : b), 0L, 255L));
    }
  return rgb;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 255.0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

TEST(Frames, PngRangeIsBt709OfTheDecodedFrames) {
  TempDir dir;
  cardgen::CardOptions options;
  options.frames = 6;
  const Cards cards = MakeCards(dir.Path(), options);
  const RunResult run = RunQelvex({"frames", cards.Mp4(0), "--out", dir.Sub("png"), "--range", "2:4"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path() / "png")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame_000002.png", "frame_000003.png"}));

  const std::vector<Picture> decoded = DecodeVideo(cards.Mp4(0));
  ASSERT_EQ(decoded.size(), 6u);
  for (int frame : {2, 3}) {
    const Png png = ReadPng(dir.Sub("png/frame_00000" + std::to_string(frame) + ".png"));
    ASSERT_EQ(png.width, 1920);
    ASSERT_EQ(png.height, 1080);
    EXPECT_FALSE(png.hasPhys);  // square pixels
    const double bt709 = MeanDifference(png.rgb, Reference(decoded[size_t(frame)], 0.2126, 0.0722));
    const double bt601 = MeanDifference(png.rgb, Reference(decoded[size_t(frame)], 0.299, 0.114));
    EXPECT_LT(bt709, 1.0) << "frame " << frame;
    // The pictures are colourful enough to tell the two matrices apart.
    EXPECT_GT(bt601, bt709 + 1.0) << "frame " << frame;
  }
}

TEST(Frames, AnamorphicPngCarriesItsPixelAspect) {
  TempDir dir;
  cardgen::CardOptions options;
  options.format = "1440p25";
  options.frames = 2;
  const Cards cards = MakeCards(dir.Path(), options);
  const RunResult run = RunQelvex({"frames", cards.Mp4(0), "--out", dir.Sub("png"), "--range", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Png png = ReadPng(dir.Sub("png/frame_000001.png"));
  EXPECT_EQ(png.width, 1440);
  // 4:3 pixels: three per unit across, four down.
  EXPECT_TRUE(png.hasPhys);
  EXPECT_EQ(png.physX, 3u);
  EXPECT_EQ(png.physY, 4u);

  const RunResult y4m = RunQelvex({"frames", cards.Mp4(0), "--out", dir.Sub("y4m"), "--format", "y4m"});
  ASSERT_EQ(y4m.status, 0) << y4m.err;
  const Y4m stream = ReadY4m(dir.Sub("y4m/frames.y4m"));
  EXPECT_EQ(stream.tags.at('A'), "4:3");
  EXPECT_EQ(stream.tags.at('F'), "25:1");
  EXPECT_EQ(stream.tags.at('I'), "p");
  EXPECT_EQ(stream.frames.size(), 2u);
}

// Box average of the reference to the reduced size. Interlaced pictures
// whose height is halved keep their fields: output row 2j + f averages rows
// of field f only.
Picture Shrink(const Picture& p, int xf, int yf, bool fields) {
  Picture out;
  out.width = p.width / xf;
  out.height = p.height / yf;
  for (int plane = 0; plane < 3; ++plane) {
    const int inW = plane ? (p.width + 1) / 2 : p.width;
    const int w = plane ? (out.width + 1) / 2 : out.width, h = plane ? (out.height + 1) / 2 : out.height;
    out.plane[plane].resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int dy = 0; dy < yf; ++dy) {
          const int row = fields && yf == 2 ? (y / 2) * 4 + (y % 2) + 2 * dy : y * yf + dy;
          for (int dx = 0; dx < xf; ++dx) sum += p.plane[plane][size_t(row) * size_t(inW) + size_t(x * xf + dx)];
        }
        out.plane[plane][size_t(y) * size_t(w) + size_t(x)] = uint8_t((sum + xf * yf / 2) / (xf * yf));
      }
  }
  return out;
}

TEST(Frames, ReducedSizesAreTheSamePictures) {
  TempDir dir;
  cardgen::CardOptions options;
  options.frames = 4;
  const Cards cards = MakeCards(dir.Path(), options);
  const std::vector<Picture> decoded = DecodeVideo(cards.Mp4(0));
  ASSERT_EQ(decoded.size(), 4u);
  struct Size {
    const char* name;
    int xf, yf;
    const char* interlacing;
  };
  for (const Size& size : {Size{"full", 1, 1, "t"}, Size{"half", 2, 2, "t"}, Size{"quarter", 4, 4, "p"}}) {
    SCOPED_TRACE(size.name);
    const std::string out = dir.Sub(size.name);
    const RunResult run = RunQelvex({"frames", cards.Mp4(0), "--out", out, "--format", "y4m", "--size", size.name});
    ASSERT_EQ(run.status, 0) << run.err;
    const Y4m y4m = ReadY4m(out + "/frames.y4m");
    EXPECT_EQ(y4m.tags.at('W'), std::to_string(1920 / size.xf));
    EXPECT_EQ(y4m.tags.at('H'), std::to_string(1080 / size.yf));
    EXPECT_EQ(y4m.tags.at('I'), size.interlacing);
    ASSERT_EQ(y4m.frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      // Quarter height comes from the fields of half height blended.
      const Picture reference = size.yf == 4 ? Shrink(Shrink(decoded[i], 2, 2, true), 2, 2, false)
                                             : Shrink(decoded[i], size.xf, size.yf, true);
      EXPECT_GE(Psnr(y4m.frames[i], reference), size.xf == 1 ? 60.0 : 38.0) << "frame " << i;
    }
  }
}

TEST(Audio, WavHoldsTheStoredSamples) {
  struct Case {
    const char* layout;
    int channels, bits;
  };
  // Every stored channel: four mono tracks and two stereo pairs give four.
  for (const Case& c : {Case{"stereo24", 2, 24}, Case{"1x24", 1, 24}, Case{"2x16", 2, 16}, Case{"4x24", 4, 24},
                        Case{"2stereo16", 4, 16}}) {
    SCOPED_TRACE(c.layout);
    TempDir dir;
    cardgen::CardOptions options;
    options.audio = c.layout;
    options.format = "720p25";
    options.frames = 5;
    options.clips = 2;
    options.take = true;
    const Cards cards = MakeCards(dir.Path(), options);
    const std::string wavPath = dir.Sub("sound.wav");
    const RunResult run = RunQelvex({"audio", cards.TakeMp4(0, 0), "--out", wavPath});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("wrote " + wavPath + " (", 0), 0u) << run.out;
    const Wav wav = ReadWav(wavPath);
    // 10:00:00:00 at 25 fps, in samples since midnight.
    EXPECT_EQ(WavTimeReference(wavPath), std::optional<uint64_t>(uint64_t(36000) * 48000));
    EXPECT_EQ(wav.bits, c.bits);
    EXPECT_EQ(wav.sampleRate, 48000);
    ASSERT_EQ(wav.channels, c.channels);
    std::vector<std::vector<int32_t>> reference(size_t(c.channels));
    for (const auto& mp4 : cards.manifest.takes[0].mp4s) {
      const auto decoded = DecodeAudio((cards.root / mp4).string());
      ASSERT_EQ(decoded.size(), size_t(c.channels));
      for (size_t ch = 0; ch < decoded.size(); ++ch)
        reference[ch].insert(reference[ch].end(), decoded[ch].begin(), decoded[ch].end());
    }
    for (size_t ch = 0; ch < reference.size(); ++ch) {
      // A signal that uses more than the top 16 bits of a 24-bit sample.
      EXPECT_GT(*std::max_element(reference[ch].begin(), reference[ch].end()), 1000) << "channel " << ch;
      if (c.bits == 24) {
        EXPECT_TRUE(std::any_of(reference[ch].begin(), reference[ch].end(), [](int32_t s) { return s & 0xff; }));
      }
      EXPECT_TRUE(wav.samples[ch] == reference[ch]) << "channel " << ch;
    }
  }
}

TEST(Audio, SilentClipIsAFailure) {
  TempDir dir;
  cardgen::CardOptions options;
  options.audio = "none";
  options.frames = 2;
  const Cards cards = MakeCards(dir.Path(), options);
  const std::string wav = dir.Sub("sound.wav");
  const RunResult run = RunQelvex({"audio", cards.Mp4(0), "--out", wav});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "qelvex: " + cards.Mp4(0) + ": the clip has no audio\n");
  EXPECT_FALSE(fs::exists(wav));
  // export writes what there is.
  const RunResult exported = RunQelvex({"export", cards.Mp4(0), "--out", dir.Sub("export")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(fs::exists(dir.Sub("export/video.y4m")));
  EXPECT_FALSE(fs::exists(dir.Sub("export/audio.wav")));
}

TEST(Frames, DamagedPictureIsAWarningNamingTheFile) {
  TempDir dir;
  cardgen::CardOptions options;
  options.frames = 6;
  options.faults = {cardgen::Fault{"corrupt-picture", 3, 1}};
  const Cards cards = MakeCards(dir.Path(), options);
  const RunResult run = RunQelvex({"export", cards.Mp4(0), "--out", dir.Sub("export")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Once, however many frames needed the damaged one.
  EXPECT_EQ(run.err, "qelvex: warning: " + cards.Mp4(0) + ": MPEG decode error around frame 3\n");
  EXPECT_EQ(ReadY4m(dir.Sub("export/video.y4m")).frames.size(), 6u);
}

}  // namespace
}  // namespace clitest
