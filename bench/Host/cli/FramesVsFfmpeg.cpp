// `qelvex frames --format y4m --jobs 1` of a 1080i clip into tmpfs beside ffmpeg with
// one thread writing the same pictures as YUV4MPEG2, each run as a child
// process of its own: wall time, kernel time and peak memory from wait4, the
// median of the runs, and our figure over ffmpeg's for each. Then the peak
// memory of both on clips of other lengths (written to /dev/null, so that
// long clips need no room in tmpfs), which should not grow with the length.
//
//   build-bench/bench/qelvex_frames_vs_ffmpeg [--frames N] [--runs N] [--tmp DIR]
//                                             [--lengths N,N,...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cardgen/CardGenerator.h"

namespace {

namespace fs = std::filesystem;

struct Usage {
  double wall = 0;    // seconds
  double kernel = 0;  // seconds
  double user = 0;    // seconds
  double peakMiB = 0;
};

// Runs the program with its output thrown away; exits on failure.
Usage Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::fflush(stdout);  // or the child's freopen writes our buffered lines again
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    ::execvp(args[0], args.data());
    std::perror(args[0]);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "qelvex_frames_vs_ffmpeg: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  Usage u;
  u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  u.kernel = seconds(usage.ru_stime);
  u.user = seconds(usage.ru_utime);
  u.peakMiB = double(usage.ru_maxrss) / 1024.0;
  return u;
}

// The 1080i59.94 clip of a card with that many frames, made once and reused.
std::string ClipOfLength(int frames) {
  const std::string cards = std::string(QELVEX_BUILD_DIR) + "/bench-cards/frames-" + std::to_string(frames);
  if (!fs::exists(cards + "/manifest.json")) {
    fs::remove_all(cards);
    cardgen::CardOptions options;
    options.outDir = cards;
    options.format = "1080i59.94";
    options.frames = frames;
    cardgen::MakeCards(options);
  }
  return cards + "/CARD/BPAV/CLPR/C0001/C0001.MP4";
}

std::vector<int> ParseLengths(const std::string& text) {
  std::vector<int> lengths;
  for (size_t start = 0; start < text.size();) {
    const size_t comma = std::min(text.find(',', start), text.size());
    if (const int n = std::atoi(text.substr(start, comma - start).c_str()); n > 0) lengths.push_back(n);
    start = comma + 1;
  }
  return lengths;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

Usage Medians(const std::vector<Usage>& runs) {
  std::vector<double> wall, kernel, user, peak;
  for (const Usage& u : runs) {
    wall.push_back(u.wall);
    kernel.push_back(u.kernel);
    user.push_back(u.user);
    peak.push_back(u.peakMiB);
  }
  return {Median(wall), Median(kernel), Median(user), Median(peak)};
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600, runs = 5;
  std::string tmp = "/dev/shm";
  std::vector<int> lengths = {150, 1800};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--frames")
      frames = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--runs")
      runs = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--tmp")
      tmp = argv[i + 1];
    else if (option == "--lengths")
      lengths = ParseLengths(argv[i + 1]);
  }

  const std::string clip = ClipOfLength(frames);

  const fs::path out = fs::path(tmp) / ("qelvex-frames-bench-" + std::to_string(::getpid()));
  fs::create_directories(out);
  const std::string qelvex = std::string(QELVEX_BUILD_DIR) + "/bin/qelvex";
  const std::vector<std::string> ours = {
      qelvex, "frames", clip, "--format", "y4m", "--jobs", "1", "--out", (out / "qelvex").string()};
  const std::vector<std::string> theirs = {
      QELVEX_FFMPEG, "-nostdin", "-v", "error", "-y",           "-threads",
      "1",           "-i",       clip, "-f",    "yuv4mpegpipe", (out / "ffmpeg.y4m").string()};

  // Interleaved, so that a busy spell of the machine hits both.
  std::vector<Usage> oursRuns, theirsRuns;
  // Each run writes a new file: the previous run's output is removed first,
  // so that freeing its pages (a truncation costs 0.4 to 0.6 s of kernel
  // time at 600 frames) is not counted to the next program.
  for (int r = 0; r < runs; ++r) {
    fs::remove(out / "qelvex/frames.y4m");
    oursRuns.push_back(Run(ours));
    fs::remove(out / "ffmpeg.y4m");
    theirsRuns.push_back(Run(theirs));
  }
  const auto bytes = [](const fs::path& p) { return double(fs::file_size(p)) / (1 << 20); };
  std::printf("%d frames of 1080i59.94, %d runs each, output in %s (medians)\n", frames, runs, out.c_str());
  std::printf("qelvex frames: %s (%.0f MiB); ffmpeg: %s (%.0f MiB)\n\n", (out / "qelvex/frames.y4m").c_str(),
              bytes(out / "qelvex/frames.y4m"), (out / "ffmpeg.y4m").c_str(), bytes(out / "ffmpeg.y4m"));
  const Usage a = Medians(oursRuns), b = Medians(theirsRuns);
  std::printf("%-12s %12s %12s %8s\n", "", "qelvex", "ffmpeg -t 1", "ratio");
  std::printf("%-12s %11.3fs %11.3fs %8.2f\n", "wall", a.wall, b.wall, a.wall / b.wall);
  std::printf("%-12s %11.3fs %11.3fs %8.2f\n", "kernel", a.kernel, b.kernel, a.kernel / b.kernel);
  std::printf("%-12s %11.3fs %11.3fs %8.2f\n", "user", a.user, b.user, a.user / b.user);
  std::printf("%-12s %9.1fMiB %9.1fMiB %8.2f\n", "peak memory", a.peakMiB, b.peakMiB, a.peakMiB / b.peakMiB);
  fs::remove_all(out);

  // Peak memory against the clip's length; the frames go to /dev/null (our
  // output file is a link to it). Medians of up to three runs.
  if (!lengths.empty()) {
    std::printf("\npeak memory by clip length (output to /dev/null)\n");
    std::printf("%-12s %12s %12s %8s\n", "frames", "qelvex", "ffmpeg -t 1", "ratio");
    fs::create_directories(out / "qelvex");
    fs::create_symlink("/dev/null", out / "qelvex/frames.y4m");
    for (const int n : lengths) {
      const std::string c = ClipOfLength(n);
      std::vector<Usage> o, t;
      for (int r = 0; r < std::min(runs, 3); ++r) {
        o.push_back(Run({qelvex, "frames", c, "--format", "y4m", "--jobs", "1", "--out", (out / "qelvex").string()}));
        t.push_back(Run({QELVEX_FFMPEG, "-nostdin", "-v", "error", "-y", "-threads", "1", "-i", c, "-f",
                         "yuv4mpegpipe", "/dev/null"}));
      }
      const Usage x = Medians(o), y = Medians(t);
      std::printf("%-12d %9.1fMiB %9.1fMiB %8.2f\n", n, x.peakMiB, y.peakMiB, x.peakMiB / y.peakMiB);
    }
    fs::remove_all(out);
  }
  return 0;
}
