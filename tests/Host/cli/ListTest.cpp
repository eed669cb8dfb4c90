// list and export --all on whole cards: every take (also one that spans
// sibling cards, listed once) and lone clip, with what is missing or
// damaged named under it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CliTestSupport.h"
#include "ParseJson.h"

namespace clitest {
namespace {

std::vector<std::string> Strings(const pt::ptree& tree, const std::string& key) {
  std::vector<std::string> out;
  for (const auto& item : tree.get_child(key)) out.push_back(item.second.get_value<std::string>());
  return out;
}

const char kHeader[] =
    "NAME   KIND FRAMES DURATION     START        END          FORMAT           AUDIO        CARDS\n";

TEST(List, ATakeOverTwoCardsIsListedOnceWhereverItIsAskedFor) {
  TempDir dir;
  cardgen::CardOptions options;
  options.format = "1080i59.94";
  options.audio = "2stereo24";
  options.clips = 3;
  options.frames = 4;
  options.take = true;
  options.spanCards = 2;
  options.startTimecode = "01:00:00:00";
  const Cards cards = MakeCards(dir.Path(), options);
  const std::string row =
      "T0001  take     12 0:00:00.400  01:00:00:00  01:00:00:11  1920x1080 29.97i 4 ch 24-bit  CARD_1, CARD_2\n";
  const std::string card1 = (cards.root / "CARD_1").string(), card2 = (cards.root / "CARD_2").string();

  const RunResult one = RunQelvex({"list", card1});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(one.out, "card CARD_1 (" + card1 + ")\n\n" + kHeader + row);

  // From the folder that holds both cards: the two cards' takes are one
  // recording.
  const RunResult both = RunQelvex({"list", cards.root.string()});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, "card CARD_1 (" + card1 + ")\ncard CARD_2 (" + card2 + ")\n\n" + kHeader + row);

  // The second card's own take is the same recording under its own name.
  const RunResult json = RunQelvex({"list", card2, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const pt::ptree tree = ParseJson(json.out);
  ASSERT_EQ(tree.get_child("recordings").size(), 1u);
  const pt::ptree& take = tree.get_child("recordings").front().second;
  EXPECT_EQ(take.get<std::string>("name"), "T0002");
  EXPECT_EQ(take.get<std::string>("kind"), "take");
  EXPECT_EQ(take.get<int>("frames"), 12);
  EXPECT_EQ(take.get<std::string>("startTimecode"), "01:00:00:00");
  EXPECT_EQ(take.get<std::string>("endTimecode"), "01:00:00:11");
  EXPECT_EQ(take.get<int>("audio.channels"), 4);
  EXPECT_EQ(Strings(take, "cards"), (std::vector<std::string>{"CARD_1", "CARD_2"}));
  std::vector<std::string> paths;
  for (const auto& f : take.get_child("files")) paths.push_back(f.second.get<std::string>("path"));
  EXPECT_EQ(paths, (std::vector<std::string>{cards.TakeMp4(1, 0), cards.TakeMp4(1, 1), cards.TakeMp4(1, 2)}));
  EXPECT_TRUE(take.get_child("problems").empty());
}

TEST(List, NamesWhatIsMissingOrDamaged) {
  TempDir dir;
  cardgen::CardOptions options;
  options.format = "720p50";
  options.audio = "none";
  options.clips = 2;
  options.frames = 3;
  options.faults = {cardgen::Fault{"unlisted", -1, 1}};  // a third clip folder the index does not list
  const Cards cards = MakeCards(dir.Path(), options);
  const fs::path card = cards.root / "CARD";
  fs::remove(card / "BPAV/CLPR/C0002/C0002I01.PPN");

  const RunResult run = RunQelvex({"list", card.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "card CARD (" + card.string() +
                ")\n"
                "  ! the clip folder C0003 is not listed in the card index\n\n" +
                kHeader +
                "C0001  clip      3 0:00:00.060  10:00:00:00  10:00:00:02  1280x720 50p     none         CARD\n"
                "C0002  clip      - -            -            -            -                -            CARD\n"
                "  ! cannot be opened: " +
                cards.Mp4(1) + ": not a clip of a camera card: the clip has no picture index (.PPN file) in " +
                (card / "BPAV/CLPR/C0002").string() + "\n");

  // A damaged card index: which file and line, and that the MP4 files may
  // still be readable.
  std::ofstream(card / "BPAV/MEDIAPRO.XML", std::ios::app) << "<Material uri=\"./oops";
  const RunResult damaged = RunQelvex({"list", card.string(), "--json"});
  ASSERT_EQ(damaged.status, 0) << damaged.err;
  const pt::ptree tree = ParseJson(damaged.out);
  const std::vector<std::string> problems = Strings(tree.get_child("cards").front().second, "problems");
  ASSERT_FALSE(problems.empty()) << damaged.out;
  EXPECT_EQ(problems[0].rfind("the card index " + (card / "BPAV/MEDIAPRO.XML").string() + " is damaged at line ", 0),
            0u)
      << problems[0];
  EXPECT_NE(problems[0].find("MP4 file may still be readable"), std::string::npos) << problems[0];
}

TEST(List, RefusesWhatIsNotACard) {
  TempDir dir;
  const struct {
    std::string target;
    const char* reason;
  } cases[] = {
      {dir.Sub("nowhere"), "no such folder; give a card's folder"},
      {dir.Path().string(), "no camera card here: a card is a folder holding BPAV/MEDIAPRO.XML"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"list", "export"}) {
      const RunResult run = command == std::string("list")
                                ? RunQelvex({"list", c.target})
                                : RunQelvex({"export", "--all", c.target, "--out", dir.Sub("out")});
      EXPECT_EQ(run.status, 2) << command << " " << c.target;
      EXPECT_EQ(run.err.rfind("qelvex: " + c.target + ": " + c.reason, 0), 0u) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

TEST(ExportAll, OneFolderPerTakeOrLoneClipNamedAfterIt) {
  TempDir dir;
  cardgen::CardOptions options;
  options.format = "720p25";
  options.audio = "4x16";
  options.clips = 2;
  options.frames = 3;
  options.take = true;
  const Cards take = MakeCards(dir.Path() / "take", options);
  options.take = false;
  const Cards lone = MakeCards(dir.Path() / "lone", options);

  const std::string out = dir.Sub("out");
  const RunResult run = RunQelvex({"export", "--all", (take.root / "CARD").string(), "--out", out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadY4m(out + "/T0001/video.y4m").frames.size(), 6u);
  EXPECT_EQ(ReadWav(out + "/T0001/audio.wav").channels, 4);
  EXPECT_NE(run.out.find("wrote " + out + "/T0001/info.json"), std::string::npos) << run.out;

  const std::string out2 = dir.Sub("out2");
  const RunResult clips = RunQelvex({"export", "--all", (lone.root / "CARD").string(), "--out", out2});
  ASSERT_EQ(clips.status, 0) << clips.err;
  for (const char* name : {"C0001", "C0002"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadY4m((fs::path(out2) / name / "video.y4m").string()).frames.size(), 3u);
  }
}

}  // namespace
}  // namespace clitest
