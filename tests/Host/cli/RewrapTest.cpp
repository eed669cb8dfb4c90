// qelvex rewrap, run as a user runs it: each container read back by
// libavformat (labels, frame count, timecode, sound), its pictures decoded
// by libavcodec against the decode of the take's MP4 files one after
// another, its sound against the stored samples; ranges, timecodes, and
// what is left behind when it does not finish.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "CliTestSupport.h"
#include "ContainerProbe.h"

namespace clitest {
namespace {

// The take's pictures and samples as libavcodec decodes its MP4 files.
struct Reference {
  std::vector<Picture> pictures;
  std::vector<std::vector<int32_t>> samples;  // per channel
};

Reference DecodeTake(const Cards& cards, const std::vector<std::string>& mp4s) {
  Reference reference;
  for (const auto& mp4 : mp4s) {
    const std::string path = (cards.root / mp4).string();
    for (auto& picture : DecodeVideo(path)) reference.pictures.push_back(std::move(picture));
    const auto channels = DecodeAudio(path);
    reference.samples.resize(channels.size());
    for (size_t c = 0; c < channels.size(); ++c)
      reference.samples[c].insert(reference.samples[c].end(), channels[c].begin(), channels[c].end());
  }
  return reference;
}

// The sample frame at the start of a frame, at 48 kHz.
int64_t SampleAt(int64_t frame, int rateNum, int rateDen) { return frame * 48000 * rateDen / rateNum; }

// What `frames` edit units of a frame-wrapped MXF file hold at 48 kHz: the
// standard runs of five for the 1001 rates, else a whole number per frame.
int64_t MxfSamples(int64_t frames, int rateNum, int rateDen) {
  const int run2997[5] = {1602, 1601, 1602, 1601, 1602}, run5994[5] = {801, 801, 800, 801, 801};
  if (rateDen == 1 || rateNum == 24000) return frames * 48000 * rateDen / rateNum;
  const int* run = rateNum == 30000 ? run2997 : run5994;
  int64_t total = 0;
  for (int64_t i = 0; i < frames; ++i) total += run[i % 5];
  return total;
}

// The written file's decoded pictures are the reference's first .. end - 1,
// exactly (the same pictures, decoded by the same decoder), and its sound
// the reference's samples over those frames.
// An MXF file holds whole frames of sound: up to a frame's last samples
// come from beyond the range, or are silence past the clip's end.
void ExpectSameContent(const std::string& path, const Reference& reference, int64_t first, int64_t end, int rateNum,
                       int rateDen) {
  const bool mxf = path.size() > 4 && path.substr(path.size() - 4) == ".mxf";
  const std::vector<Picture> pictures = DecodeVideo(path);
  ASSERT_EQ(int64_t(pictures.size()), end - first);
  for (int64_t i = 0; i < end - first; ++i) {
    const Picture& want = reference.pictures.at(size_t(first + i));
    for (int p = 0; p < 3; ++p)
      ASSERT_TRUE(pictures[size_t(i)].plane[p] == want.plane[p]) << "frame " << first + i << " plane " << p;
  }
  const auto samples = DecodeAudio(path);
  ASSERT_EQ(samples.size(), reference.samples.size());
  const bool toTheEnd = size_t(end) == reference.pictures.size();
  for (size_t c = 0; c < samples.size(); ++c) {
    const auto& all = reference.samples[c];
    const int64_t from = SampleAt(first, rateNum, rateDen);
    const int64_t to = mxf        ? from + MxfSamples(end - first, rateNum, rateDen)
                       : toTheEnd ? int64_t(all.size())
                                  : SampleAt(end, rateNum, rateDen);
    std::vector<int32_t> want(all.begin() + from, all.begin() + std::min<int64_t>(to, int64_t(all.size())));
    want.resize(size_t(to - from), 0);
    ASSERT_EQ(samples[c].size(), want.size()) << "channel " << c;
    EXPECT_TRUE(samples[c] == want) << "channel " << c;
  }
}

class RewrapTake : public ::testing::Test {
 protected:
  void SetUp() override {
    cardgen::CardOptions options;
    options.format = "1080i59.94";
    options.audio = "stereo16";
    options.clips = 2;
    options.frames = 20;
    options.take = true;
    options.spanCards = 2;
    options.gop = cardgen::GopMode::Open;
    options.startTimecode = "01:00:00:00";
    cards = MakeCards(dir.Path(), options);
    reference = DecodeTake(cards, cards.manifest.takes[0].mp4s);
    ASSERT_EQ(reference.pictures.size(), 40u);
  }
  TempDir dir;
  Cards cards;
  Reference reference;
};

TEST_F(RewrapTake, EveryContainerHoldsTheWholeTakeFromBothCards) {
  struct Case {
    const char* name;
    const char* format;  // libavformat's reader
    const char* audioCodec;
  };
  const Case cases[] = {
      {"take.mov", "mov,mp4,m4a,3gp,3g2,mj2", "pcm_s16be"},
      {"take.mxf", "mxf", "pcm_s16le"},
      {"take.mkv", "matroska,webm", "pcm_s16le"},
      {"take.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "pcm_s16be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.Sub(c.name);
    // Opening the take's second clip gives the whole take too.
    const RunResult run = RunQelvex({"rewrap", cards.TakeMp4(0, 1), out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("wrote " + out + " (", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("40 frames 0 to 39"), std::string::npos) << run.out;
    const ContainerProbe probe = ProbeContainer(out);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.formatName, c.format);
    EXPECT_EQ(probe.videoCodec, "mpeg2video");
    EXPECT_EQ(probe.width, 1920);
    EXPECT_EQ(probe.height, 1080);
    EXPECT_EQ(probe.rateNum, 30000);
    EXPECT_EQ(probe.rateDen, 1001);
    EXPECT_EQ(probe.fieldOrder, "tt");
    EXPECT_EQ(probe.sarNum, 1);
    EXPECT_EQ(probe.sarDen, 1);
    EXPECT_EQ(probe.profile, 4);
    EXPECT_EQ(probe.level, 4);
    EXPECT_EQ(probe.pictures.size(), 40u);
    EXPECT_EQ(probe.timecode, "01:00:00:00");
    // The take as the second card's index names it.
    EXPECT_EQ(probe.title, cards.manifest.takes[1].name);
    EXPECT_FALSE(probe.creationTime.empty());
    EXPECT_EQ(probe.audioCodecs, std::vector<std::string>{c.audioCodec});
    EXPECT_EQ(probe.audioChannels, 2);
    EXPECT_EQ(probe.sampleRate, 48000);
    EXPECT_EQ(probe.audioSamples, int64_t(reference.samples.at(0).size()));
    ExpectSameContent(out, reference, 0, 40, 30000, 1001);
  }
}

TEST_F(RewrapTake, RangeWidensToTheGopsItNeeds) {
  struct Case {
    const char* range;
    int64_t first, end;  // written
    const char* said;
    const char* timecode;
  };
  const Case cases[] = {
      // Frame 21 (a B picture of the second card's first GOP): that GOP,
      // which ends where the next one's leading pictures begin.
      {"21:22", 20, 33, "range: frames 20 to 32 (widened", "01:00:00:20"},
      // Frame 14 is shown before the I picture of frame 15 but refers to
      // the GOP before it: both GOPs of the first card.
      {"14:16", 0, 20, "range: frames 0 to 19 (widened", "01:00:00:00"},
      {"20:33", 20, 33, "range: frames 20 to 32\n", "01:00:00:20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const std::string out = dir.Sub(std::string("range-") + c.range + ".mxf");
    const RunResult run = RunQelvex({"rewrap", cards.TakeMp4(0, 0), out, "--range", c.range});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(c.said, 0), 0u) << run.out;
    EXPECT_NE(run.out.find("wrote " + out), std::string::npos) << run.out;
    const ContainerProbe probe = ProbeContainer(out);
    EXPECT_EQ(int64_t(probe.pictures.size()), c.end - c.first);
    EXPECT_EQ(probe.timecode, c.timecode);
    ExpectSameContent(out, reference, c.first, c.end, 30000, 1001);
  }
}

// Drop-frame and half-step timecodes as the importer reports them, at the
// first frame written; every channel layout at its stored width.
TEST(RewrapTimecode, AsTheImporterReportsItAtTheFirstFrameWritten) {
  struct Case {
    const char* name;
    const char* format;
    const char* audio;
    const char* start;
    bool dropFrame, halfStep;
    const char* range;  // or empty
    const char* out;
    int64_t first, end;
    const char* timecode;
    const char* audioCodec;
    int channels;
  };
  const Case cases[] = {
      // 00:00:59;28 + 15 frames crosses a minute that drops 00 and 01.
      {"drop-frame", "1080i59.94", "2stereo24", "00:00:59:28", true, false, "16:17", "c.mov", 15, 20, "00:01:00;15",
       "pcm_s24be", 4},
      // Half steps: the importer doubles the frame number (12 -> 24).
      {"half-step", "720p59.94", "1x16", "10:00:00:12", false, true, "", "c.mxf", 0, 20, "10:00:00:24", "pcm_s16le",
       1},
      {"half-step, ranged", "720p59.94", "1x16", "10:00:00:12", false, true, "13:14", "c.mxf", 12, 20, "10:00:00:36",
       "pcm_s16le", 1},
      {"25 fps to midnight", "1080i50", "4x24", "23:59:59:24", false, false, "", "c.mkv", 0, 20, "23:59:59:24",
       "pcm_s24le", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    cardgen::CardOptions options;
    options.format = c.format;
    options.audio = c.audio;
    options.frames = 20;
    options.startTimecode = c.start;
    options.dropFrame = c.dropFrame;
    options.halfStep = c.halfStep;
    const Cards cards = MakeCards(dir.Path(), options);
    const Reference reference = DecodeTake(cards, {cards.manifest.clips[0].mp4});
    const std::string out = dir.Sub(c.out);
    std::vector<std::string> args{"rewrap", cards.Mp4(0), out};
    if (*c.range) args.insert(args.end(), {"--range", c.range});
    const RunResult run = RunQelvex(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("timecode " + std::string(c.timecode)), std::string::npos) << run.out;
    const ContainerProbe probe = ProbeContainer(out);
    EXPECT_EQ(probe.timecode, c.timecode);
    EXPECT_EQ(probe.audioCodecs, std::vector<std::string>{c.audioCodec});
    EXPECT_EQ(probe.audioChannels, c.channels);
    ExpectSameContent(out, reference, c.first, c.end, cards.manifest.frameRateNum, cards.manifest.frameRateDen);
  }
}

class RewrapOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    cardgen::CardOptions options;
    options.format = "720p25";
    options.audio = "stereo16";
    options.frames = 30;
    cards = MakeCards(dir.Path(), options);
  }
  TempDir dir;
  Cards cards;
};

TEST_F(RewrapOutput, AnExistingFileNeedsForce) {
  const std::string out = dir.Sub("clip.mov");
  std::ofstream(out) << "the user's own file";
  const RunResult refused = RunQelvex({"rewrap", cards.Mp4(0), out});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "qelvex: " + out + ": the file exists; give another name, or add --force to replace it\n");
  EXPECT_EQ(ReadText(out), "the user's own file");
  const RunResult forced = RunQelvex({"rewrap", cards.Mp4(0), out, "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ProbeContainer(out).pictures.size(), 30u);
}

TEST_F(RewrapOutput, AFailureLeavesNoPartialFileAndTheOldOneAsItWas) {
  const std::string out = dir.Sub("clip.mkv");
  std::ofstream(out) << "the user's own file";
  // The disk fills up after 100 kB: writes fail instead of ending the program.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 100 * 1024;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const RunResult run = RunQelvex({"rewrap", cards.Mp4(0), out, "--force"});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("qelvex: " + out + ": ", 0), 0u) << run.err;
  EXPECT_EQ(ReadText(out), "the user's own file");
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

TEST(RewrapInterrupted, LeavesNoPartialFile) {
  TempDir dir;
  cardgen::CardOptions options;
  options.format = "720p25";
  options.frames = 150;
  const Cards cards = MakeCards(dir.Path(), options);
  const std::string out = dir.Sub("clip.mxf");
  // Interrupted as soon as the file is being written.
  const RunResult run = RunQelvexAndSignal({"rewrap", cards.Mp4(0), out}, dir.Sub(".clip.mxf.partial"), SIGINT);
  EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
  EXPECT_EQ(run.err, "qelvex: " + out + ": interrupted; nothing was written\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(dir.Sub(".clip.mxf.partial")));
}

TEST_F(RewrapOutput, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string mp4 = cards.Mp4(0);
  const Case cases[] = {
      {{"rewrap", mp4, dir.Sub("clip.avi")},
       "qelvex: " + dir.Sub("clip.avi") +
           ": the name must end in .mov, .mxf, .mkv or .mp4 (see qelvex rewrap --help)\n"},
      {{"rewrap", mp4}, "qelvex: rewrap takes a clip file and an output file (see qelvex rewrap --help)\n"},
      {{"rewrap", mp4, dir.Sub("a.mov"), "--range", "40:50"},
       "qelvex: --range 40:50: the clip has 30 frames (0 to 29) (see qelvex rewrap --help)\n"},
      {{"rewrap", "--all", dir.Sub("cards"), dir.Sub("all"), "--format", "avi"},
       "qelvex: --format avi: expected mov, mxf, mkv or mp4 (see qelvex rewrap --help)\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunQelvex(c.args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_FALSE(fs::exists(dir.Sub("a.mov")));
}

// --all: one file per take or lone clip of the card, named after it.
TEST(RewrapAll, OneFilePerTakeOrClip) {
  TempDir dir;
  cardgen::CardOptions options;
  options.format = "720p25";
  options.audio = "none";
  options.clips = 3;
  options.frames = 4;
  const Cards cards = MakeCards(dir.Path(), options);
  const std::string out = dir.Sub("rewrapped");
  const RunResult run =
      RunQelvex({"rewrap", "--all", (cards.root / cards.manifest.cards[0].name).string(), out, "--format", "mkv"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const auto& clip : cards.manifest.clips) {
    const std::string file = (fs::path(out) / (clip.name + ".mkv")).string();
    EXPECT_NE(run.out.find("wrote " + file + " ("), std::string::npos) << run.out;
    const ContainerProbe probe = ProbeContainer(file);
    EXPECT_EQ(probe.pictures.size(), 4u) << file;
    EXPECT_TRUE(probe.audioCodecs.empty()) << file;
  }
}

// Clips that begin inside a GOP of their MP4 files (three pictures of it
// before each clip's first frame): the pictures before the clip are not
// handed over, so the frames that need them cannot be copied. At the front
// of what is asked they are left out with a warning; inside a take (its
// second file) the take is refused, and ranges around them work.
TEST(RewrapInsideAGop, LeavesOutOrRefusesWhatCannotBeCopied) {
  TempDir dir;
  cardgen::CardOptions options;
  options.format = "1080i59.94";
  options.audio = "stereo16";
  options.clips = 2;
  options.frames = 20;
  options.take = true;
  options.frameOffset = 3;
  const Cards cards = MakeCards(dir.Path(), options);
  // Clip frame f of the take is picture f + 3 of the first file, f - 20 + 3 of the second.
  std::vector<Picture> pictures[2] = {DecodeVideo(cards.TakeMp4(0, 0)), DecodeVideo(cards.TakeMp4(0, 1))};
  ASSERT_EQ(pictures[0].size(), 23u);
  struct Case {
    const char* range;
    int status;
    int64_t first, end;  // written
    const char* err;     // the start of what stderr says
  };
  const Case cases[] = {
      {"", 2, 0, 0, ": frames 20 to 31 refer to pictures the importer does not hand over"},
      {"0:20", 0, 12, 20, "qelvex: warning: "},
      {"3:5", 2, 0, 0, ": frames 3 to 4 refer to pictures before the clip's first frame in its media file"},
      {"32:40", 0, 32, 40, ""},
  };
  const std::string clip = cards.TakeMp4(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const std::string out = dir.Sub(std::string("gop") + c.range + ".mkv");
    std::vector<std::string> args{"rewrap", clip, out};
    if (*c.range) args.insert(args.end(), {"--range", c.range});
    const RunResult run = RunQelvex(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    if (c.first == 12) {
      EXPECT_NE(run.err.find("frames 0 to 11 refer to pictures before the clip's first frame"), std::string::npos)
          << run.err;
    }
    const std::vector<Picture> written = DecodeVideo(out);
    ASSERT_EQ(int64_t(written.size()), c.end - c.first);
    for (int64_t f = c.first; f < c.end; ++f) {
      const Picture& want = f < 20 ? pictures[0][size_t(f + 3)] : pictures[1][size_t(f - 20 + 3)];
      EXPECT_TRUE(written[size_t(f - c.first)].plane[0] == want.plane[0]) << "frame " << f;
    }
    EXPECT_EQ(ProbeContainer(out).timecode, c.first == 12 ? "10:00:00:12" : "10:00:01:02");
  }
}

// A take whose second card is not here: rewrap writes what is here and says
// what is missing, or with --strict writes nothing.
TEST(RewrapMissingCard, WritesWhatIsHereOrNothingWhenStrict) {
  TempDir dir;
  const Cards cards = MakeTakeMissingItsSecondCard(dir.Path());
  const std::string clip = cards.TakeMp4(0, 0);
  const std::string warning =
      "qelvex: warning: " + clip + ": take " + cards.manifest.takes[0].name + " continues on another card";

  const std::string out = dir.Sub("here.mov");
  const RunResult run = RunQelvex({"rewrap", clip, out});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind(warning, 0), 0u) << run.err;
  EXPECT_EQ(ProbeContainer(out).pictures.size(), 6u);

  const std::string strictOut = dir.Sub("strict.mov");
  const RunResult strict = RunQelvex({"rewrap", clip, strictOut, "--strict"});
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.err.rfind(warning, 0), 0u) << strict.err;
  EXPECT_NE(strict.err.find(": part of the take is missing and --strict was given; nothing was written for it\n"),
            std::string::npos)
      << strict.err;
  EXPECT_FALSE(fs::exists(strictOut));
}

}  // namespace
}  // namespace clitest
