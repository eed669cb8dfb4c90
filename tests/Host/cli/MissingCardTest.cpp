// A take that continues onto a card that is not there: the importer opens
// what is here, and info and export say what is missing (which take, its
// next part, the frames that are here) on stderr; the status stays 0 unless
// --strict is given.
#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace clitest {
namespace {

class MissingCard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDir = new TempDir;
    cardgen::CardOptions options;
    options.format = "720p25";
    options.audio = "stereo16";
    options.clips = 3;
    options.frames = 3;
    options.take = true;
    options.spanCards = 2;
    sCards = new Cards(MakeCards(sDir->Path(), options));
    // The second card was left in the camera.
    fs::remove_all(sCards->root / sCards->manifest.cards.at(1).name);
  }
  static void TearDownTestSuite() {
    delete sCards;
    delete sDir;
  }
  static std::string Clip() { return sCards->TakeMp4(0, 0); }
  // The warning for the take as info and export print it.
  static std::string Warning() {
    const auto& m = sCards->manifest;
    return "qelvex: warning: " + Clip() + ": take " + m.takes[0].name + " continues on another card that is not in " +
           sCards->root.string() + " (its next part, take umid " + m.takes[1].umid +
           ", and the clips on it are missing); the take has frames 0 to 5 (on " + m.cards[0].name + ")\n";
  }
  static TempDir* sDir;
  static Cards* sCards;
};
TempDir* MissingCard::sDir = nullptr;
Cards* MissingCard::sCards = nullptr;

TEST_F(MissingCard, InfoSaysWhatIsMissing) {
  const RunResult run = RunQelvex({"info", Clip()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, Warning());
  EXPECT_NE(run.out.find("  frames           6 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    missing: take T0001 continues on another card"), std::string::npos) << run.out;

  const RunResult json = RunQelvex({"info", Clip(), "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, Warning());
  EXPECT_NE(json.out.find("\"missing\": [\n    \"take T0001 continues"), std::string::npos) << json.out;

  const RunResult strict = RunQelvex({"info", Clip(), "--strict"});
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.err, Warning());
}

TEST_F(MissingCard, ExportWritesWhatIsHereOrNothingWhenStrict) {
  const std::string out = sDir->Sub("export");
  const RunResult run = RunQelvex({"export", Clip(), "--out", out});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, Warning());
  EXPECT_EQ(ReadY4m(out + "/video.y4m").frames.size(), 6u);

  const std::string strictOut = sDir->Sub("strict");
  const RunResult strict = RunQelvex({"export", Clip(), "--out", strictOut, "--strict"});
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.err, Warning() + "qelvex: " + Clip() +
                            ": part of the take is missing and --strict was given; nothing was written for it\n");
  EXPECT_FALSE(fs::exists(strictOut));
}

}  // namespace
}  // namespace clitest
