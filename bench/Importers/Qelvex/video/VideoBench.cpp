// Playback and scrubbing of a 1920x1080 interlaced clip.
//
// Playback: every frame in display order through selector 47 (decode, host
// buffers, frame cache), beside our decoder alone on the same pictures held
// in memory (into three reused rasters, and into as many rotating ones as
// the playback cache cycles through), and libavcodec (one thread) decoding
// the same MP4.
// A cached frame asked for again: the cost of a request without its decode.
// Scrubbing: 200 random frames of a 900-frame clip through selector 47 (the
// cache fills as it goes), beside libavcodec seeking to the I picture before
// each frame and decoding forward.
//
// The cards are generated once into the build tree and reused.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Host/FrameCache.h"
#include "Host/PluginHost.h"
#include "Host/VideoSuites.h"
#include "LibavClip.h"
#include "PairedRounds.h"
#include "PluginClip.h"
#include "Rasterkit/Rasterkit.h"
#include "StreamDecoder/StreamDecoder.h"
#include "cardgen/CardGenerator.h"

namespace {

struct Clip {
  std::string mp4;
  int frames = 0;
};

// A card under the build tree, made on first use.
Clip Cards(const std::string& name, int frames) {
  const std::string dir = std::string(QELVEX_BUILD_DIR) + "/bench-cards/" + name;
  const std::string mp4 = dir + "/CARD/BPAV/CLPR/C0001/C0001.MP4";
  if (!std::filesystem::exists(dir + "/manifest.json")) {
    std::filesystem::remove_all(dir);
    cardgen::CardOptions options;
    options.outDir = dir;
    options.format = "1080i59.94";
    options.frames = frames;
    cardgen::MakeCards(options);
  }
  return {mp4, frames};
}

// Page faults so far: a row that faults in its timed passes measures fresh
// memory, not the steady state it means to.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// --- the plug-in through the reference host ---

using benchplugin::Open;
using benchplugin::OpenClip;
using benchplugin::Plugin;
using benchplugin::RequestFrame;

// The coded pictures, in coded order, through libavformat.
using benchlibav::Packet;
using benchlibav::ReadPackets;
using benchlibav::Stream;

// --- our decoder alone ---

struct Raster {
  std::vector<uint8_t> block;
  StreamDecoder_Planes planes{};
  uint8_t* base = nullptr;  // the picture's bytes, all planes
  size_t bytes = 0;
};

Raster MakeRaster(int width, int height) {
  Raster raster;
  RK_PlanarLayout layout;
  RK_GetPlanarLayout(RK_PixelFormat_Planar420Interlaced, width, height, &layout);
  // Page-aligned, as the host's pool allocates its blocks.
  raster.block.resize(layout.totalBytes + 4096);
  uint8_t* base = reinterpret_cast<uint8_t*>((uintptr_t(raster.block.data()) + 4095) & ~uintptr_t(4095));
  raster.base = base;
  raster.bytes = layout.totalBytes;
  for (int i = 0; i < 3; ++i) {
    raster.planes.plane[i] = base + layout.offset[i];
    raster.planes.stride[i] = layout.stride[i];
  }
  return raster;
}

// Rasters of the clip's layout, taken in turn from pass to pass.
struct Rasters {
  std::vector<Raster> rasters;
  std::vector<const StreamDecoder_Planes*> planes;
  size_t next = 0;
  Rasters(const Stream& stream, size_t count) {
    for (size_t i = 0; i < count; ++i)
      rasters.push_back(MakeRaster(stream.parameters->width, stream.parameters->height));
    for (const Raster& r : rasters) planes.push_back(&r.planes);
  }
};

// The raster each picture goes into: the least recently used of the set
// that holds no reference. With three, that is the one raster left besides
// the two references; with more, each new picture goes to the raster
// written longest ago, in this pass or the one before.
struct TargetOrder {
  Rasters& set;
  const StreamDecoder_Planes* older = nullptr;
  const StreamDecoder_Planes* newer = nullptr;
  size_t Next(bool reference) {
    size_t index = set.next++ % set.planes.size();
    while (set.planes[index] == older || set.planes[index] == newer) index = set.next++ % set.planes.size();
    if (reference) {
      older = newer;
      newer = set.planes[index];
    }
    return index;
  }
};

// Decodes the clip's packets once, each into its raster of the set.
int DecodePass(StreamDecoder_Handle handle, uint8_t* buffer, const Stream& stream, Rasters& set) {
  TargetOrder order{set};
  int failures = 0;
  for (size_t i = 0; i < stream.packets.size(); ++i) {
    const Packet& packet = stream.packets[i];
    std::copy(packet.data.begin(), packet.data.end(), buffer);
    StreamDecoder_PictureInfo info{};
    StreamDecoder_ParsePicture(buffer, packet.data.size(), &info);
    const StreamDecoder_Planes* older = order.older;
    const StreamDecoder_Planes* newer = order.newer;
    const StreamDecoder_Planes* target = set.planes[order.Next(info.pictureType != StreamDecoder_PictureB)];
    if (info.pictureType == StreamDecoder_PictureB) {
      failures += StreamDecoder_GetFrameFromBuffer(handle, uint32_t(packet.data.size()), info.pictureType, target,
                                                   older, newer, 0, 0) != 0;
    } else {
      failures += StreamDecoder_GetFrameFromBuffer(handle, uint32_t(packet.data.size()), info.pictureType, target,
                                                   info.pictureType == StreamDecoder_PictureP ? newer : nullptr,
                                                   nullptr, 0, 0) != 0;
    }
  }
  return failures;
}

// No decoding: every byte of each picture's raster written once, in the
// order DecodePass takes them, with ordinary stores that keep the lines in
// the caches as a decoder's do. Its time in rotating rasters less its time
// in reused ones is what any decoder pays, at the least, for putting its
// pictures into the memory the host hands it.
void WritePass(const Stream& stream, Rasters& set) {
  TargetOrder order{set};
  for (size_t i = 0; i < stream.packets.size(); ++i) {
    const Packet& packet = stream.packets[i];
    StreamDecoder_PictureInfo info{};
    StreamDecoder_ParsePicture(packet.data.data(), packet.data.size(), &info);
    const Raster& raster = set.rasters[order.Next(info.pictureType != StreamDecoder_PictureB)];
    // Not one byte repeated, so that the loop stays stores and does not
    // become a memset, which may write around the caches.
    const uint64_t value = 0x9E3779B97F4A7C15ull * (i + 1);
    uint64_t* words = reinterpret_cast<uint64_t*>(raster.base);
    for (size_t w = 0; w < raster.bytes / sizeof value; ++w) words[w] = value;
    benchmark::DoNotOptimize(words);
  }
}

// The decoder on its own instance, as the rows of the decoder alone use it.
struct AloneDecoder {
  StreamDecoder_Handle handle = nullptr;
  uint8_t* buffer = nullptr;
  AloneDecoder() {
    StreamDecoder_Startup();
    StreamDecoder_OpenBufferInstance(nullptr, 0x180000, &handle, &buffer);
  }
  ~AloneDecoder() { StreamDecoder_CloseFile(handle); }
  int Pass(const Stream& stream, Rasters& rasters) { return DecodePass(handle, buffer, stream, rasters); }
};

// Three rasters, reused as the host's pool reuses the plug-in's: the two
// references and the picture being decoded (a new reference takes the
// place of the one that no later picture needs).
constexpr size_t kReusedRasters = 3;

// The blocks a playback cache of the budget cycles through: the entries it
// keeps beside the blocks it leaves room for, and the picture being decoded.
size_t RotatingRasters(const Stream& stream, size_t budgetMiB) {
  RK_PlanarLayout layout;
  RK_GetPlanarLayout(RK_PixelFormat_Planar420Interlaced, stream.parameters->width, stream.parameters->height,
                     &layout);
  return std::max<size_t>((budgetMiB << 20) / layout.totalBytes, Host::FrameCache::kSpareBuffers) -
         Host::FrameCache::kSpareBlocks + 1;
}

void DecodeInto(benchmark::State& state, const Stream& stream, size_t rasterCount) {
  Rasters rasters(stream, rasterCount);
  AloneDecoder decoder;
  int failures = 0;
  const long faultsBefore = MinorFaults();
  for (auto _ : state) failures += decoder.Pass(stream, rasters);
  state.counters["faults/frame"] =
      double(MinorFaults() - faultsBefore) / double(state.iterations() * stream.packets.size());
  state.counters["fps"] =
      benchmark::Counter(double(stream.packets.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["failures"] = failures;
}

void DecoderAlone(benchmark::State& state) {
  const Clip clip = Cards("playback", 90);
  const Stream stream = ReadPackets(clip.mp4);
  DecodeInto(state, stream, kReusedRasters);
}

// The decoder alone in the memory state that PluginPlayback meets: as many
// rasters as a playback cache of the budget (in MiB, the argument) cycles
// through, page-aligned as the host's pool allocates its blocks; so every
// picture is decoded into memory last written dozens of pictures ago, long
// out of the caches.
void DecoderAloneRotating(benchmark::State& state) {
  const Clip clip = Cards("playback", 90);
  const Stream stream = ReadPackets(clip.mp4);
  const size_t count = RotatingRasters(stream, size_t(state.range(0)));
  DecodeInto(state, stream, count);
  state.counters["rasters"] = double(count);
}

// The host cache emptied and set to a row's budget (in MiB), and its budget
// put back, emptied again, when the row ends.
class CacheBudget {
 public:
  explicit CacheBudget(int64_t mib) : mBefore(Host::FrameCache::Instance().Budget()) {
    Host::FrameCache::Instance().Clear();
    Host::FrameCache::Instance().SetBudget(size_t(mib) << 20);
  }
  ~CacheBudget() {
    Host::FrameCache::Instance().Clear();
    Host::FrameCache::Instance().SetBudget(mBefore);
  }
  CacheBudget(const CacheBudget&) = delete;
  CacheBudget& operator=(const CacheBudget&) = delete;

 private:
  size_t mBefore;
};

// A host plays with a cache that is full and evicting, so new frames reuse
// the blocks of evicted ones; the budget (in MiB, the argument) is below the
// clip's size so that every pass runs in that state and not on fresh pages.
// One untimed pass fills the cache first; the cache is not emptied between
// passes (that would hand its blocks back to the system and make the next
// pass fault in fresh pages), and as it holds less than the clip, every
// frame of a pass is decoded again.
void PluginPlayback(benchmark::State& state) {
  const Clip clip = Cards("playback", 90);
  OpenClip open = Open(clip.mp4);
  auto& cache = Host::FrameCache::Instance();
  const CacheBudget budget(state.range(0));
  int failures = 0;
  size_t decoded = 0;
  for (int f = 0; f < clip.frames; ++f) failures += !RequestFrame(open, f);
  const long faultsBefore = MinorFaults();
  for (auto _ : state) {
    state.PauseTiming();
    cache.ClearAdditions();
    state.ResumeTiming();
    for (int f = 0; f < clip.frames; ++f) failures += !RequestFrame(open, f);
    decoded += cache.Additions().size();
  }
  state.counters["faults/frame"] =
      double(MinorFaults() - faultsBefore) / double(state.iterations() * size_t(clip.frames));
  state.counters["fps"] = benchmark::Counter(double(clip.frames), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["decodes/frame"] = double(decoded) / double(state.iterations() * size_t(clip.frames));
  state.counters["failures"] = failures;
  Plugin().DisposeFile(open.instance);
}

// A frame the host cache already holds, asked for again (a paused picture
// redrawn): what is left is the entry point, the instance's lock and the
// cache lookup, the part of every request that is not decoding.
void PluginCachedFrame(benchmark::State& state) {
  const Clip clip = Cards("playback", 90);
  OpenClip open = Open(clip.mp4);
  int failures = !RequestFrame(open, 10);
  for (auto _ : state) failures += !RequestFrame(open, 10);
  state.counters["failures"] = failures;
  Plugin().DisposeFile(open.instance);
  Host::FrameCache::Instance().Clear();
}

// PluginPlayback, DecoderAlone, DecoderAloneRotating and WritePass into
// both raster sets in turn, a pass of each per round in an order that
// rotates, each pass timed on its own: on a shared machine, rows run one
// after another see different machines, the passes of one round the same
// one. The plug-in's cache is set up as in PluginPlayback. A decoder-alone
// pass after another row's pass finds its three rasters cold at first; the
// few frames they take to warm up count.
// Counters: medians over the rounds of the plug-in's time over each of the
// decoder's, of the rotating decoder's over the reused one's, of the floor
// (the decoder alone plus the write passes' difference) over the decoder
// alone, and of each pass's time in milliseconds.
void PlaybackPaired(benchmark::State& state) {
  const Clip clip = Cards("playback", 90);
  const Stream stream = ReadPackets(clip.mp4);
  Rasters reused(stream, kReusedRasters);
  Rasters rotating(stream, RotatingRasters(stream, size_t(state.range(0))));
  AloneDecoder decoder;
  OpenClip open = Open(clip.mp4);
  const CacheBudget budget(state.range(0));
  int failures = 0;
  for (int f = 0; f < clip.frames; ++f) failures += !RequestFrame(open, f);
  failures += decoder.Pass(stream, reused) + decoder.Pass(stream, rotating);
  const auto ms = benchsupport::TimeRounds<5>(state, [&](size_t which) {
    if (which == 0)
      for (int f = 0; f < clip.frames; ++f) failures += !RequestFrame(open, f);
    else if (which < 3)
      failures += decoder.Pass(stream, which == 1 ? reused : rotating);
    else
      WritePass(stream, which == 3 ? reused : rotating);
  });
  using benchsupport::Median;
  using benchsupport::Ratios;
  // The decoder alone with the least cost of the host's memory added: the
  // lowest plugin/alone a decoder that writes each picture once could reach.
  std::vector<double> floor(ms[1].size());
  for (size_t r = 0; r < floor.size(); ++r) floor[r] = ms[1][r] + ms[4][r] - ms[3][r];
  state.counters["plugin/alone"] = Median(Ratios(ms[0], ms[1]));
  state.counters["plugin/rotating"] = Median(Ratios(ms[0], ms[2]));
  state.counters["rotating/alone"] = Median(Ratios(ms[2], ms[1]));
  state.counters["floor/alone"] = Median(Ratios(floor, ms[1]));
  state.counters["write_reused_ms"] = Median(ms[3]);
  state.counters["write_rotating_ms"] = Median(ms[4]);
  state.counters["plugin_ms"] = Median(ms[0]);
  state.counters["alone_ms"] = Median(ms[1]);
  state.counters["rotating_ms"] = Median(ms[2]);
  state.counters["failures"] = failures;
  Plugin().DisposeFile(open.instance);
}

void LibavPlayback(benchmark::State& state) {
  const Clip clip = Cards("playback", 90);
  const Stream stream = ReadPackets(clip.mp4);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int64_t decoded = 0;
  for (auto _ : state) {
    decoded += benchlibav::DecodeAll(stream, 1, packet, frame);
  }
  state.counters["fps"] =
      benchmark::Counter(double(stream.packets.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["frames"] = double(decoded) / double(state.iterations());
  av_frame_free(&frame);
  av_packet_free(&packet);
}

// --- scrubbing ---

std::vector<int> ScrubFrames(int frames) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> pick(0, frames - 1);
  std::vector<int> order(200);
  for (int& f : order) f = pick(random);
  return order;
}

// The argument is the host's cache budget in MiB.
void PluginScrub(benchmark::State& state) {
  const Clip clip = Cards("scrub", 900);
  const std::vector<int> order = ScrubFrames(clip.frames);
  OpenClip open = Open(clip.mp4);
  const CacheBudget budget(state.range(0));
  int failures = 0;
  size_t decoded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Host::FrameCache::Instance().Clear();
    state.ResumeTiming();
    for (int f : order) failures += !RequestFrame(open, f);
    decoded += Host::FrameCache::Instance().Additions().size();
  }
  state.counters["decodes/request"] = double(decoded) / double(state.iterations() * order.size());
  state.counters["frames/s"] =
      benchmark::Counter(double(order.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["failures"] = failures;
  state.counters["evictions"] = double(Host::FrameCache::Instance().Evictions());
  Plugin().DisposeFile(open.instance);
}

void LibavScrub(benchmark::State& state) {
  const Clip clip = Cards("scrub", 900);
  const std::vector<int> order = ScrubFrames(clip.frames);
  const Stream stream = ReadPackets(clip.mp4);
  // Display frame of each packet and the packet each display frame is in.
  int64_t firstPts = INT64_MAX;
  for (const Packet& p : stream.packets) firstPts = std::min(firstPts, p.pts);
  std::map<int64_t, size_t> packetOfPts;
  for (size_t i = 0; i < stream.packets.size(); ++i) packetOfPts[stream.packets[i].pts] = i;
  AVCodecContext* context = benchlibav::OpenDecoder(stream, 1);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int misses = 0;
  size_t decoded = 0;
  for (auto _ : state) {
    for (int target : order) {
      const int64_t targetPts = firstPts + int64_t(target) * stream.frameDuration;
      // Back in coded order from the target's packet to the I picture before it.
      size_t start = packetOfPts.count(targetPts) ? packetOfPts[targetPts] : 0;
      while (start > 0 && !(stream.packets[start].key && stream.packets[start].pts <= targetPts)) --start;
      avcodec_flush_buffers(context);
      bool found = false;
      for (size_t i = start; i <= stream.packets.size() && !found; ++i) {
        if (i == stream.packets.size()) {
          avcodec_send_packet(context, nullptr);  // the last pictures come out on the drain
        } else {
          benchlibav::Send(context, stream.packets[i], packet);
        }
        while (avcodec_receive_frame(context, frame) == 0) {
          found |= frame->pts == targetPts;
          ++decoded;
        }
      }
      misses += !found;
    }
  }
  state.counters["decodes/request"] = double(decoded) / double(state.iterations() * order.size());
  state.counters["frames/s"] =
      benchmark::Counter(double(order.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["misses"] = misses;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
}

// With repetitions, the fastest one too: on a shared machine the slow runs
// are the ones other jobs slowed down.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(DecoderAlone)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", Fastest);
BENCHMARK(DecoderAloneRotating)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(PluginPlayback)->Arg(128)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", Fastest);
BENCHMARK(PlaybackPaired)->Arg(128)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PluginCachedFrame)->Unit(benchmark::kMicrosecond)->MinTime(2)->ComputeStatistics("min", Fastest);
BENCHMARK(LibavPlayback)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", Fastest);
BENCHMARK(PluginScrub)
    ->Arg(1024)
    ->Arg(3072)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(LibavScrub)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();
