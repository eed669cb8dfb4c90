// Frames per second decoding 1920x1080 interlaced streams (long GOP with B
// pictures, as cameras write them): a 4:2:0 stream at 35 Mbit/s and a 4:2:2
// stream at 50 Mbit/s. Ours, libavcodec with one thread and libmpeg2, in the
// same run on the same bytes; ours also at the reduced sizes, and one
// picture's decode time with the slice pool on one and four threads.
#include <benchmark/benchmark.h>

#include <inttypes.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <mpeg2.h>
}

#include "BenchStreams.h"
#include "ElementaryStream.h"
#include "FrameStore.h"
#include "StreamDecoder/StreamDecoder.h"

namespace {

using sdbench::Stream;

constexpr uint32_t kBufferSize = 0x300000;

void SetStreamCounters(benchmark::State& state, const Stream& s, int64_t frames) {
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["Mbit/s"] = double(s.bytes.size()) * 8 * 25 / double(s.frames.size()) / 1e6;
}

// The label says which stream; range(0) picks it.
const Stream* PickStream(benchmark::State& state) {
  const Stream& s = sdbench::HdStream(state.range(0) == 1);
  state.SetLabel(state.range(0) == 1 ? "4:2:2 50 Mbit/s" : "4:2:0 35 Mbit/s");
  if (s.frames.empty()) {
    state.SkipWithError("the encoder did not make the stream");
    return nullptr;
  }
  return &s;
}

struct OurDecoder {
  StreamDecoder_Handle handle = nullptr;
  uint8_t* buffer = nullptr;
  std::vector<mpeg2dec::PictureBuffer> pictures;
  OurDecoder(const Stream& s, int hShift, int vShift, int sliceThreads) {
    StreamDecoder_Startup();
    StreamDecoder_OpenBufferInstance(nullptr, kBufferSize, &handle, &buffer);
    StreamDecoder_SetOption(handle, StreamDecoder_OptionSliceThreads, sliceThreads);
    StreamDecoder_SequenceInfo info{};
    StreamDecoder_ParseSequence(s.bytes.data(), s.bytes.size(), &info);
    pictures.resize(s.frames.size());
    for (auto& p : pictures) p.Allocate(info.codedWidth >> hShift, info.codedHeight >> vShift);
  }
  ~OurDecoder() {
    StreamDecoder_CloseFile(handle);
    StreamDecoder_Shutdown();
  }
  int32_t Decode(const Stream& s, size_t i, int hShift, int vShift) {
    const auto& f = s.frames[i];
    std::memcpy(buffer, s.bytes.data() + f.offset, f.size);
    return StreamDecoder_GetFrameFromBuffer(handle, uint32_t(f.size), f.type, &pictures[i].planes,
                                            f.past >= 0 ? &pictures[size_t(f.past)].planes : nullptr,
                                            f.future >= 0 ? &pictures[size_t(f.future)].planes : nullptr, hShift,
                                            vShift);
  }
};

// Args: stream, hShift, vShift.
void BM_Ours(benchmark::State& state) {
  const Stream* s = PickStream(state);
  if (!s) return;
  const int hShift = int(state.range(1)), vShift = int(state.range(2));
  OurDecoder dec(*s, hShift, vShift, 0);
  if (dec.Decode(*s, 0, hShift, vShift) == StreamDecoder_ErrorUnsupported) {
    state.SkipWithError("this stream's chroma format is not decoded yet");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < s->frames.size(); ++i)
      if (dec.Decode(*s, i, hShift, vShift) != 0) state.SkipWithError("decode failed");
    frames += int64_t(s->frames.size());
  }
  SetStreamCounters(state, *s, frames);
}
BENCHMARK(BM_Ours)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 1})
    ->Args({0, 2, 1})
    ->ArgNames({"stream", "h", "v"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One picture at a time (the decode the plug-in waits for), with the slice
// pool off and on. Args: stream, slice threads.
void BM_OursPicture(benchmark::State& state) {
  const Stream* s = PickStream(state);
  if (!s) return;
  OurDecoder dec(*s, 0, 0, int(state.range(1)));
  if (dec.Decode(*s, 0, 0, 0) == StreamDecoder_ErrorUnsupported) {
    state.SkipWithError("this stream's chroma format is not decoded yet");
    return;
  }
  // Every picture decoded once so that each has its references.
  for (size_t i = 0; i < s->frames.size(); ++i) dec.Decode(*s, i, 0, 0);
  size_t i = 0;
  for (auto _ : state) {
    if (dec.Decode(*s, i, 0, 0) != 0) state.SkipWithError("decode failed");
    i = (i + 1) % s->frames.size();
  }
}
BENCHMARK(BM_OursPicture)
    ->Args({0, 1})
    ->Args({0, 4})
    ->ArgNames({"stream", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void RunLibavcodec(benchmark::State& state, int lowres) {
  const Stream* s = PickStream(state);
  if (!s) return;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->thread_count = 1;
  ctx->lowres = lowres;
  avcodec_open2(ctx, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int64_t frames = 0;
  for (auto _ : state) {
    for (const auto& f : s->frames) {
      av_new_packet(pkt, int(f.size));
      std::memcpy(pkt->data, s->bytes.data() + f.offset, f.size);
      avcodec_send_packet(ctx, pkt);
      av_packet_unref(pkt);
      while (avcodec_receive_frame(ctx, frame) == 0) av_frame_unref(frame);
    }
    avcodec_flush_buffers(ctx);
    frames += int64_t(s->frames.size());
  }
  SetStreamCounters(state, *s, frames);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
}
void BM_Libavcodec(benchmark::State& state) { RunLibavcodec(state, 0); }
BENCHMARK(BM_Libavcodec)->Arg(0)->Arg(1)->ArgName("stream")->Unit(benchmark::kMillisecond)->UseRealTime();

// libavcodec's own reduced decoding (both axes divided by 2^lowres): the
// peer's rate for the same reduction, against its full-size rate above.
void BM_LibavcodecLowres(benchmark::State& state) { RunLibavcodec(state, int(state.range(1))); }
BENCHMARK(BM_LibavcodecLowres)
    ->Args({0, 1})
    ->Args({0, 2})
    ->ArgNames({"stream", "lowres"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// libmpeg2 with the processor's kernels (its default), its own picture
// buffers, one coded frame handed over at a time.
void BM_Libmpeg2(benchmark::State& state) {
  const Stream* s = PickStream(state);
  if (!s) return;
  mpeg2dec_t* dec = mpeg2_init();
  if (!dec) {
    state.SkipWithError("mpeg2_init failed");
    return;
  }
  std::vector<uint8_t> buffer(kBufferSize);
  int64_t frames = 0, shown = 0;
  for (auto _ : state) {
    mpeg2_reset(dec, 1);
    for (const auto& f : s->frames) {
      std::memcpy(buffer.data(), s->bytes.data() + f.offset, f.size);
      mpeg2_buffer(dec, buffer.data(), buffer.data() + f.size);
      for (;;) {
        const mpeg2_state_t st = mpeg2_parse(dec);
        if (st == STATE_BUFFER) break;
        if ((st == STATE_SLICE || st == STATE_END) && mpeg2_info(dec)->display_fbuf) ++shown;
      }
    }
    frames += int64_t(s->frames.size());
  }
  if (shown == 0) state.SkipWithError("libmpeg2 showed no pictures");
  SetStreamCounters(state, *s, frames);
  mpeg2_close(dec);
}
BENCHMARK(BM_Libmpeg2)->Arg(0)->Arg(1)->ArgName("stream")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
