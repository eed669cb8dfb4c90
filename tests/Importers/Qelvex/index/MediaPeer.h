// What libavformat reads from an MP4 file: the bytes of every packet of
// every stream, the reference the index reads are checked against.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace qelvex_test {

struct PeerStream {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  int channels = 0;
  std::vector<std::uint8_t> bytes;                 // all packets, in file order
  std::vector<std::vector<std::uint8_t>> packets;  // one per packet
};

inline std::vector<PeerStream> ReadWithPeer(const std::string& path) {
  std::vector<PeerStream> streams;
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0) return streams;
  if (avformat_find_stream_info(context, nullptr) < 0) {
    avformat_close_input(&context);
    return streams;
  }
  streams.resize(context->nb_streams);
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    streams[i].type = context->streams[i]->codecpar->codec_type;
    streams[i].channels = context->streams[i]->codecpar->ch_layout.nb_channels;
  }
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(context, packet) >= 0) {
    PeerStream& s = streams[unsigned(packet->stream_index)];
    s.bytes.insert(s.bytes.end(), packet->data, packet->data + packet->size);
    s.packets.emplace_back(packet->data, packet->data + packet->size);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&context);
  return streams;
}

inline std::vector<const PeerStream*> AudioStreams(const std::vector<PeerStream>& streams) {
  std::vector<const PeerStream*> audio;
  for (const auto& s : streams)
    if (s.type == AVMEDIA_TYPE_AUDIO) audio.push_back(&s);
  return audio;
}

}  // namespace qelvex_test
