// Termination requests that arrive while qelvex is inside a call into the
// importer that does not return: the program must still end, by the signal.
// The call is a read of the clip's picture index that the preloaded
// stalled-read library holds forever.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CliTestSupport.h"

namespace clitest {
namespace {

using namespace std::chrono_literals;

// Starts qelvex with the stalled-read library preloaded; the picture index
// read of the open never returns.
pid_t StartStalled(const std::vector<std::string>& args, const std::string& mark) {
  std::string program;
  std::vector<std::string> words{QelvexPath()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("LD_PRELOAD", QELVEX_STALL_LIBRARY, 1);
    ::setenv("QELVEX_STALL_SUFFIX", "I01.PPN", 1);
    ::setenv("QELVEX_STALL_MARK", mark.c_str(), 1);
    // A sanitizer build wants its runtime first; the preloaded library
    // only forwards reads.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options =
        std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

// The child's exit status as RunQelvex gives it (128 + signal when killed);
// -1 when it had not ended after a long wait (it is then killed).
int WaitEnded(pid_t child) {
  int status = 0;
  for (auto waited = 0ms; waited < 60s; waited += 10ms) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return -1;
}

bool WaitFor(const std::string& path, pid_t child) {
  std::error_code error;
  for (auto waited = 0ms; waited < 60s; waited += 5ms) {
    if (fs::exists(path, error)) return true;
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(InterruptDuringACallThatNeverReturns, EndsByTheSignal) {
  TempDir dir;
  cardgen::CardOptions options;
  options.frames = 4;
  const Cards cards = MakeCards(dir.Path(), options);
  struct Case {
    const char* what;
    std::vector<std::string> command;
    std::vector<int> signals;
  } cases[] = {
      {"one SIGTERM during info", {"info", cards.Mp4(0)}, {SIGTERM}},
      {"one SIGINT during export", {"export", cards.Mp4(0), "--out", dir.Sub("export")}, {SIGINT}},
      {"one SIGHUP during frames", {"frames", cards.Mp4(0), "--out", dir.Sub("frames")}, {SIGHUP}},
      {"SIGINT, then SIGTERM", {"info", cards.Mp4(0)}, {SIGINT, SIGTERM}},
      {"SIGINT twice", {"info", cards.Mp4(0)}, {SIGINT, SIGINT}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string mark = dir.Sub("stalled-" + std::to_string(n++));
    const pid_t child = StartStalled(c.command, mark);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitFor(mark, child)) << "the program never reached the stalled read";
    for (int signal : c.signals) {
      ::kill(child, signal);
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(WaitEnded(child), 128 + c.signals.back());
  }
}

}  // namespace
}  // namespace clitest
