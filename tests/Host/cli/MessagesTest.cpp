// What a user sees when things go wrong: exit status 1 for a usage error and
// 2 when the file is not opened or reading fails, each time one plain line
// on stderr that names the file and the reason, and nothing on stdout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "CliTestSupport.h"

namespace clitest {
namespace {

// One line, from the program, no crash report or exception text.
void ExpectOnePlainLine(const RunResult& run, const std::string& start, const std::string& reason) {
  EXPECT_EQ(run.out, "");
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(run.err.compare(0, start.size(), start), 0) << run.err;
  EXPECT_NE(run.err.find(reason), std::string::npos) << "want \"" << reason << "\" in " << run.err;
  for (const char* noise : {"terminate", "what()", "Aborted", "exception", "Assert"})
    EXPECT_EQ(run.err.find(noise), std::string::npos) << run.err;
}

class Rejected : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDir = new TempDir;
    cardgen::CardOptions options;
    options.frames = 4;
    options.clips = 1;
    options.faults = {cardgen::Fault{"unlisted", -1, 1}};
    sCards = new Cards(MakeCards(sDir->Path(), options));
  }
  static void TearDownTestSuite() {
    delete sCards;
    delete sDir;
  }
  // A fresh copy of the card's tree, to damage.
  static fs::path CopyOfCard(const std::string& name) {
    const fs::path copy = sDir->Path() / name;
    fs::copy(sCards->root, copy, fs::copy_options::recursive);
    return copy;
  }
  static TempDir* sDir;
  static Cards* sCards;
};
TempDir* Rejected::sDir = nullptr;
Cards* Rejected::sCards = nullptr;

TEST_F(Rejected, MissingFileOrFolder) {
  const std::string missing = sDir->Sub("cards/CARD/BPAV/CLPR/C0009/C0009.MP4");
  ExpectOnePlainLine(RunQelvex({"info", missing}), "qelvex: " + missing + ": ",
                     "no such file (the folder " + sDir->Sub("cards/CARD/BPAV/CLPR/C0009") +
                         " does not exist; is the card inserted, and the path right?)");
  const std::string absent = sDir->Sub("cards/CARD/BPAV/CLPR/C0001/C0009.MP4");
  ExpectOnePlainLine(RunQelvex({"info", absent}), "qelvex: " + absent + ": ", "no such file");
  const std::string folder = sDir->Sub("cards/CARD/BPAV/CLPR/C0001");
  const RunResult run = RunQelvex({"info", folder});
  EXPECT_EQ(run.status, 2);
  ExpectOnePlainLine(run, "qelvex: " + folder + ": ", "is a folder");
}

TEST_F(Rejected, FileNotOnACard) {
  const std::string loose = sDir->Sub("loose.MP4");
  fs::copy_file(sCards->Mp4(0), loose);
  const RunResult run = RunQelvex({"info", loose});
  EXPECT_EQ(run.status, 2);
  ExpectOnePlainLine(run, "qelvex: " + loose + ": ", "not in a clip folder of a card");

  // A clip folder of the card that its card index does not list.
  const auto& clips = sCards->manifest.clips;
  ASSERT_EQ(clips.size(), 2u);
  ASSERT_FALSE(clips[1].listed);
  const std::string unlisted = sCards->Mp4(1);
  const RunResult other = RunQelvex({"info", unlisted});
  EXPECT_EQ(other.status, 2);
  ExpectOnePlainLine(other, "qelvex: " + unlisted + ": ", "does not list it");
}

TEST_F(Rejected, DamagedOrMissingIndex) {
  struct Damage {
    const char* name;
    void (*apply)(const fs::path& card);
    const char* reason;
  };
  const Damage damages[] = {
      {"cut-index",
       [](const fs::path& card) {
         const fs::path index = card / "CARD/BPAV/MEDIAPRO.XML";
         fs::resize_file(index, fs::file_size(index) / 2);
       },
       "is damaged at line "},
      {"entity-bomb",
       [](const fs::path& card) {
         // Entities that expand to a billion words: refused, not expanded.
         std::ofstream index(card / "CARD/BPAV/MEDIAPRO.XML", std::ios::trunc);
         index << "<?xml version=\"1.0\"?>\n<!DOCTYPE MediaProfile [\n<!ENTITY a0 \"lol lol lol lol lol\">\n";
         for (int i = 1; i < 10; ++i) {
           index << "<!ENTITY a" << i << " \"";
           for (int j = 0; j < 10; ++j) index << "&a" << i - 1 << ";";
           index << "\">\n";
         }
         index << "]>\n<MediaProfile>&a9;</MediaProfile>\n";
       },
       "is damaged at line "},
      {"no-index", [](const fs::path& card) { fs::remove(card / "CARD/BPAV/MEDIAPRO.XML"); }, "has no card index"},
      // The importer looks for the index by its exact name; so does the reason.
      {"index-in-lower-case",
       [](const fs::path& card) { fs::rename(card / "CARD/BPAV/MEDIAPRO.XML", card / "CARD/BPAV/mediapro.xml"); },
       "has no card index"},
      {"no-picture-index", [](const fs::path& card) { fs::remove(card / "CARD/BPAV/CLPR/C0001/C0001I01.PPN"); },
       "no picture index"},
      {"garbled-picture-index",
       [](const fs::path& card) {
         std::ofstream(card / "CARD/BPAV/CLPR/C0001/C0001I01.PPN", std::ios::binary | std::ios::trunc) << "garbage";
       },
       "could not be read"},
      {"metadata-size-disagrees",
       [](const fs::path& card) {
         const fs::path xml = card / "CARD/BPAV/CLPR/C0001/C0001M01.XML";
         std::string text;
         {
           std::ifstream in(xml, std::ios::binary);
           text.assign(std::istreambuf_iterator<char>(in), {});
         }
         const size_t at = text.find("pixel=\"");
         ASSERT_NE(at, std::string::npos);
         text.replace(at, text.find('"', at + 7) + 1 - at, "pixel=\"1280\"");
         std::ofstream(xml, std::ios::binary | std::ios::trunc) << text;
       },
       "is not the frame size the clip's metadata declares"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    const fs::path card = CopyOfCard(damage.name);
    damage.apply(card);
    const std::string clip = (card / "CARD/BPAV/CLPR/C0001/C0001.MP4").string();
    for (const char* command : {"info", "export"}) {
      const std::string out = (card / "export").string();
      const RunResult run =
          command == std::string("info") ? RunQelvex({command, clip}) : RunQelvex({command, clip, "--out", out});
      EXPECT_EQ(run.status, 2) << command;
      ExpectOnePlainLine(run, "qelvex: " + clip + ": not a clip of a camera card: ", damage.reason);
      if (std::string(damage.reason).find("damaged") != std::string::npos) {
        EXPECT_NE(run.err.find("the clip's MP4 file itself may still be readable"), std::string::npos) << run.err;
      }
      EXPECT_FALSE(fs::exists(out)) << "export left a folder behind";
    }
  }
}

TEST_F(Rejected, MissingMetadataFile) {
  const fs::path card = CopyOfCard("no-metadata");
  fs::remove(card / "CARD/BPAV/CLPR/C0001/C0001M01.XML");
  const std::string clip = (card / "CARD/BPAV/CLPR/C0001/C0001.MP4").string();
  const RunResult run = RunQelvex({"frames", clip, "--out", (card / "frames").string()});
  EXPECT_EQ(run.status, 2);
  ExpectOnePlainLine(run, "qelvex: " + clip + ": ", "the clip's metadata file is missing");
}

TEST_F(Rejected, UnwritableOutput) {
  const std::string blocked = sDir->Sub("blocked");
  std::ofstream(blocked) << "a file where the folder should go";
  const RunResult run = RunQelvex({"export", sCards->Mp4(0), "--out", blocked + "/export"});
  EXPECT_EQ(run.status, 2);
  ExpectOnePlainLine(run, "qelvex: " + blocked + "/export: ", blocked + " is not a folder; choose another place");

  // The sound into a folder that is not there.
  const std::string nowhere = sDir->Sub("nowhere/sound.wav");
  const RunResult audio = RunQelvex({"audio", sCards->Mp4(0), "--out", nowhere});
  EXPECT_EQ(audio.status, 2);
  ExpectOnePlainLine(audio, "qelvex: " + nowhere + ": ",
                     "the folder " + sDir->Sub("nowhere") + " does not exist; create it or choose another place");

  // A folder without write permission (root writes anywhere).
  if (::geteuid() != 0) {
    const std::string locked = sDir->Sub("locked");
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const RunResult denied = RunQelvex({"export", sCards->Mp4(0), "--out", locked + "/export"});
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(denied.status, 2);
    ExpectOnePlainLine(denied, "qelvex: " + locked + "/export: ",
                       "there is no permission to write in " + locked + "; choose a folder you can write to");
  }
}

TEST(Usage, ErrorsNameTheMistake) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Files need not exist: the words are checked before anything is opened.
  const Case cases[] = {
      {{"bogus"}, "qelvex: unknown command bogus (see qelvex --help)\n"},
      {{"help", "bogus"}, "qelvex: unknown command bogus (see qelvex --help)\n"},
      {{"info"}, "qelvex: info takes one clip file (see qelvex info --help)\n"},
      {{"info", "a.MP4", "b.MP4"}, "qelvex: info takes one clip file (see qelvex info --help)\n"},
      {{"info", "a.MP4", "--jsn"}, "qelvex: unknown option --jsn (see qelvex info --help)\n"},
      {{"info", "a.MP4", "-j"}, "qelvex: unknown option -j (see qelvex info --help)\n"},
      {{"info", "a.MP4", "--json=yes"}, "qelvex: --json takes no value (see qelvex info --help)\n"},
      {{"info", "a.MP4", "--help=yes"}, "qelvex: --help takes no value (see qelvex info --help)\n"},
      {{"frames", "a.MP4"}, "qelvex: frames needs --out DIR (see qelvex frames --help)\n"},
      {{"frames", "a.MP4", "--out"}, "qelvex: --out needs a value (see qelvex frames --help)\n"},
      {{"frames", "a.MP4", "--out", "d", "--format", "jpg"},
       "qelvex: --format jpg: expected png or y4m (see qelvex frames --help)\n"},
      {{"frames", "a.MP4", "--out", "d", "--size", "tiny"},
       "qelvex: --size tiny: expected full, half or quarter (see qelvex frames --help)\n"},
      {{"frames", "a.MP4", "--out", "d", "--range", "x:3"},
       "qelvex: --range x:3: expected A:B, A:, :B or N (frame numbers from 0) (see qelvex frames --help)\n"},
      {{"frames", "a.MP4", "--out", "d", "--range", "-1:3"},
       "qelvex: --range -1:3: expected A:B, A:, :B or N (frame numbers from 0) (see qelvex frames --help)\n"},
      {{"frames", "a.MP4", "--out", "d", "--range=5:5"},
       "qelvex: --range 5:5: the range holds no frame (see qelvex frames --help)\n"},
      {{"frames", "a.MP4", "--out", "d", "--range", "99999999999999999999"},
       "qelvex: --range 99999999999999999999: expected A:B, A:, :B or N (frame numbers from 0) (see qelvex frames "
       "--help)\n"},
      {{"audio", "a.MP4"}, "qelvex: audio needs --out FILE.wav (see qelvex audio --help)\n"},
      {{"audio", "a.MP4", "--out="}, "qelvex: audio needs --out FILE.wav (see qelvex audio --help)\n"},
      {{"export", "a.MP4"}, "qelvex: export needs --out DIR (see qelvex export --help)\n"},
      {{"export", "--out", "d"}, "qelvex: export takes one clip file (see qelvex export --help)\n"},
      {{"demo", "a", "b"}, "qelvex: demo takes at most one folder (see qelvex demo --help)\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const RunResult run = RunQelvex(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
  }
}

TEST(Usage, RangeBeyondTheClip) {
  TempDir dir;
  cardgen::CardOptions options;
  options.frames = 4;
  const Cards cards = MakeCards(dir.Path(), options);
  const RunResult run = RunQelvex({"frames", cards.Mp4(0), "--out", dir.Sub("frames"), "--range", "2:5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qelvex: --range 2:5: the clip has 4 frames (0 to 3) (see qelvex frames --help)\n");
}

TEST(Usage, HelpOnEveryCommand) {
  // Asked for anywhere on the line, help wins over the other words.
  const std::vector<std::vector<std::string>> asks = {{"--help"},         {"help"},
                                                      {"info", "--help"}, {"frames", "--help"},
                                                      {"audio", "-h"},    {"export", "x", "--bad", "--help"},
                                                      {"demo", "--help"}, {"help", "frames"}};
  for (const auto& args : asks) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const RunResult run = RunQelvex(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string command = args[0] == "help" || args[0] == "--help" ? (args.size() > 1 ? args[1] : "") : args[0];
    const std::string start = command.empty() ? "usage: qelvex COMMAND" : "usage: qelvex " + command + " ";
    EXPECT_EQ(run.out.compare(0, start.size(), start), 0) << run.out;
  }
  // With no words at all the program's usage goes to stderr as an error.
  const RunResult bare = RunQelvex({});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err.compare(0, 21, "usage: qelvex COMMAND"), 0) << bare.err;
}

TEST(Usage, WordsAfterTheEndOfOptionsAreFiles) {
  // After "--" even -h and --help name a clip file, which is then opened.
  for (const char* word : {"-h", "--help"}) {
    SCOPED_TRACE(word);
    const RunResult run = RunQelvex({"info", "--", word});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("qelvex: ") + word + ": no such file\n");
  }
}

}  // namespace
}  // namespace clitest
