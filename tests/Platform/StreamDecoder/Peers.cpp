#include "Peers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "../../../Tools/mpeg2dec/ElementaryStream.h"
#include "../../../Tools/mpeg2dec/FrameStore.h"

namespace sdtest {

Yuv MakePicture(int width, int height, int t, bool interlaced, double textureScale) {
  Yuv y;
  y.width = width;
  y.height = height;
  y.data.resize(y.LumaSize() + 2 * y.ChromaSize());
  uint8_t* Y = y.data.data();
  for (int r = 0; r < height; ++r) {
    double tt = t + (interlaced && (r & 1) ? 0.5 : 0.0);
    for (int c = 0; c < width; ++c) {
      double v = 110 + 50 * std::sin((c + 3.0 * tt) / 9.0) * std::cos((r - 1.5 * tt) / 11.0);
      // A bright square moving diagonally, and fine texture that moves with it.
      int sx = int(20 + 4 * tt) % (width > 40 ? width - 32 : 1),
          sy = int(10 + 2 * tt) % (height > 40 ? height - 32 : 1);
      if (c >= sx && c < sx + 32 && r >= sy && r < sy + 24) v = 200 + 30 * (((c - sx) / 3 + (r - sy) / 2) & 1);
      v += 8 * std::sin((c * 1.7 + r * 2.3) * textureScale);
      Y[size_t(r) * width + c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  }
  int cw = (width + 1) / 2, ch = (height + 1) / 2;
  uint8_t* U = Y + y.LumaSize();
  uint8_t* V = U + y.ChromaSize();
  for (int r = 0; r < ch; ++r)
    for (int c = 0; c < cw; ++c) {
      double u = 128 + 40 * std::sin((c + 2.0 * t) / 7.0) + 20 * std::cos(r / 5.0);
      double v = 128 + 40 * std::cos((r + 1.0 * t) / 6.0) - 15 * std::sin(c / 4.0);
      U[size_t(r) * cw + c] = static_cast<uint8_t>(std::clamp(u, 0.0, 255.0));
      V[size_t(r) * cw + c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  return y;
}

namespace {

// Chroma lines doubled, within each field for interlaced pictures.
Yuv To422(const Yuv& in, bool interlaced) {
  Yuv out = in;
  out.chroma422 = true;
  out.data.resize(out.LumaSize() + 2 * out.ChromaSize());
  const int cw = (in.width + 1) / 2, ch = in.ChromaHeight();
  for (int c = 0; c < 2; ++c) {
    const uint8_t* src = in.data.data() + in.LumaSize() + size_t(c) * in.ChromaSize();
    uint8_t* dst = out.data.data() + out.LumaSize() + size_t(c) * out.ChromaSize();
    for (int r = 0; r < out.height; ++r) {
      int sr = interlaced ? 2 * (r / 4) + (r & 1) : r / 2;
      std::memcpy(dst + size_t(r) * cw, src + size_t(std::min(sr, ch - 1)) * cw, size_t(cw));
    }
  }
  return out;
}

// Adds up to amount levels either way to every sample, from a generator
// seeded by the frame so that each frame's grain differs and every run is
// the same.
void AddNoise(Yuv& y, int frame, int amount) {
  uint64_t state = 0x9E3779B97F4A7C15ull * uint64_t(frame + 1);
  const int span = 2 * amount + 1;
  for (uint8_t& v : y.data) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const int step = int((state >> 32) % uint64_t(span)) - amount;
    v = uint8_t(std::clamp(int(v) + step, 0, 255));
  }
}

}  // namespace

std::vector<uint8_t> EncodeWithLibav(const EncodeOptions& o) {
  std::vector<uint8_t> out;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!codec) return out;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = o.width;
  ctx->height = o.height;
  ctx->pix_fmt = o.chroma422 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P;
  ctx->time_base = AVRational{1, 25};
  ctx->framerate = AVRational{25, 1};
  ctx->gop_size = o.gop;
  ctx->max_b_frames = o.bFrames;
  ctx->thread_count = 1;
  if (o.floatIdct) ctx->idct_algo = FF_IDCT_FAAN;
  ctx->intra_dc_precision = o.dcPrecision;
  if (o.qscale > 0) {
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * o.qscale;
  } else {
    ctx->bit_rate = o.bitRate;
    ctx->rc_max_rate = o.bitRate;
    ctx->rc_buffer_size = int(std::min<int64_t>(o.bitRate, 9781248));
  }
  if (o.interlaced) ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
  if (o.closedGop) {
    ctx->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    av_opt_set_int(ctx->priv_data, "sc_threshold", 1000000000, 0);
  }
  if (o.alternateScan) av_opt_set_int(ctx->priv_data, "alternate_scan", 1, 0);
  if (o.intraVlc) av_opt_set_int(ctx->priv_data, "intra_vlc", 1, 0);
  if (o.nonLinearQuant) {
    av_opt_set_int(ctx->priv_data, "non_linear_quant", 1, 0);
    ctx->qmax = 28;
  }
  if (int err = avcodec_open2(ctx, codec, nullptr); err < 0) {
    std::fprintf(stderr, "mpeg2video encoder refused the options (%d)\n", err);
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
  for (int i = 0; i < o.frames; ++i) {
    Yuv src = MakePicture(o.width, o.height, i, o.interlaced, o.textureScale);
    if (o.chroma422) src = To422(src, o.interlaced);
    if (o.noise > 0) AddNoise(src, i, o.noise);
    frame->format = ctx->pix_fmt;
    frame->width = o.width;
    frame->height = o.height;
    av_frame_get_buffer(frame, 32);
    const uint8_t* planes[3] = {src.data.data(), src.data.data() + src.LumaSize(),
                                src.data.data() + src.LumaSize() + src.ChromaSize()};
    for (int c = 0; c < 3; ++c) {
      int w = c ? (o.width + 1) / 2 : o.width, h = c ? src.ChromaHeight() : o.height;
      for (int r = 0; r < h; ++r)
        std::memcpy(frame->data[c] + size_t(r) * frame->linesize[c], planes[c] + size_t(r) * w, size_t(w));
    }
    frame->pts = i;
    if (o.qscale > 0) frame->quality = ctx->global_quality;
    if (o.interlaced) {
      frame->interlaced_frame = 1;
      frame->top_field_first = o.topFieldFirst ? 1 : 0;
    }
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

std::vector<uint8_t> EncodeWithMpeg2enc(int width, int height, int frames, bool interlaced,
                                        const std::vector<std::string>& extraArgs) {
  std::vector<uint8_t> out;
  char dir[] = "/tmp/sdtest-XXXXXX";
  if (!mkdtemp(dir)) return out;
  std::string y4m = std::string(dir) + "/in.y4m", m2v = std::string(dir) + "/out.m2v";
  {
    std::ofstream f(y4m, std::ios::binary);
    f << "YUV4MPEG2 W" << width << " H" << height << " F25:1 " << (interlaced ? "It" : "Ip") << " A1:1 C420jpeg\n";
    for (int i = 0; i < frames; ++i) {
      Yuv p = MakePicture(width, height, i, interlaced);
      f << "FRAME\n";
      f.write(reinterpret_cast<const char*>(p.data.data()), std::streamsize(p.data.size()));
    }
  }
  std::string cmd = "mpeg2enc -v 0 -f 3 -b 5000 -q 4 -I " + std::string(interlaced ? "1" : "0");
  for (const std::string& a : extraArgs) cmd += " " + a;  // fixed arguments from the tests only
  cmd += " -o '" + m2v + "' < '" + y4m + "' > /dev/null 2>&1";
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream in(m2v, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(y4m.c_str());
  std::remove(m2v.c_str());
  rmdir(dir);
  return out;
}

std::vector<Yuv> DecodeWithLibav(const std::vector<uint8_t>& stream, bool floatIdct, int lowres) {
  std::vector<Yuv> out;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->thread_count = 1;
  ctx->lowres = lowres;
  if (floatIdct) ctx->idct_algo = FF_IDCT_FAAN;
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return out;
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  auto receive = [&]() {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      Yuv y;
      y.width = frame->width;
      y.height = frame->height;
      y.chroma422 = frame->format == AV_PIX_FMT_YUV422P;
      y.data.resize(y.LumaSize() + 2 * y.ChromaSize());
      uint8_t* dst = y.data.data();
      for (int c = 0; c < 3; ++c) {
        int w = c ? (y.width + 1) / 2 : y.width, h = c ? y.ChromaHeight() : y.height;
        for (int r = 0; r < h; ++r, dst += w)
          std::memcpy(dst, frame->data[c] + size_t(r) * frame->linesize[c], size_t(w));
      }
      out.push_back(std::move(y));
      av_frame_unref(frame);
    }
  };
  for (const mpeg2dec::CodedFrame& f : mpeg2dec::SplitFrames(stream)) {
    av_new_packet(pkt, int(f.size));
    std::memcpy(pkt->data, stream.data() + f.offset, f.size);
    avcodec_send_packet(ctx, pkt);
    av_packet_unref(pkt);
    receive();
  }
  avcodec_send_packet(ctx, nullptr);
  receive();
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return out;
}

std::vector<Yuv> DecodeWithOurs(const std::vector<uint8_t>& stream, bool shuffled, unsigned seed, int* failures) {
  std::vector<Yuv> out;
  std::vector<mpeg2dec::CodedFrame> frames = mpeg2dec::SplitFrames(stream);
  mpeg2dec::FrameStore store(stream, frames, 0, 0);
  if (!store.Ok()) return out;
  std::vector<int> order(frames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  for (int i : order) store.Get(i);
  std::vector<int> byDisplay(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) byDisplay[size_t(frames[i].displayIndex)] = int(i);
  for (int i : byDisplay) {
    const mpeg2dec::PictureBuffer* p = store.Get(i);
    Yuv y;
    y.width = store.Info().displayWidth;
    y.height = store.Info().displayHeight;
    y.data.resize(y.LumaSize() + 2 * y.ChromaSize());
    uint8_t* dst = y.data.data();
    for (int c = 0; c < 3; ++c) {
      int w = c ? (y.width + 1) / 2 : y.width, h = c ? (y.height + 1) / 2 : y.height;
      for (int r = 0; r < h; ++r, dst += w)
        std::memcpy(dst, p->planes.plane[c] + size_t(r) * p->planes.stride[c], size_t(w));
    }
    out.push_back(std::move(y));
  }
  if (failures) *failures = store.Failures();
  return out;
}

// A w x h plane averaged over 2^hs x 2^vs boxes; with fields, output line y
// averages lines of field y & 1 only.
std::vector<uint8_t> BoxPlane(const uint8_t* src, int w, int h, int hs, int vs, bool fields) {
  const int ow = w >> hs, oh = h >> vs;
  std::vector<uint8_t> out(size_t(ow) * oh);
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x) {
      int sum = 0, n = 0;
      for (int j = 0; j < (1 << vs); ++j) {
        const int sy = fields ? ((y >> 1) << (vs + 1)) + (y & 1) + 2 * j : (y << vs) + j;
        for (int i = 0; i < (1 << hs); ++i, ++n) sum += src[size_t(std::min(sy, h - 1)) * w + (x << hs) + i];
      }
      out[size_t(y) * ow + x] = uint8_t((sum + n / 2) / n);
    }
  return out;
}

double PlanePsnr(const uint8_t* a, int aStride, const uint8_t* b, int w, int h, int* maxDiff) {
  double se = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int d = int(a[size_t(y) * aStride + x]) - b[size_t(y) * w + x];
      se += d * d;
      if (maxDiff) *maxDiff = std::max(*maxDiff, std::abs(d));
    }
  return se ? 10 * std::log10(255.0 * 255.0 * w * h / se) : 100;
}

Comparison Compare(const std::vector<Yuv>& a, const std::vector<Yuv>& b) {
  Comparison c;
  c.frames = std::min(a.size(), b.size());
  c.worstPsnr = 1000;
  double sum = 0;
  for (size_t i = 0; i < c.frames; ++i) {
    const std::vector<uint8_t>& x = a[i].data;
    const std::vector<uint8_t>& y = b[i].data;
    size_t n = std::min(x.size(), y.size());
    double se = 0;
    for (size_t k = 0; k < n; ++k) {
      int d = int(x[k]) - int(y[k]);
      se += d * d;
      c.maxDiff = std::max(c.maxDiff, std::abs(d));
    }
    double mse = n ? se / double(n) : 0;
    double psnr = mse == 0 ? 100.0 : 10 * std::log10(255.0 * 255.0 / mse);
    sum += psnr;
    c.worstPsnr = std::min(c.worstPsnr, psnr);
  }
  c.averagePsnr = c.frames ? sum / double(c.frames) : 0;
  return c;
}

}  // namespace sdtest
