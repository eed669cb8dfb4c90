// qelvex-mpeg2dec IN.m2v OUT.yuv [--order coded|random] [--seed N] [--shift H V]
//
// Decodes an MPEG-2 video elementary stream through StreamDecoder one coded
// frame at a time, passing its own earlier outputs as references, and writes
// planar 4:2:0 frames in display order, cropped to the display size (reduced
// by the shifts). --order random decodes the frames in a shuffled order, each
// with its references (a missing reference decoded first); the output is the
// same. In coded order a frame is written as soon as its turn in display
// order comes and its picture serves a later decode once nothing refers to
// it any more. Exit status: 0 all frames decoded, 1 usage or file error, 2
// some frames failed to decode (their concealed pictures are still written).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    for (int y = 0; y < ph; ++y) std::fwrite(p.planes.plane[c] + size_t(y) * p.planes.stride[c], 1, size_t(pw), out);
  }
}

// The whole file: a plain file in one read, anything else (a pipe) in
// pieces. False when it cannot be opened or read.
bool ReadFile(const std::string& path, std::vector<uint8_t>& data) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  struct stat info {};
  bool ok = ::fstat(fileno(in), &info) == 0;
  if (ok && S_ISREG(info.st_mode)) {
    data.resize(size_t(info.st_size));
    ok = std::fread(data.data(), 1, data.size(), in) == data.size();
  } else if (ok) {
    uint8_t chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) data.insert(data.end(), chunk, chunk + n);
    ok = !std::ferror(in);
  }
  std::fclose(in);
  return ok;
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
      if (v == "random")
        random = true;
      else if (v != "coded")
        return Usage();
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
  std::vector<uint8_t> stream;
  if (!ReadFile(inPath, stream)) {
    std::fprintf(stderr, "qelvex-mpeg2dec: cannot read %s\n", inPath.c_str());
    return 1;
  }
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
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out) {
      std::fprintf(stderr, "qelvex-mpeg2dec: cannot write %s\n", outPath.c_str());
      StreamDecoder_Shutdown();
      return 1;
    }
    const int count = int(frames.size());
    std::vector<int> byDisplay(frames.size());
    for (int i = 0; i < count; ++i) byDisplay[size_t(frames[size_t(i)].displayIndex)] = i;
    const int w = (store.Info().displayWidth + (1 << hShift) - 1) >> hShift;
    const int h = (store.Info().displayHeight + (1 << vShift) - 1) >> vShift;
    if (random) {
      std::vector<int> order(frames.size());
      for (int i = 0; i < count; ++i) order[size_t(i)] = i;
      std::shuffle(order.begin(), order.end(), std::mt19937(seed));
      for (int i : order) store.Get(i);
      for (int i : byDisplay) WriteFrame(out, *store.Get(i), w, h);
    } else {
      // The last coded frame that refers to each frame.
      std::vector<int> lastUse(frames.size(), -1);
      for (int i = 0; i < count; ++i)
        for (int ref : {frames[size_t(i)].past, frames[size_t(i)].future})
          if (ref >= 0 && ref < count) lastUse[size_t(ref)] = std::max(lastUse[size_t(ref)], i);
      std::vector<bool> written(frames.size(), false);
      const auto dropWhenDone = [&](int frame, int now) {
        if (frame >= 0 && frame < count && written[size_t(frame)] && lastUse[size_t(frame)] <= now) store.Drop(frame);
      };
      int next = 0;  // in display order
      for (int i = 0; i < count; ++i) {
        store.Get(i);
        for (; next < count && byDisplay[size_t(next)] <= i; ++next) {
          const int frame = byDisplay[size_t(next)];
          WriteFrame(out, *store.Get(frame), w, h);
          written[size_t(frame)] = true;
          dropWhenDone(frame, i);
        }
        dropWhenDone(frames[size_t(i)].past, i);
        dropWhenDone(frames[size_t(i)].future, i);
      }
    }
    if (std::fclose(out) != 0) status = 1;
    if (store.Failures() && !status) {
      std::fprintf(stderr, "qelvex-mpeg2dec: %d of %zu frames failed to decode\n", store.Failures(), frames.size());
      status = 2;
    }
  }
  StreamDecoder_Shutdown();
  return status;
}
