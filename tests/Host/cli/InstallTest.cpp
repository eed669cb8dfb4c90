// cmake --install puts qelvex, qelvex-cardgen, the plug-in and their
// libraries under a prefix, and they run from there: the installed
// programs load the installed libraries, plug-in and media module, not the
// build tree's.
#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace clitest {
namespace {

TEST(Install, ProgramsRunFromThePrefix) {
  TempDir dir;
  const std::string prefix = dir.Sub("prefix");
  const RunResult install = RunProgram(QELVEX_CMAKE, {"--install", QELVEX_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const char* file :
       {"bin/qelvex", "bin/qelvex-cardgen", "plugins/Qelvex.so", "lib/libQelvexHost.so", "lib/libQelvexMedia.so"})
    EXPECT_TRUE(fs::is_regular_file(fs::path(prefix) / file)) << file;

  const RunResult version = RunProgram(prefix + "/bin/qelvex", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("qelvex ", 0), 0u) << version.out;

  // Each installed file names its libraries relative to itself.
  for (const char* file : {"bin/qelvex", "plugins/Qelvex.so"}) {
    const RunResult libraries = RunProgram("/usr/bin/ldd", {(fs::path(prefix) / file).string()});
    ASSERT_EQ(libraries.status, 0) << libraries.err;
    EXPECT_EQ(libraries.out.find(QELVEX_BUILD_DIR), std::string::npos) << file << ":\n" << libraries.out;
    EXPECT_NE(libraries.out.find(prefix + "/"), std::string::npos) << file << ":\n" << libraries.out;
    EXPECT_EQ(libraries.out.find("not found"), std::string::npos) << file << ":\n" << libraries.out;
    // Only the media module, loaded by the commands that need it, brings in
    // the codec and container libraries: the program starts without them.
    if (std::string(file) == "bin/qelvex") {
      EXPECT_EQ(libraries.out.find("libavformat"), std::string::npos) << libraries.out;
      EXPECT_EQ(libraries.out.find("libavcodec"), std::string::npos) << libraries.out;
    }
  }

  // A card made and read by the installed programs alone.
  const RunResult made =
      RunProgram(prefix + "/bin/qelvex-cardgen", {"--out", dir.Sub("cards"), "--frames", "3", "--format", "720p25"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string clip = dir.Sub("cards/CARD/BPAV/CLPR/C0001/C0001.MP4");
  const RunResult info = RunProgram(prefix + "/bin/qelvex", {"info", clip});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("  frames           3 "), std::string::npos) << info.out;
  const RunResult rewrap = RunProgram(prefix + "/bin/qelvex", {"rewrap", clip, dir.Sub("clip.mov")});
  EXPECT_EQ(rewrap.status, 0) << rewrap.err;
  EXPECT_GT(fs::file_size(dir.Sub("clip.mov")), 0u);
}

}  // namespace
}  // namespace clitest
