// Frames per second decoding a 1920x1080 interlaced 35 Mbit/s stream (long
// GOP with B pictures, as cameras write it): ours, and libavcodec with one
// thread, in the same run on the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "ElementaryStream.h"
#include "FrameStore.h"
#include "Peers.h"
#include "StreamDecoder/StreamDecoder.h"

namespace {

struct Stream {
  std::vector<uint8_t> bytes;
  std::vector<mpeg2dec::CodedFrame> frames;
};

const Stream& HdStream() {
  static const Stream s = [] {
    sdtest::EncodeOptions o;
    o.width = 1920;
    o.height = 1080;
    o.frames = 24;
    o.gop = 12;
    o.bFrames = 2;
    o.interlaced = true;
    o.qscale = 0;
    o.bitRate = 35000000;
    o.floatIdct = false;
    Stream st;
    st.bytes = sdtest::EncodeWithLibav(o);
    st.frames = mpeg2dec::SplitFrames(st.bytes);
    return st;
  }();
  return s;
}

void BM_Ours(benchmark::State& state) {
  const Stream& s = HdStream();
  const int hShift = int(state.range(0)), vShift = int(state.range(1));
  StreamDecoder_Startup();
  StreamDecoder_Handle h;
  uint8_t* buffer;
  StreamDecoder_OpenBufferInstance(nullptr, 0x180000, &h, &buffer);
  StreamDecoder_SequenceInfo info{};
  StreamDecoder_ParseSequence(s.bytes.data(), s.bytes.size(), &info);
  std::vector<mpeg2dec::PictureBuffer> pics(s.frames.size());
  for (auto& p : pics) p.Allocate(info.codedWidth >> hShift, info.codedHeight >> vShift);
  int64_t frames = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < s.frames.size(); ++i) {
      const auto& f = s.frames[i];
      std::memcpy(buffer, s.bytes.data() + f.offset, f.size);
      int32_t r = StreamDecoder_GetFrameFromBuffer(h, uint32_t(f.size), f.type, &pics[i].planes,
                                                   f.past >= 0 ? &pics[size_t(f.past)].planes : nullptr,
                                                   f.future >= 0 ? &pics[size_t(f.future)].planes : nullptr, hShift,
                                                   vShift);
      if (r != 0) state.SkipWithError("decode failed");
    }
    frames += int64_t(s.frames.size());
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  StreamDecoder_CloseFile(h);
  StreamDecoder_Shutdown();
}
BENCHMARK(BM_Ours)->Args({0, 0})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Libavcodec(benchmark::State& state) {
  const Stream& s = HdStream();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->thread_count = 1;
  avcodec_open2(ctx, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int64_t frames = 0;
  for (auto _ : state) {
    for (const auto& f : s.frames) {
      av_new_packet(pkt, int(f.size));
      std::memcpy(pkt->data, s.bytes.data() + f.offset, f.size);
      avcodec_send_packet(ctx, pkt);
      av_packet_unref(pkt);
      while (avcodec_receive_frame(ctx, frame) == 0) av_frame_unref(frame);
    }
    avcodec_flush_buffers(ctx);
    frames += int64_t(s.frames.size());
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
}
BENCHMARK(BM_Libavcodec)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
