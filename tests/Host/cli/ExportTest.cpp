// export of a take that spans two cards: every frame and sample against
// libavcodec's decode of the take's MP4 files one after another, the
// stream tags, info.json, and the progress bar only on a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <numeric>

#include "CliTestSupport.h"

namespace clitest {
namespace {

class TakeExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDir = new TempDir;
    cardgen::CardOptions options;
    options.format = "1080i59.94";
    options.audio = "stereo16";
    options.clips = 3;
    options.frames = 7;
    options.take = true;
    options.spanCards = 2;
    options.startTimecode = "01:00:00:00";
    sCards = new Cards(MakeCards(sDir->Path(), options));
    sRun = new RunResult(RunQelvex({"export", sCards->TakeMp4(0, 0), "--out", sDir->Sub("export")}));
  }
  static void TearDownTestSuite() {
    delete sRun;
    delete sCards;
    delete sDir;
  }
  static std::string Exported(const std::string& name) { return sDir->Sub("export/" + name); }

  static TempDir* sDir;
  static Cards* sCards;
  static RunResult* sRun;
};
TempDir* TakeExport::sDir = nullptr;
Cards* TakeExport::sCards = nullptr;
RunResult* TakeExport::sRun = nullptr;

TEST_F(TakeExport, ListsWhatItWroteOffATerminal) {
  ASSERT_EQ(sRun->status, 0) << sRun->err;
  EXPECT_EQ(sRun->err, "");  // no progress bar, no warnings
  EXPECT_EQ(sRun->out, "wrote " + Exported("video.y4m") + " (21 frames, 1920x1080 upper field first at 29.97 fps)\n" +
                           "wrote " + Exported("audio.wav") +
                           " (33633 sample frames, 2 channels, 48000 Hz, 16 bits)\n" + "wrote " +
                           Exported("info.json") + " (what qelvex info --json shows)\n");
  // The take really spans two cards, and the export starts from its first clip.
  const auto& take = sCards->manifest.takes.at(0);
  ASSERT_EQ(take.mp4s.size(), 3u);
  EXPECT_NE(take.mp4s.front().substr(0, take.mp4s.front().find('/')),
            take.mp4s.back().substr(0, take.mp4s.back().find('/')));
}

TEST_F(TakeExport, VideoMatchesTheFilesDecodedOneAfterAnother) {
  ASSERT_EQ(sRun->status, 0) << sRun->err;
  const Y4m y4m = ReadY4m(Exported("video.y4m"));
  std::vector<Picture> reference;
  for (const auto& mp4 : sCards->manifest.takes[0].mp4s)
    for (auto& picture : DecodeVideo((sCards->root / mp4).string())) reference.push_back(std::move(picture));
  ASSERT_EQ(int(reference.size()), sCards->manifest.takes[0].totalFrames);
  ASSERT_EQ(y4m.frames.size(), reference.size());
  double sum = 0, worst = 99;
  for (size_t i = 0; i < reference.size(); ++i) {
    const double psnr = Psnr(y4m.frames[i], reference[i]);
    EXPECT_GE(psnr, 55.0) << "frame " << i;
    sum += psnr;
    worst = std::min(worst, psnr);
  }
  EXPECT_GE(sum / double(reference.size()), 60.0) << "worst " << worst;
}

TEST_F(TakeExport, StreamTagsDescribeTheClip) {
  ASSERT_EQ(sRun->status, 0) << sRun->err;
  const Y4m y4m = ReadY4m(Exported("video.y4m"));
  const std::map<char, std::string> want{{'W', "1920"}, {'H', "1080"},     {'F', "30000:1001"},          {'I', "t"},
                                         {'A', "1:1"},  {'C', "420mpeg2"}, {'X', "TIMECODE=01:00:00:00"}};
  EXPECT_EQ(y4m.tags, want);
}

TEST_F(TakeExport, AudioEqualsTheStoredSamples) {
  ASSERT_EQ(sRun->status, 0) << sRun->err;
  const Wav wav = ReadWav(Exported("audio.wav"));
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.sampleRate, 48000);
  EXPECT_EQ(wav.bits, 16);
  std::vector<std::vector<int32_t>> reference(2);
  for (const auto& mp4 : sCards->manifest.takes[0].mp4s) {
    const auto channels = DecodeAudio((sCards->root / mp4).string());
    ASSERT_EQ(channels.size(), 2u) << mp4;
    for (size_t c = 0; c < 2; ++c) reference[c].insert(reference[c].end(), channels[c].begin(), channels[c].end());
  }
  ASSERT_EQ(wav.samples.size(), 2u);
  for (size_t c = 0; c < 2; ++c) {
    ASSERT_EQ(wav.samples[c].size(), reference[c].size()) << "channel " << c;
    const auto mismatch = std::mismatch(wav.samples[c].begin(), wav.samples[c].end(), reference[c].begin());
    EXPECT_TRUE(mismatch.first == wav.samples[c].end())
        << "channel " << c << " differs at sample frame " << (mismatch.first - wav.samples[c].begin());
  }
}

TEST_F(TakeExport, InfoJsonIsWhatInfoShows) {
  ASSERT_EQ(sRun->status, 0) << sRun->err;
  const RunResult info = RunQelvex({"info", sCards->TakeMp4(0, 0), "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(ReadText(Exported("info.json")), info.out);
}

TEST(ExportProgress, DrawnOnATerminal) {
  TempDir dir;
  cardgen::CardOptions options;
  options.format = "720p25";
  options.audio = "1x16";
  options.frames = 6;
  const Cards cards = MakeCards(dir.Path(), options);
  const RunResult run = RunQelvexOnTerminal({"export", cards.Mp4(0), "--out", dir.Sub("export")});
  ASSERT_EQ(run.status, 0) << run.out;
  // The bar is redrawn in place and cleared at the end; the written files
  // are listed for a person to see.
  EXPECT_NE(run.out.find("\r["), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("6/6 frames"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" left"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\r\x1b[K"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("wrote " + dir.Sub("export/video.y4m")), std::string::npos) << run.out;
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

TEST(ExportInterrupted, RemovesThePartlyWrittenVideo) {
  TempDir dir;
  cardgen::CardOptions options;
  options.frames = 60;
  const Cards cards = MakeCards(dir.Path(), options);
  const std::string video = dir.Sub("export/video.y4m");
  const RunResult run = RunQelvexAndSignal({"export", cards.Mp4(0), "--out", dir.Sub("export")}, video, SIGINT);
  // Ended by the signal itself, after cleaning up.
  EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
  EXPECT_EQ(run.err, "qelvex: " + cards.Mp4(0) + ": interrupted\n");
  EXPECT_FALSE(fs::exists(video));
  EXPECT_FALSE(fs::exists(dir.Sub("export/audio.wav")));
  EXPECT_FALSE(fs::exists(dir.Sub("export/info.json")));
  EXPECT_FALSE(fs::exists(dir.Sub("export"))) << "the folder the export made stays behind";
}

// export writes into a new or empty folder; --force replaces its own files
// only, and a clip without sound leaves no older audio.wav beside them.
TEST(ExportFolder, FreshOrForced) {
  TempDir dir;
  cardgen::CardOptions options;
  options.format = "720p25";
  options.frames = 3;
  options.audio = "none";
  const Cards cards = MakeCards(dir.Path(), options);
  const std::string out = dir.Sub("export");
  fs::create_directories(out);
  std::ofstream(out + "/audio.wav") << "an older export's sound";
  std::ofstream(out + "/notes.txt") << "the user's own file";

  const RunResult refused = RunQelvex({"export", cards.Mp4(0), "--out", out});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "qelvex: " + out +
                             ": the folder exists and is not empty; give a new folder, or add --force "
                             "to replace video.y4m, audio.wav and info.json in it\n");
  EXPECT_FALSE(fs::exists(out + "/video.y4m"));

  const RunResult forced = RunQelvex({"export", cards.Mp4(0), "--out", out, "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(fs::exists(out + "/video.y4m") && fs::exists(out + "/info.json"));
  EXPECT_FALSE(fs::exists(out + "/audio.wav"));
  EXPECT_EQ(ReadText(out + "/notes.txt"), "the user's own file");
  EXPECT_EQ(forced.out.find("audio.wav"), std::string::npos) << forced.out;
}

TEST(Demo, MakesATakeOverTwoCardsAndSaysWhereItIs) {
  TempDir dir;
  const std::string root = dir.Sub("demo");
  const RunResult run = RunQelvex({"demo", root});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Done. Everything is in " + root), std::string::npos) << run.out;
  for (const char* name : {"video.y4m", "audio.wav", "info.json"})
    EXPECT_NE(run.out.find("wrote:   " + root + "/export/" + name), std::string::npos) << name;
  EXPECT_TRUE(fs::is_directory(root + "/cards/DEMO_1/BPAV") && fs::is_directory(root + "/cards/DEMO_2/BPAV"));

  const std::string info = ReadText(root + "/export/info.json");
  for (const char* field : {"\"mediaFiles\": 4", "\"width\": 1920", "\"height\": 1080", "\"interlaced\": true",
                            "\"channels\": 2", "\"startTimecode\": \"01:00:00:00\""})
    EXPECT_NE(info.find(field), std::string::npos) << field;
  // Every frame of the take is in the stream, nothing more.
  const size_t frame = 6 + 1920 * 1080 * 3 / 2;
  std::string header;
  std::ifstream video(root + "/export/video.y4m", std::ios::binary);
  std::getline(video, header);
  EXPECT_EQ(fs::file_size(root + "/export/video.y4m"), header.size() + 1 + 180 * frame) << header;
}

}  // namespace
}  // namespace clitest
