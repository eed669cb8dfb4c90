// qelvex-mpeg2dec as a command: every shift writes frames of the reduced
// display size, a shuffled order writes the same bytes as coded order, the
// full size equals the library's decode, and bad arguments are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "Peers.h"

namespace {

std::string Tool() { return std::string(QELVEX_BUILD_DIR) + "/bin/qelvex-mpeg2dec"; }

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Mpeg2decCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mpeg2dec-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    mDir = tmpl;
    sdtest::EncodeOptions o;
    o.width = 200;  // not whole macroblocks: the tool crops
    o.height = 120;
    o.frames = 9;
    o.gop = 9;
    mStream = sdtest::EncodeWithLibav(o);
    std::FILE* f = std::fopen(In().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(mStream.data(), 1, mStream.size(), f);
    std::fclose(f);
  }
  void TearDown() override {
    std::remove(In().c_str());
    std::remove(Out().c_str());
    rmdir(mDir.c_str());
  }
  std::string In() const { return mDir + "/in.m2v"; }
  std::string Out() const { return mDir + "/out.yuv"; }
  int Run(const std::string& args) const {
    const std::string command = Tool() + " " + args + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string mDir;
  std::vector<uint8_t> mStream;
};

TEST_F(Mpeg2decCommand, EveryShiftWritesReducedFramesInAnyOrder) {
  for (int hs = 0; hs <= 2; ++hs)
    for (int vs = 0; vs <= 1; ++vs) {
      const std::string shift = " --shift " + std::to_string(hs) + " " + std::to_string(vs);
      ASSERT_EQ(Run(In() + " " + Out() + shift), 0) << shift;
      const std::vector<uint8_t> coded = ReadAll(Out());
      const size_t w = size_t((200 + (1 << hs) - 1) >> hs), h = size_t((120 + (1 << vs) - 1) >> vs);
      EXPECT_EQ(coded.size(), 9 * (w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2))) << shift;
      ASSERT_EQ(Run(In() + " " + Out() + " --order random --seed 5" + shift), 0) << shift;
      EXPECT_TRUE(ReadAll(Out()) == coded) << shift;
      if (hs == 0 && vs == 0) {
        std::vector<uint8_t> library;
        for (const sdtest::Yuv& y : sdtest::DecodeWithOurs(mStream))
          library.insert(library.end(), y.data.begin(), y.data.end());
        EXPECT_TRUE(library == coded);
      }
    }
}

TEST_F(Mpeg2decCommand, BadArgumentsAreRefused) {
  const std::string files = In() + " " + Out();
  const std::string kBad[] = {"",
                              In(),
                              files + " --shift 3 0",
                              files + " --shift 0 2",
                              files + " --shift -1 0",
                              files + " --shift 1",
                              files + " --order sideways",
                              files + " --bogus",
                              mDir + "/missing.m2v " + Out()};
  for (const std::string& line : kBad) EXPECT_EQ(Run(line), 1) << "'" << line << "'";
}

}  // namespace
