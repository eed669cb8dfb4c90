// A clip's coded pictures read once through libavformat, and libavcodec
// decoding them: the peer the playback and scrubbing benchmarks measure the
// plug-in against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace benchlibav {

struct Packet {
  std::vector<uint8_t> data;
  int64_t pts = 0;
  bool key = false;
};

// The video stream's packets in coded order. Exits the program when the
// file cannot be opened: a benchmark has nothing to measure then.
struct Stream {
  std::vector<Packet> packets;
  AVCodecParameters* parameters = nullptr;
  int64_t frameDuration = 1;  // in stream time base
};
Stream ReadPackets(const std::string& mp4);

// A decoder for the stream with that many threads (frame and slice
// threading as libavcodec chooses; one thread decodes on the caller's).
AVCodecContext* OpenDecoder(const Stream& stream, int threads);

// Sends a copy of one packet, as a demuxer would hand it over.
void Send(AVCodecContext* context, const Packet& p, AVPacket* packet);

// Every packet of the stream through a new decoder, drained at the end; the
// pictures that came out.
int64_t DecodeAll(const Stream& stream, int threads, AVPacket* packet, AVFrame* frame);

}  // namespace benchlibav
