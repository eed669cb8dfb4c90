// Writes seeds for the whole-plug-in fuzz target into the folder given: one
// input per generated one-clip take, of several formats, audio layouts and
// timecode kinds, each as small as the card generator makes it.
//
//     build-fuzz/fuzz/plugin_fuzz_seeds SEEDS
//     build-fuzz/fuzz/plugin_fuzz -jobs=4 -workers=4 -max_total_time=600 CORPUS SEEDS
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "PluginFuzzInput.h"
#include "cardgen/CardGenerator.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path, std::uint64_t skip = 0) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(std::streamoff(skip));
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  const fs::path scratch = out / ".cards";

  struct Seed {
    const char* name;
    const char* format;
    const char* audio;
    int frames, frameOffset;
    cardgen::GopMode gop;
    bool dropFrame, halfStep;
  } seeds[] = {
      {"720p50-mono", "720p50", "1x16", 1, 0, cardgen::GopMode::Closed, false, false},
      {"720p50-halfstep", "720p50", "stereo16", 2, 0, cardgen::GopMode::Closed, false, true},
      {"720p59.94-drop-open", "720p59.94", "2x24", 3, 0, cardgen::GopMode::Open, true, false},
      {"1440i50-offset", "1440i50", "2stereo16", 2, 1, cardgen::GopMode::Closed, false, false},
      {"720p25-silent", "720p25", "none", 2, 0, cardgen::GopMode::OpenLeading, false, false},
  };
  for (const auto& s : seeds) {
    fs::remove_all(scratch);
    cardgen::CardOptions options;
    options.outDir = scratch.string();
    options.format = s.format;
    options.audio = s.audio;
    options.frames = s.frames;
    options.frameOffset = s.frameOffset;
    options.gop = s.gop;
    options.dropFrame = s.dropFrame;
    options.halfStep = s.halfStep;
    options.bitrateMbps = 1;
    options.take = true;
    cardgen::MakeCards(options);
    std::string input;
    const auto& paths = pluginfuzz::PartPaths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (i) input += pluginfuzz::kSeparator;
      input += Slurp(scratch / paths[i], i == pluginfuzz::kBimPart ? pluginfuzz::kBimPadding : 0);
    }
    std::ofstream(out / s.name, std::ios::binary) << input;
  }
  fs::remove_all(scratch);
  return 0;
}
