#include "LibavClip.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavformat/avformat.h>
}

namespace benchlibav {

Stream ReadPackets(const std::string& mp4) {
  Stream stream;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, mp4.c_str(), nullptr, nullptr) < 0) std::exit(1);
  avformat_find_stream_info(format, nullptr);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  stream.parameters = avcodec_parameters_alloc();
  avcodec_parameters_copy(stream.parameters, format->streams[index]->codecpar);
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) {
      stream.packets.push_back({std::vector<uint8_t>(packet->data, packet->data + packet->size), packet->pts,
                                (packet->flags & AV_PKT_FLAG_KEY) != 0});
      if (packet->duration > 0) stream.frameDuration = packet->duration;
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return stream;
}

AVCodecContext* OpenDecoder(const Stream& stream, int threads) {
  const AVCodec* codec = avcodec_find_decoder(stream.parameters->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, stream.parameters);
  context->thread_count = threads;
  context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  avcodec_open2(context, codec, nullptr);
  return context;
}

void Send(AVCodecContext* context, const Packet& p, AVPacket* packet) {
  av_new_packet(packet, int(p.data.size()));
  std::copy(p.data.begin(), p.data.end(), packet->data);
  packet->pts = p.pts;
  avcodec_send_packet(context, packet);
  av_packet_unref(packet);
}

int64_t DecodeAll(const Stream& stream, int threads, AVPacket* packet, AVFrame* frame) {
  AVCodecContext* context = OpenDecoder(stream, threads);
  int64_t decoded = 0;
  for (const Packet& p : stream.packets) {
    Send(context, p, packet);
    while (avcodec_receive_frame(context, frame) == 0) ++decoded;
  }
  avcodec_send_packet(context, nullptr);
  while (avcodec_receive_frame(context, frame) == 0) ++decoded;
  avcodec_free_context(&context);
  return decoded;
}

}  // namespace benchlibav
