// qelvex rewrap of one clip against `ffmpeg -c copy` of the same MP4 into
// the same container, each as a whole program run (start-up, the plug-in's
// open of the card, the copy, the container's index). The clip: 300 frames
// of 1080i59.94 (10 seconds) with stereo 16-bit sound.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cardgen/CardGenerator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Clip {
  fs::path dir;
  std::string mp4;
  Clip() {
    dir = fs::temp_directory_path() / ("qelvex-rewrap-bench-" + std::to_string(::getpid()));
    cardgen::CardOptions options;
    options.outDir = (dir / "cards").string();
    options.format = "1080i59.94";
    options.audio = "stereo16";
    options.frames = 300;
    const cardgen::Manifest manifest = cardgen::MakeCards(options);
    mp4 = (dir / "cards" / manifest.clips.at(0).mp4).string();
  }
  ~Clip() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

const Clip& TheClip() {
  static const Clip clip;
  return clip;
}

// Runs the program with its output on /dev/null; the exit status.
int Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string null = (fs::path("/") / "dev" / "null").string();
  posix_spawn_file_actions_addopen(&actions, 1, null.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, null.c_str(), O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RunEach(benchmark::State& state, const std::vector<std::string>& args, const std::string& out) {
  for (auto _ : state) {
    if (Run(args) != 0) {
      state.SkipWithError((args[0] + " failed").c_str());
      return;
    }
  }
  std::error_code error;
  state.counters["MB/s"] = benchmark::Counter(double(fs::file_size(out, error)) / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_QelvexRewrap(benchmark::State& state, const char* extension) {
  const Clip& clip = TheClip();
  const std::string out = (clip.dir / (std::string("qelvex.") + extension)).string();
  const std::string qelvex = (fs::path(QELVEX_BUILD_DIR) / "bin" / "qelvex").string();
  RunEach(state, {qelvex, "rewrap", clip.mp4, out, "--force"}, out);
}

void BM_FfmpegCopy(benchmark::State& state, const char* extension) {
  if (!*QELVEX_FFMPEG) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  const Clip& clip = TheClip();
  const std::string out = (clip.dir / (std::string("ffmpeg.") + extension)).string();
  std::vector<std::string> args{QELVEX_FFMPEG, "-nostdin", "-v", "error", "-y",  "-i",
                                clip.mp4,      "-map",     "0",  "-c",    "copy"};
  // MXF takes little-endian PCM only: the sound is rewritten, the pictures copied.
  if (std::string(extension) == "mxf") args.insert(args.end(), {"-c:a", "pcm_s16le"});
  args.push_back(out);
  RunEach(state, args, out);
}

BENCHMARK_CAPTURE(BM_QelvexRewrap, mov, "mov")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FfmpegCopy, mov, "mov")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QelvexRewrap, mxf, "mxf")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FfmpegCopy, mxf, "mxf")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
