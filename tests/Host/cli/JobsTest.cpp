// export and frames with --jobs: the take decoded by several asynchronous
// importers gives the same files as one job; describe shows the compressed
// stream's description.
#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace clitest {
namespace {

class Jobs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDir = new TempDir;
    cardgen::CardOptions options;
    options.format = "1440i59.94";
    options.gop = cardgen::GopMode::OpenLeading;
    options.clips = 3;
    options.frames = 23;
    options.frameOffset = 2;
    options.take = true;
    options.spanCards = 2;
    sCards = new Cards(MakeCards(sDir->Path(), options));
  }
  static void TearDownTestSuite() {
    delete sCards;
    delete sDir;
  }
  static TempDir* sDir;
  static Cards* sCards;
};
TempDir* Jobs::sDir = nullptr;
Cards* Jobs::sCards = nullptr;

TEST_F(Jobs, ExportGivesTheSameFilesForEveryNumberOfJobs) {
  const std::string take = sCards->TakeMp4(0, 1);
  struct Case {
    const char* folder;
    std::vector<std::string> jobs;
  };
  const Case cases[] = {
      {"one", {"--jobs", "1"}}, {"three", {"--jobs", "3"}}, {"default", {}}, {"many", {"--jobs=16"}}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"export", take, "--out", sDir->Sub(c.folder)};
    args.insert(args.end(), c.jobs.begin(), c.jobs.end());
    const RunResult run = RunQelvex(args);
    ASSERT_EQ(run.status, 0) << c.folder << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.folder;
  }
  for (const char* file : {"video.y4m", "audio.wav", "info.json"}) {
    const std::string one = ReadText(sDir->Path() / "one" / file);
    ASSERT_FALSE(one.empty()) << file;
    for (const char* folder : {"three", "default", "many"})
      EXPECT_TRUE(ReadText(sDir->Path() / folder / file) == one) << folder << " " << file;
  }
  EXPECT_EQ(ReadY4m((sDir->Path() / "one" / "video.y4m").string()).frames.size(), 69u);
}

TEST_F(Jobs, FramesGivesTheSamePicturesForEveryNumberOfJobs) {
  const std::string take = sCards->TakeMp4(0, 0);
  for (const char* format : {"png", "y4m"}) {
    SCOPED_TRACE(format);
    const std::string one = sDir->Sub(std::string("frames-one-") + format);
    const std::string four = sDir->Sub(std::string("frames-four-") + format);
    for (const auto& [out, jobs] : {std::pair{one, "1"}, std::pair{four, "4"}}) {
      const RunResult run =
          RunQelvex({"frames", take, "--out", out, "--range", "17:50", "--format", format, "--jobs", jobs});
      ASSERT_EQ(run.status, 0) << run.err;
    }
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(one)) {
      ++files;
      EXPECT_TRUE(ReadText(entry.path()) == ReadText(fs::path(four) / entry.path().filename())) << entry.path();
    }
    EXPECT_EQ(files, std::string(format) == "png" ? 33u : 1u);
  }
  // Reduced sizes decode on one thread whatever --jobs says; the files agree.
  for (const char* jobs : {"1", "4"}) {
    const RunResult run = RunQelvex({"frames", take, "--out", sDir->Sub(std::string("half-") + jobs), "--range",
                                     "3:9", "--format", "y4m", "--size", "half", "--jobs", jobs});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  EXPECT_TRUE(ReadText(sDir->Path() / "half-1" / "frames.y4m") == ReadText(sDir->Path() / "half-4" / "frames.y4m"));
}

TEST_F(Jobs, ABadNumberOfJobsIsAUsageError) {
  for (const char* jobs : {"0", "-2", "x", "257", ""}) {
    const RunResult run = RunQelvex({"export", sCards->TakeMp4(0, 0), "--out", sDir->Sub("bad"), "--jobs", jobs});
    EXPECT_EQ(run.status, 1) << jobs;
    EXPECT_NE(run.err.find("--jobs"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(sDir->Sub("bad")));
}

TEST_F(Jobs, DescribeShowsTheStreamAndItsJson) {
  const RunResult text = RunQelvex({"describe", sCards->TakeMp4(0, 2)});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("pixel format     @M40"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("frames           69\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("bitrate          25.0 Mbit/s"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("storage order    "), std::string::npos) << text.out;
  const RunResult json = RunQelvex({"describe", sCards->TakeMp4(0, 2), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  ASSERT_FALSE(json.out.empty());
  EXPECT_EQ(json.out.front(), '{');
  for (const char* member : {"\"mPixelFormat\"", "\"mBitrate\"", "\"mIFrameOnly\"", "\"mStorageFrames\"",
                             "\"mEstimatedStreamSize\"", "\"mOrigin\""})
    EXPECT_NE(json.out.find(member), std::string::npos) << member;
  EXPECT_EQ(RunQelvex({"describe"}).status, 1);
  EXPECT_EQ(RunQelvex({"describe", sDir->Sub("missing.MP4")}).status, 2);
}

}  // namespace
}  // namespace clitest
