// info --json against the manifest the card generator wrote with the cards:
// what the importer serves is what is on the card.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

#include "CliTestSupport.h"
#include "ParseJson.h"

namespace clitest {
namespace {

std::vector<int64_t> IntArray(const pt::ptree& tree, const std::string& key) {
  std::vector<int64_t> values;
  for (const auto& item : tree.get_child(key)) values.push_back(item.second.get_value<int64_t>());
  return values;
}

struct InfoCase {
  const char* name;
  const char* format;
  const char* audio;
  int clips;
  int spanCards;
  const char* startTimecode;
  bool dropFrame;
  bool halfStep;
  int channels;  // 0: no audio
  int bits;
  std::vector<int64_t> pixelAspect;
  const char* endTimecode;  // of the last frame
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class InfoJson : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoJson, MatchesTheManifest) {
  const InfoCase& c = GetParam();
  TempDir dir;
  cardgen::CardOptions options;
  options.format = c.format;
  options.audio = c.audio;
  options.clips = c.clips;
  options.frames = 4;
  options.take = c.clips > 1;
  options.spanCards = c.spanCards;
  options.startTimecode = c.startTimecode;
  options.dropFrame = c.dropFrame;
  options.halfStep = c.halfStep;
  const Cards cards = MakeCards(dir.Path(), options);
  const cardgen::Manifest& m = cards.manifest;
  const std::string file = options.take ? cards.TakeMp4(0, 0) : cards.Mp4(0);

  const RunResult run = RunQelvex({"info", file, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const pt::ptree info = ParseJson(run.out);

  const size_t files = options.take ? m.takes[0].mp4s.size() : 1;
  const int frames = options.take ? m.takes[0].totalFrames : m.clips[0].frames;
  EXPECT_EQ(info.get<std::string>("file"), file);
  EXPECT_EQ(info.get<size_t>("mediaFiles"), files);
  EXPECT_EQ(info.get<int>("frames"), frames);
  EXPECT_EQ(info.get<int>("width"), m.width);
  EXPECT_EQ(info.get<int>("height"), m.height);
  EXPECT_EQ(IntArray(info, "frameRate"), (std::vector<int64_t>{m.frameRateNum, m.frameRateDen}));
  EXPECT_EQ(info.get<bool>("interlaced"), m.interlaced);
  EXPECT_EQ(info.get<std::string>("fieldOrder"), m.interlaced ? "upper" : "progressive");
  EXPECT_EQ(IntArray(info, "pixelAspect"), c.pixelAspect);
  EXPECT_EQ(info.get<std::string>("codec"), m.codec);
  EXPECT_GT(info.get<int64_t>("videoBitrate"), 0);
  EXPECT_EQ(info.get<std::string>("startTimecode"), m.clips[0].startTimecode);
  EXPECT_EQ(info.get<bool>("dropFrame"), c.dropFrame);
  EXPECT_FALSE(info.get<std::string>("creationDate").empty());
  EXPECT_NE(info.get<std::string>("analysisDetails").find(m.clips[0].name), std::string::npos);
  EXPECT_EQ(info.get<std::string>("endTimecode"), c.endTimecode);

  // What the card index and the clip's metadata say: names, umids, the
  // camera, and every media file with its card and frames.
  EXPECT_EQ(info.get<std::string>("clip.name"), m.clips[0].name);
  EXPECT_EQ(info.get<std::string>("clip.umid"), m.clips[0].umid);
  if (options.take) {
    EXPECT_EQ(info.get<std::string>("take.name"), m.takes[0].name);
    EXPECT_EQ(info.get<std::string>("take.umid"), m.takes[0].umid);
  } else {
    EXPECT_EQ(info.get<std::string>("take"), "null");
  }
  EXPECT_EQ(info.get<std::string>("camera.maker"), "Qelvex");
  EXPECT_EQ(info.get<std::string>("camera.model"), "qelvex-cardgen");
  EXPECT_EQ(info.get<std::string>("camera.serial"), "0000001");
  std::vector<std::string> paths, cardsOfFiles;
  std::vector<int> fileFrames;
  for (const auto& item : info.get_child("files")) {
    paths.push_back(item.second.get<std::string>("path"));
    cardsOfFiles.push_back(item.second.get<std::string>("card"));
    fileFrames.push_back(item.second.get<int>("frames"));
  }
  std::vector<std::string> wantPaths, wantCards;
  for (size_t i = 0; i < files; ++i) {
    wantPaths.push_back((cards.root / m.clips[i].mp4).string());
    wantCards.push_back(m.clips[i].card);
  }
  EXPECT_EQ(paths, wantPaths);
  EXPECT_EQ(cardsOfFiles, wantCards);
  EXPECT_EQ(fileFrames, std::vector<int>(files, 4));
  EXPECT_TRUE(info.get_child("missing").empty());

  if (c.channels == 0) {
    EXPECT_EQ(info.get<std::string>("audio"), "null");
  } else {
    int64_t samples = 0;
    for (size_t i = 0; i < files; ++i) samples += m.clips[i].audioSamples;
    EXPECT_EQ(info.get<int>("audio.channels"), c.channels);
    EXPECT_EQ(info.get<int>("audio.sampleRate"), 48000);
    EXPECT_EQ(info.get<int>("audio.bitsPerSample"), c.bits);
    EXPECT_EQ(info.get<int64_t>("audio.sampleFrames"), samples);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, InfoJson,
    ::testing::Values(
        InfoCase{"TakeOverTwoCards",
                 "1080i59.94",
                 "stereo16",
                 3,
                 2,
                 "01:00:00:00",
                 false,
                 false,
                 2,
                 16,
                 {1, 1},
                 "01:00:00:11"},
        InfoCase{"DropFrame", "1080i59.94", "2x24", 1, 1, "00:59:59;28", true, false, 2, 24, {1, 1}, "01;00;00;01"},
        InfoCase{
            "AnamorphicSilent", "1440p25", "none", 1, 1, "10:00:00:00", false, false, 0, 0, {4, 3}, "10:00:00:03"},
        InfoCase{
            "HalfStepMono", "720p59.94", "1x24", 2, 1, "00:10:00:20", false, true, 1, 24, {1, 1}, "00:10:00:47"}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

TEST(InfoText, ShowsTheTakeForAPerson) {
  TempDir dir;
  cardgen::CardOptions options;
  options.clips = 2;
  options.frames = 4;
  options.take = true;
  options.spanCards = 2;
  options.startTimecode = "01:00:00:00";
  const Cards cards = MakeCards(dir.Path(), options);
  const RunResult run = RunQelvex({"info", cards.TakeMp4(0, 0)});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string card1 = cards.manifest.clips[0].card, card2 = cards.manifest.clips[1].card;
  for (const std::string& line : std::vector<std::string>{
           "  media files      2\n", "    C0001 on " + card1 + ", 4 frames: " + cards.Mp4(0) + "\n",
           "    C0002 on " + card2 + ", 4 frames: " + cards.Mp4(1) + "\n",
           "  take             T0001 (umid " + cards.manifest.takes[0].umid + ")\n",
           "  end timecode     01:00:00:07 (last frame)\n",
           "  camera           Qelvex qelvex-cardgen, serial 0000001\n", "  frames           8 (0:00:00.266)\n",
           "  frame size       1920x1080\n", "  frame rate       29.97 fps (30000/1001)\n",
           "  field order      upper field first\n", "  start timecode   01:00:00:00\n",
           "  audio            2 channels, 48000 Hz, 16 bits, "})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
}

}  // namespace
}  // namespace clitest
