// Shared pieces of the qelvex program tests: generated cards in private
// folders, the program run as a child process (on pipes or on a terminal),
// readers for what it writes, and libavcodec's decode of the same MP4 files
// as the reference.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cardgen/CardGenerator.h"

namespace clitest {

namespace fs = std::filesystem;

// A fresh folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& Path() const { return mPath; }
  std::string Sub(const std::string& name) const { return (mPath / name).string(); }

 private:
  fs::path mPath;
};

// Cards written into folder/cards; paths of the manifest are relative to it.
struct Cards {
  fs::path root;
  cardgen::Manifest manifest;
  std::string Mp4(size_t clip) const { return (root / manifest.clips.at(clip).mp4).string(); }
  std::string TakeMp4(size_t take, size_t file) const {
    return (root / manifest.takes.at(take).mp4s.at(file)).string();
  }
};
Cards MakeCards(const fs::path& folder, cardgen::CardOptions options);
// A 720p25 take of three 3-frame clips spanning two cards, whose second card
// is not there (left in the camera).
Cards MakeTakeMissingItsSecondCard(const fs::path& folder);

// The qelvex program of this build.
std::string QelvexPath();

struct RunResult {
  int status = -1;  // exit status; 128 + signal when it was killed
  std::string out, err;
};
// Runs qelvex with stdout and stderr on pipes (not a terminal).
RunResult RunQelvex(const std::vector<std::string>& args);
// Runs another program (a full path) the same way.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args);
// Runs qelvex on pipes as RunQelvex does, and sends it `signal` as soon as
// `watch` exists.
RunResult RunQelvexAndSignal(const std::vector<std::string>& args, const std::string& watch, int signal);
// Runs qelvex with stdout and stderr on one pseudo-terminal; `out` holds
// everything written there.
RunResult RunQelvexOnTerminal(const std::vector<std::string>& args);

// A decoded picture, planar 4:2:0, planes tightly packed.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> plane[3];
};
double Psnr(const Picture& a, const Picture& b);

struct Y4m {
  std::map<char, std::string> tags;  // 'W' -> "1920", 'F' -> "30000:1001", ...
  std::vector<Picture> frames;
};
// Reads a whole YUV4MPEG2 file of 4:2:0 frames; fails the test on bad data.
Y4m ReadY4m(const std::string& path);

// Every picture of an MP4 in display order, decoded by libavcodec.
std::vector<Picture> DecodeVideo(const std::string& mp4);
// Every audio channel of an MP4 (the channels of each audio track in track
// order), decoded by libavcodec, as the stored integers.
std::vector<std::vector<int32_t>> DecodeAudio(const std::string& mp4);

struct Wav {
  int channels = 0, sampleRate = 0, bits = 0;
  std::vector<std::vector<int32_t>> samples;  // per channel, as stored
};
Wav ReadWav(const std::string& path);
// The TimeReference of the file's bext chunk (samples since midnight), or
// empty when it has none.
std::optional<uint64_t> WavTimeReference(const std::string& path);

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool hasPhys = false;
  uint32_t physX = 0, physY = 0;
};
Png ReadPng(const std::string& path);

std::string ReadText(const fs::path& path);

}  // namespace clitest
