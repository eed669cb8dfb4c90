#include "BenchStreams.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "Peers.h"

namespace sdbench {

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFrames = 24;

// The test pictures with each chroma line used for the two lines it covers.
std::vector<uint8_t> Encode422(int64_t bitRate) {
  std::vector<uint8_t> out;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!codec) return out;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = kWidth;
  ctx->height = kHeight;
  ctx->pix_fmt = AV_PIX_FMT_YUV422P;
  ctx->time_base = AVRational{1, 25};
  ctx->framerate = AVRational{25, 1};
  ctx->gop_size = 12;
  ctx->max_b_frames = 2;
  ctx->thread_count = 1;
  ctx->bit_rate = bitRate;
  ctx->rc_max_rate = bitRate;
  ctx->rc_buffer_size = int(std::min<int64_t>(bitRate, 9781248));
  ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return out;
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  auto drain = [&]() {
    while (avcodec_receive_packet(ctx, pkt) == 0) {
      out.insert(out.end(), pkt->data, pkt->data + pkt->size);
      av_packet_unref(pkt);
    }
  };
  for (int i = 0; i < kFrames; ++i) {
    const sdtest::Yuv src = sdtest::MakePicture(kWidth, kHeight, i, true);
    frame->format = AV_PIX_FMT_YUV422P;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame, 32);
    for (int r = 0; r < kHeight; ++r)
      std::memcpy(frame->data[0] + size_t(r) * frame->linesize[0], src.data.data() + size_t(r) * kWidth, kWidth);
    const int cw = kWidth / 2;
    for (int c = 1; c < 3; ++c) {
      const uint8_t* plane = src.data.data() + src.LumaSize() + (c - 1) * src.ChromaSize();
      for (int r = 0; r < kHeight; ++r)
        std::memcpy(frame->data[c] + size_t(r) * frame->linesize[c], plane + size_t(r / 2) * cw, size_t(cw));
    }
    frame->pts = i;
    frame->interlaced_frame = 1;
    frame->top_field_first = 1;
    avcodec_send_frame(ctx, frame);
    av_frame_unref(frame);
    drain();
  }
  avcodec_send_frame(ctx, nullptr);
  drain();
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return out;
}

Stream Make(bool chroma422) {
  Stream st;
  if (chroma422) {
    st.bytes = Encode422(50000000);
  } else {
    sdtest::EncodeOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.frames = kFrames;
    o.gop = 12;
    o.bFrames = 2;
    o.interlaced = true;
    o.qscale = 0;
    o.bitRate = 35000000;
    o.floatIdct = false;
    st.bytes = sdtest::EncodeWithLibav(o);
  }
  if (!st.bytes.empty()) st.frames = mpeg2dec::SplitFrames(st.bytes);
  return st;
}

}  // namespace

const Stream& HdStream(bool chroma422) {
  static const Stream s420 = Make(false);
  if (!chroma422) return s420;
  static const Stream s422 = Make(true);
  return s422;
}

}  // namespace sdbench
