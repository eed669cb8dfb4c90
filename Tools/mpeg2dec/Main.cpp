// qelvex-mpeg2dec IN.m2v OUT.yuv [--order coded|random] [--seed N] [--shift H V]
//
// Decodes an MPEG-2 video elementary stream through StreamDecoder one coded
// frame at a time, passing its own earlier outputs as references, and writes
// planar 4:2:0 frames in display order, cropped to the display size (reduced
// by the shifts). --order random decodes the frames in a shuffled order, each
// with its references (a missing reference decoded first); the output is the
// same. Exit status: 0 all frames decoded, 1 usage or file error, 2 some
// frames failed to decode (their concealed pictures are still written).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ElementaryStream.h"
#include "FrameStore.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: qelvex-mpeg2dec IN.m2v OUT.yuv [--order coded|random] [--seed N] [--shift H V]\n");
  return 1;
}

void WriteFrame(std::FILE* out, const mpeg2dec::PictureBuffer& p, int w, int h) {
  for (int c = 0; c < 3; ++c) {
    int pw = c ? (w + 1) / 2 : w, ph = c ? (h + 1) / 2 : h;
    for (int y = 0; y < ph; ++y)
      std::fwrite(p.planes.plane[c] + size_t(y) * p.planes.stride[c], 1, size_t(pw), out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string inPath = argv[1], outPath = argv[2];
  bool random = false;
  unsigned seed = 1;
  int hShift = 0, vShift = 0;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--order" && i + 1 < argc) {
      std::string v = argv[++i];
      if (v == "random") random = true;
      else if (v != "coded") return Usage();
    } else if (a == "--seed" && i + 1 < argc) {
      seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--shift" && i + 2 < argc) {
      hShift = std::atoi(argv[++i]);
      vShift = std::atoi(argv[++i]);
      if (hShift < 0 || hShift > 2 || vShift < 0 || vShift > 1) return Usage();
    } else {
      return Usage();
    }
  }
  std::ifstream in(inPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qelvex-mpeg2dec: cannot read %s\n", inPath.c_str());
    return 1;
  }
  std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
  StreamDecoder_Startup();
  int status = 0;
  {
    mpeg2dec::FrameStore store(stream, frames, hShift, vShift);
    if (!store.Ok() || frames.empty()) {
      std::fprintf(stderr, "qelvex-mpeg2dec: no MPEG-2 video sequence in %s\n", inPath.c_str());
      StreamDecoder_Shutdown();
      return 1;
    }
    std::vector<int> order(frames.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    if (random) std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    for (int i : order) store.Get(i);
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out) {
      std::fprintf(stderr, "qelvex-mpeg2dec: cannot write %s\n", outPath.c_str());
      StreamDecoder_Shutdown();
      return 1;
    }
    std::vector<int> byDisplay(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) byDisplay[size_t(frames[i].displayIndex)] = static_cast<int>(i);
    const int w = (store.Info().displayWidth + (1 << hShift) - 1) >> hShift;
    const int h = (store.Info().displayHeight + (1 << vShift) - 1) >> vShift;
    for (int i : byDisplay) WriteFrame(out, *store.Get(i), w, h);
    if (std::fclose(out) != 0) status = 1;
    if (store.Failures() && !status) {
      std::fprintf(stderr, "qelvex-mpeg2dec: %d of %zu frames failed to decode\n", store.Failures(), frames.size());
      status = 2;
    }
  }
  StreamDecoder_Shutdown();
  return status;
}
