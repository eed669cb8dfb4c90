// The asynchronous importer's speed and the description's cost.
//
// Playback of a 1920x1080 interlaced clip, every frame collected in order:
// through N asynchronous importers of the one open clip on a worker pool of
// N threads (the clip cut where decoding can start, the pieces taken by the
// importers in turn, as `qelvex export --jobs N` does), beside selector 47
// on the calling thread, and libavcodec decoding the same MP4 with one and
// with N threads.
//
// The description of a one-hour 59.94 clip (215,784 frames; a synthetic
// picture index, no card): building it and its JSON text, beside a plain
// loop that writes the same numbers as text. Its peak memory (counted by
// this program's allocator) beside the text's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Host/AsyncImporter.h"
#include "Host/FrameCache.h"
#include "Host/PluginHost.h"
#include "Host/StreamDescription.h"
#include "Host/VideoSuites.h"
#include "Host/WorkerPool.h"
#include "LibavClip.h"
#include "PluginClip.h"
#include "async/FrameFormatDescription.h"
#include "cardgen/CardGenerator.h"
#include "index/PictureIndex.h"

// --- bytes allocated, for the description's peak memory ---

namespace {
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};
void Note(int64_t bytes) {
  const int64_t now = gLive.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  int64_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  Note(int64_t(size));
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* block = static_cast<char*>(p) - 16;
  Note(-int64_t(*reinterpret_cast<std::size_t*>(block)));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kFrames = 240;

std::string ClipPath() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(QELVEX_BUILD_DIR) / "bench-cards" / "async";
  if (!fs::exists(dir / "manifest.json")) {
    std::filesystem::remove_all(dir);
    cardgen::CardOptions options;
    options.outDir = dir.string();
    options.format = "1080i59.94";
    options.gop = cardgen::GopMode::Open;
    options.frames = kFrames;
    cardgen::MakeCards(options);
  }
  return (dir / "CARD" / "BPAV" / "CLPR" / "C0001" / "C0001.MP4").string();
}

using benchplugin::OpenClip;
using benchplugin::Plugin;

OpenClip Open() { return benchplugin::Open(ClipPath()); }

// Every frame through selector 47 on this thread.
void SyncPlayback(benchmark::State& state) {
  OpenClip clip = Open();
  int failures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Host::FrameCache::Instance().Clear();
    state.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) failures += !benchplugin::RequestFrame(clip, f);
  }
  state.counters["fps"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["failures"] = failures;
  Plugin().DisposeFile(clip.instance);
  Host::FrameCache::Instance().Clear();
}

// N importers on N workers; every frame requested up front (the cache holds
// the clip), then collected in order.
void AsyncPlayback(benchmark::State& state) {
  const int jobs = int(state.range(0));
  OpenClip clip = Open();
  Host::WorkerPool::Instance().SetWorkerCount(uint32_t(jobs));
  std::vector<std::unique_ptr<Host::AsyncImporter>> importers;
  for (int i = 0; i < jobs; ++i) importers.push_back(Host::AsyncImporter::Create(Plugin(), clip.instance));
  // Pieces where decoding can start.
  std::vector<int64_t> starts;
  {
    FpixHandle buffer = nullptr;
    importers[0]->Get(0, {{0, 0, PixelFormat_CompressedInfo}}, &buffer);
    Host::StreamDescription description;
    std::string why;
    Host::ParseStreamDescription(Host::DescriptionText(buffer), description, why);
    Host::GetFpixSuite()->Dispose(buffer);
    starts = description.DecodeStarts();
  }
  starts.push_back(kFrames);
  const std::vector<FrameFormat> format{
      {uint32_t(clip.info.width), uint32_t(clip.info.height), clip.info.pixelFormat}};
  std::vector<size_t> importerOf(kFrames);
  for (size_t p = 0; p + 1 < starts.size(); ++p)
    for (int64_t f = starts[p]; f < starts[p + 1]; ++f) importerOf[size_t(f)] = p % size_t(jobs);
  int failures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Host::FrameCache::Instance().Clear();
    state.ResumeTiming();
    // Frame k of every piece, then k + 1: the workers take different
    // importers' requests.
    for (int64_t k = 0;; ++k) {
      bool any = false;
      for (size_t p = 0; p + 1 < starts.size(); ++p) {
        if (starts[p] + k >= starts[p + 1]) continue;
        any = true;
        importers[p % size_t(jobs)]->Request((starts[p] + k) * clip.info.frameDuration, format);
      }
      if (!any) break;
    }
    for (int f = 0; f < kFrames; ++f) {
      FpixHandle buffer = nullptr;
      failures += importers[importerOf[size_t(f)]]->WaitFor(int64_t(f) * clip.info.frameDuration, format, &buffer,
                                                            60000) != asyncResultDone;
      if (buffer) Host::GetFpixSuite()->Dispose(buffer);
    }
  }
  state.counters["fps"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["failures"] = failures;
  importers.clear();
  Host::WorkerPool::Instance().WaitIdle();
  Host::WorkerPool::Instance().SetWorkerCount(0);
  Plugin().DisposeFile(clip.instance);
  Host::FrameCache::Instance().Clear();
}

const benchlibav::Stream& Packets() {
  static const benchlibav::Stream stream = benchlibav::ReadPackets(ClipPath());
  return stream;
}

// libavcodec with the argument's number of threads (frame and slice
// threading as it chooses).
void LibavPlayback(benchmark::State& state) {
  const benchlibav::Stream& stream = Packets();
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int64_t decoded = 0;
  for (auto _ : state) decoded += benchlibav::DecodeAll(stream, int(state.range(0)), packet, frame);
  state.counters["fps"] =
      benchmark::Counter(double(stream.packets.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["frames"] = double(decoded) / double(state.iterations());
  av_frame_free(&frame);
  av_packet_free(&packet);
}

// --- the description of a one-hour clip ---

constexpr std::uint32_t kHourFrames = 215784;

void Put(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Groups of 15, I B B P ..., stored I P B B P B B ...; pictures of 40 kB.
const Qelvex::MediaFileList& HourClip() {
  static const Qelvex::MediaFileList files = [] {
    constexpr std::uint64_t kPicture = 40000;
    std::vector<std::uint8_t> index(32, 0);
    index[10] = std::uint8_t((1 << 6) | 17);
    std::vector<std::uint32_t> stored{0};
    for (std::uint32_t a = 3; a < kHourFrames + 3; a += 3) {
      if (a < kHourFrames) stored.push_back(a);
      for (std::uint32_t b = a - 2; b < a && b < kHourFrames; ++b) stored.push_back(b);
    }
    std::vector<std::uint64_t> offset(kHourFrames);
    std::uint64_t at = 0;
    for (std::uint32_t k : stored) {
      offset[k] = at;
      at += kPicture;
    }
    for (std::uint32_t k = 0; k < kHourFrames; ++k) {
      const std::uint64_t type = k % 15 == 0 ? 0 : (k % 3 == 0 ? 1 : 3);
      Put(index, (type << 61) | (kPicture << 40) | offset[k]);
      Put(index, kPicture);
    }
    Qelvex::MediaFileList list(1);
    list[0].frameCount = kHourFrames;
    list[0].bitrate = 35000000;
    Qelvex::BuildFrameTablesFromData(list[0], index, at);
    return list;
  }();
  return files;
}

void HourDescription(benchmark::State& state) {
  const Qelvex::MediaFileList& files = HourClip();
  size_t bytes = 0;
  int64_t peak = 0;
  for (auto _ : state) {
    gPeak.store(gLive.load());
    const int64_t base = gLive.load();
    const tessel::UTF16String text = Qelvex::FormatDescriptionJSON(Qelvex::DescribeStream(files));
    bytes = text.size() * 2;
    peak = std::max(peak, gPeak.load() - base);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["frames"] = kHourFrames;
  state.counters["text MB"] = double(bytes) / 1e6;
  state.counters["peak MB"] = double(peak) / 1e6;
  state.counters["peak/text"] = double(peak) / double(bytes);
}

// Its parts: the frame table alone, and the text of a table built before.
void HourDescriptionTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Qelvex::DescribeStream(HourClip()).mStorageFrames.data());
}
void HourDescriptionText(benchmark::State& state) {
  const Qelvex::FrameFormatDescription description = Qelvex::DescribeStream(HourClip());
  for (auto _ : state) benchmark::DoNotOptimize(Qelvex::FormatDescriptionJSON(description).data());
}

// The same pairs written as text by a plain loop into one string.
void HourPlainText(benchmark::State& state) {
  const Qelvex::FrameFormatDescription description = Qelvex::DescribeStream(HourClip());
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = "{\"mPixelFormat\":808734016,\"mBitrate\":35000000,\"mIFrameOnly\":false,\"mStorageFrames\":[";
    char pair[48];
    for (size_t i = 0; i < description.mStorageFrames.size(); ++i) {
      const int n = std::snprintf(pair, sizeof pair, "%s[%lld,%lld]", i ? "," : "",
                                  static_cast<long long>(description.mStorageFrames[i].first),
                                  static_cast<long long>(description.mStorageFrames[i].second));
      text.append(pair, size_t(n));
    }
    text += "],\"mEstimatedStreamSize\":" + std::to_string(description.mEstimatedStreamSize) + ",\"mOrigin\":0}";
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["text MB"] = double(bytes) / 1e6;
}

BENCHMARK(SyncPlayback)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(AsyncPlayback)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(LibavPlayback)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(HourDescription)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(HourDescriptionTable)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(HourDescriptionText)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(HourPlainText)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
