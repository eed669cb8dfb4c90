// The picture index of a long file: building the frame tables, the
// reference walks a decode makes, and audio refills from the start, middle
// and end of the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Gantri/File.h"
#include "index/PictureIndex.h"

using namespace Qelvex;

namespace {

// One hour at 59.94 frames a second in groups of 15 (I B B P ...), each
// frame with a small audio chunk after its picture.
constexpr std::uint32_t kFrames = 215784;
constexpr std::uint32_t kPicture = 48;
constexpr std::uint32_t kChunk = 64;  // 16 stereo 16-bit frames

void Put(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

struct LongFile {
  std::vector<std::uint8_t> index;
  std::string path;
  LongFile() {
    index.assign(32, 0);
    index[10] = std::uint8_t((1 << 6) | 17);
    // Display order I B B P B B P ...; stored I P B B P B B ...
    std::vector<std::uint64_t> offset(kFrames);
    std::uint64_t at = 0;
    // anchors every third frame come before the two B pictures that precede them
    std::vector<std::uint32_t> stored;
    stored.push_back(0);
    for (std::uint32_t a = 3; a < kFrames + 3; a += 3) {
      if (a < kFrames) stored.push_back(a);
      for (std::uint32_t b = a - 2; b < a && b < kFrames; ++b) stored.push_back(b);
    }
    for (std::uint32_t k : stored) {
      offset[k] = at;
      at += kPicture + kChunk;
    }
    for (std::uint32_t k = 0; k < kFrames; ++k) {
      const std::uint64_t type = k % 15 == 0 ? 0 : (k % 3 == 0 ? 1 : 3);
      Put(index, (type << 61) | (std::uint64_t(kPicture) << 40) | offset[k]);
      Put(index, (std::uint64_t(kChunk) << 24) | kPicture);
    }
    path = "/tmp/qelvex-index-bench-" + std::to_string(::getpid()) + ".MP4";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<std::uint8_t> block(kPicture + kChunk, 0x11);
    for (std::uint32_t k = 0; k < kFrames; ++k) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  ~LongFile() { std::remove(path.c_str()); }
  std::uint64_t Size() const { return std::uint64_t(kFrames) * (kPicture + kChunk); }
};

LongFile& File() {
  static LongFile file;
  return file;
}

MediaFileDescriptor& Opened() {
  static MediaFileDescriptor d = [] {
    MediaFileDescriptor m;
    m.frameCount = kFrames;
    BuildFrameTablesFromData(m, File().index, File().Size());
    m.file = boost::make_shared<Gantri::File>();
    m.file->Open(tessel::utility::UTF8to16(File().path));
    m.audioFrameCount = AudioSampleCount(m);
    return m;
  }();
  return d;
}

void BM_BuildFrameTables(benchmark::State& state) {
  for (auto _ : state) {
    MediaFileDescriptor d;
    BuildFrameTablesFromData(d, File().index, File().Size());
    benchmark::DoNotOptimize(d.streamOrderList.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_BuildFrameTables)->Unit(benchmark::kMillisecond);

void BM_ReferencePairAndPreroll(benchmark::State& state) {
  MediaFileDescriptor& d = Opened();
  std::uint32_t k = 0;
  for (auto _ : state) {
    std::uint32_t past, future;
    ReferencePair(d, k, past, future);
    IndexEntry e;
    ReadIndexEntry(d, k, e);
    std::int32_t distance;
    PrerollDistance(d, d.streamOrderMap.find(e.pictureOffset), distance);
    benchmark::DoNotOptimize(past + future + distance);
    k = (k + 7919) % kFrames;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferencePairAndPreroll);

// One refill of 8192 stereo 16-bit frames at a fraction of the file.
void BM_AudioRefill(benchmark::State& state) {
  MediaFileDescriptor& d = Opened();
  const std::int64_t start = d.audioFrameCount * state.range(0) / 100;
  std::vector<std::uint8_t> out(8192 * 4);
  for (auto _ : state) {
    std::uint32_t delivered = 0;
    ReadAudio(d, 0, std::min<std::int64_t>(start, d.audioFrameCount - 8192), 8192, 4, out.data(), delivered);
    benchmark::DoNotOptimize(delivered);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(out.size()));
}
BENCHMARK(BM_AudioRefill)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
