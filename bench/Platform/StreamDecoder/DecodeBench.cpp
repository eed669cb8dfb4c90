// Frames per second decoding 1920x1080 interlaced streams (long GOP with B
// pictures, as cameras write them): 4:2:0 at 35 Mbit/s, 4:2:2 at 50 Mbit/s,
// and a grainy 4:2:2 50 Mbit/s stream with a GOP of 15. Ours, libavcodec with
// one thread and libmpeg2, in the same run on the same bytes; ours also at
// the reduced sizes beside libavcodec's own reduced decode, and one picture's
// decode time with the slice pool on one and four threads.
//
// Ours decodes into the pictures the plug-in gets from the host: the host's
// planar layout, page-aligned blocks, recycled through a pool as soon as no
// later picture refers to them.
#include <benchmark/benchmark.h>

#include <inttypes.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <mpeg2.h>
}

#include "BenchStreams.h"
#include "ElementaryStream.h"
#include "HostLayoutPictures.h"
#include "PairedRounds.h"
#include "StreamDecoder/StreamDecoder.h"

namespace {

using sdbench::Stream;

constexpr uint32_t kBufferSize = 0x300000;

// The least disturbed of the repetitions, beside the median: on a machine
// shared with other jobs the slow runs are the ones others slowed down.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

void SetStreamCounters(benchmark::State& state, const Stream& s, int64_t frames) {
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["Mbit/s"] = double(s.bytes.size()) * 8 * 25 / double(s.frames.size()) / 1e6;
}

// The label says which stream; range(0) picks it.
const Stream* PickStream(benchmark::State& state) {
  const Stream& s = sdbench::HdStream(int(state.range(0)));
  state.SetLabel(s.label);
  if (s.frames.empty()) {
    state.SkipWithError("the encoder did not make the stream");
    return nullptr;
  }
  return &s;
}

struct OurDecoder {
  StreamDecoder_Handle handle = nullptr;
  uint8_t* buffer = nullptr;
  sdtest::HostPicturePool pool;
  std::vector<sdtest::HostPicture*> held;  // by coded index, while decoded and still needed
  std::vector<int> lastUse;                // the last coded frame that refers to each frame, -1 none

  OurDecoder(const Stream& s, int hShift, int vShift, int sliceThreads)
      : pool(CodedSize(s).codedWidth >> hShift, CodedSize(s).codedHeight >> vShift),
        held(s.frames.size(), nullptr),
        lastUse(s.frames.size(), -1) {
    StreamDecoder_Startup();
    StreamDecoder_OpenBufferInstance(nullptr, kBufferSize, &handle, &buffer);
    StreamDecoder_SetOption(handle, StreamDecoder_OptionSliceThreads, sliceThreads);
    for (size_t i = 0; i < s.frames.size(); ++i)
      for (int ref : {s.frames[i].past, s.frames[i].future})
        if (ref >= 0) lastUse[size_t(ref)] = std::max(lastUse[size_t(ref)], int(i));
  }
  ~OurDecoder() {
    StreamDecoder_CloseFile(handle);
    StreamDecoder_Shutdown();
  }
  static StreamDecoder_SequenceInfo CodedSize(const Stream& s) {
    StreamDecoder_SequenceInfo info{};
    StreamDecoder_ParseSequence(s.bytes.data(), s.bytes.size(), &info);
    return info;
  }
  bool Ok() const { return handle && buffer && pool.Ok(); }

  int32_t Decode(const Stream& s, size_t i, StreamDecoder_Planes* target, int hShift, int vShift) {
    const auto& f = s.frames[i];
    std::memcpy(buffer, s.bytes.data() + f.offset, f.size);
    const sdtest::HostPicture* past = f.past >= 0 ? held[size_t(f.past)] : nullptr;
    const sdtest::HostPicture* future = f.future >= 0 ? held[size_t(f.future)] : nullptr;
    return StreamDecoder_GetFrameFromBuffer(handle, uint32_t(f.size), f.type, target, past ? &past->planes : nullptr,
                                            future ? &future->planes : nullptr, hShift, vShift);
  }

  // The whole stream in coded order, each picture taken from the pool and
  // given back once no later picture refers to it (a B picture right away).
  // False when a frame does not decode.
  bool DecodeAll(const Stream& s, int hShift, int vShift) {
    bool ok = true;
    for (size_t i = 0; i < s.frames.size(); ++i) {
      sdtest::HostPicture* pic = pool.Take();
      if (!pic || Decode(s, i, &pic->planes, hShift, vShift) != 0) ok = false;
      held[i] = pic;
      for (int ref : {int(i), s.frames[i].past, s.frames[i].future})
        if (ref >= 0 && held[size_t(ref)] && lastUse[size_t(ref)] <= int(i)) {
          pool.Release(held[size_t(ref)]);
          held[size_t(ref)] = nullptr;
        }
    }
    for (auto& p : held) {
      pool.Release(p);
      p = nullptr;
    }
    return ok;
  }
};

// Args: stream, hShift, vShift.
void BM_Ours(benchmark::State& state) {
  const Stream* s = PickStream(state);
  if (!s) return;
  const int hShift = int(state.range(1)), vShift = int(state.range(2));
  OurDecoder dec(*s, hShift, vShift, 0);
  if (!dec.Ok()) {
    state.SkipWithError("no decoder instance or picture layout");
    return;
  }
  if (!dec.DecodeAll(*s, hShift, vShift)) {
    state.SkipWithError("a frame did not decode");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    if (!dec.DecodeAll(*s, hShift, vShift)) state.SkipWithError("decode failed");
    frames += int64_t(s->frames.size());
  }
  SetStreamCounters(state, *s, frames);
  // How many pictures the pool held at most: the recycling at work.
  state.counters["pictures"] = double(dec.pool.Allocated());
  state.counters["stride"] = double(dec.pool.Layout().stride[0]);
}
BENCHMARK(BM_Ours)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({0, 1, 1})
    ->Args({0, 2, 1})
    ->Args({1, 1, 1})
    ->Args({1, 2, 1})
    ->Args({2, 1, 1})
    ->Args({2, 2, 1})
    ->ArgNames({"stream", "h", "v"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// One picture at a time (the decode the plug-in waits for), with the slice
// pool off and on; every frame keeps its own picture. Args: stream, slice
// threads.
void BM_OursPicture(benchmark::State& state) {
  const Stream* s = PickStream(state);
  if (!s) return;
  OurDecoder dec(*s, 0, 0, int(state.range(1)));
  if (!dec.Ok()) {
    state.SkipWithError("no decoder instance or picture layout");
    return;
  }
  // Every picture decoded once so that each has its references.
  for (size_t i = 0; i < s->frames.size(); ++i) {
    dec.held[i] = dec.pool.Take();
    if (!dec.held[i] || dec.Decode(*s, i, &dec.held[i]->planes, 0, 0) != 0) {
      state.SkipWithError("a frame did not decode");
      return;
    }
  }
  size_t i = 0;
  for (auto _ : state) {
    if (dec.Decode(*s, i, &dec.held[i]->planes, 0, 0) != 0) state.SkipWithError("decode failed");
    i = (i + 1) % s->frames.size();
  }
}
BENCHMARK(BM_OursPicture)
    ->Args({0, 1})
    ->Args({0, 4})
    ->ArgNames({"stream", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// libavcodec with one thread, its own pictures; lowres divides both axes
// by 2^lowres.
class LibavcodecPeer {
 public:
  explicit LibavcodecPeer(int lowres) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    mCtx = avcodec_alloc_context3(codec);
    mCtx->thread_count = 1;
    mCtx->lowres = lowres;
    avcodec_open2(mCtx, codec, nullptr);
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
  }
  ~LibavcodecPeer() {
    av_frame_free(&mFrame);
    av_packet_free(&mPacket);
    avcodec_free_context(&mCtx);
  }
  // The whole stream, every picture received.
  void Pass(const Stream& s) {
    for (const auto& f : s.frames) {
      av_new_packet(mPacket, int(f.size));
      std::memcpy(mPacket->data, s.bytes.data() + f.offset, f.size);
      avcodec_send_packet(mCtx, mPacket);
      av_packet_unref(mPacket);
      while (avcodec_receive_frame(mCtx, mFrame) == 0) av_frame_unref(mFrame);
    }
    avcodec_flush_buffers(mCtx);
  }

 private:
  AVCodecContext* mCtx = nullptr;
  AVPacket* mPacket = nullptr;
  AVFrame* mFrame = nullptr;
};

void RunLibavcodec(benchmark::State& state, int lowres) {
  const Stream* s = PickStream(state);
  if (!s) return;
  LibavcodecPeer peer(lowres);
  int64_t frames = 0;
  for (auto _ : state) {
    peer.Pass(*s);
    frames += int64_t(s->frames.size());
  }
  SetStreamCounters(state, *s, frames);
}

void BM_Libavcodec(benchmark::State& state) { RunLibavcodec(state, 0); }
BENCHMARK(BM_Libavcodec)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("stream")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// libavcodec's own reduced decoding (both axes divided by 2^lowres): the
// peer's rate for the same reduction, against its full-size rate above.
void BM_LibavcodecLowres(benchmark::State& state) { RunLibavcodec(state, int(state.range(1))); }
BENCHMARK(BM_LibavcodecLowres)
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({2, 1})
    ->Args({2, 2})
    ->ArgNames({"stream", "lowres"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// libmpeg2 with the processor's kernels (its default), its own picture
// buffers, one coded frame handed over at a time.
class Libmpeg2Peer {
 public:
  Libmpeg2Peer() : mDec(mpeg2_init()), mBuffer(kBufferSize) {}
  ~Libmpeg2Peer() {
    if (mDec) mpeg2_close(mDec);
  }
  bool Ok() const { return mDec != nullptr; }
  // The whole stream; the pictures it showed.
  int64_t Pass(const Stream& s) {
    int64_t shown = 0;
    mpeg2_reset(mDec, 1);
    for (const auto& f : s.frames) {
      std::memcpy(mBuffer.data(), s.bytes.data() + f.offset, f.size);
      mpeg2_buffer(mDec, mBuffer.data(), mBuffer.data() + f.size);
      for (;;) {
        const mpeg2_state_t st = mpeg2_parse(mDec);
        if (st == STATE_BUFFER) break;
        if ((st == STATE_SLICE || st == STATE_END) && mpeg2_info(mDec)->display_fbuf) ++shown;
      }
    }
    return shown;
  }

 private:
  mpeg2dec_t* mDec;
  std::vector<uint8_t> mBuffer;
};

void BM_Libmpeg2(benchmark::State& state) {
  const Stream* s = PickStream(state);
  if (!s) return;
  Libmpeg2Peer peer;
  if (!peer.Ok()) {
    state.SkipWithError("mpeg2_init failed");
    return;
  }
  int64_t frames = 0, shown = 0;
  for (auto _ : state) {
    shown += peer.Pass(*s);
    frames += int64_t(s->frames.size());
  }
  if (shown == 0) state.SkipWithError("libmpeg2 showed no pictures");
  SetStreamCounters(state, *s, frames);
}
BENCHMARK(BM_Libmpeg2)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("stream")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// The three decoders in turn on one stream, a pass of each per round in an
// order that rotates, each pass timed on its own: the ratios of one round
// see the same machine, which rows run one after another on a shared
// machine do not. Counters: the median over the rounds of each peer's time
// over ours (above 1, ours is faster), and of ours in milliseconds.
void BM_PairedWithPeers(benchmark::State& state) {
  const Stream* s = PickStream(state);
  if (!s) return;
  OurDecoder ours(*s, 0, 0, 0);
  Libmpeg2Peer libmpeg2;
  LibavcodecPeer libavcodec(0);
  if (!ours.Ok() || !libmpeg2.Ok() || !ours.DecodeAll(*s, 0, 0)) {
    state.SkipWithError("a decoder did not start");
    return;
  }
  const auto ms = benchsupport::TimeRounds<3>(state, [&](size_t which) {
    if (which == 0)
      ours.DecodeAll(*s, 0, 0);
    else if (which == 1)
      libmpeg2.Pass(*s);
    else
      libavcodec.Pass(*s);
  });
  state.counters["libmpeg2/ours"] = benchsupport::Median(benchsupport::Ratios(ms[1], ms[0]));
  state.counters["libavcodec/ours"] = benchsupport::Median(benchsupport::Ratios(ms[2], ms[0]));
  state.counters["ours_ms"] = benchsupport::Median(ms[0]);
}
BENCHMARK(BM_PairedWithPeers)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("stream")
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
