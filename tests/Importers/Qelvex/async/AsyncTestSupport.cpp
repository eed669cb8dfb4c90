#include "AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Host/PixelBuffer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace asynctest {

using videotest::OpenClip;
using videotest::Picture;

namespace {
constexpr uint32_t kWaitMilliseconds = 60000;
}

std::unique_ptr<Host::AsyncImporter> MakeImporter(const OpenClip& clip) {
  int32_t result = -1;
  auto importer = Host::AsyncImporter::Create(videotest::Plugin(), clip.instance, &result);
  EXPECT_EQ(result, resultSuccess);
  EXPECT_NE(importer, nullptr);
  return importer;
}

std::vector<FrameFormat> NativeFormat(const OpenClip& clip) {
  return {{uint32_t(clip.info.width), uint32_t(clip.info.height), clip.info.pixelFormat}};
}

Picture CollectPicture(Host::AsyncImporter& importer, const OpenClip& clip, int64_t frame) {
  FpixHandle buffer = nullptr;
  const int32_t result =
      importer.WaitFor(videotest::FrameTime(clip, frame), NativeFormat(clip), &buffer, kWaitMilliseconds);
  EXPECT_EQ(result, asyncResultDone) << "frame " << frame;
  if (!buffer) return {};
  Picture picture = videotest::CopyPicture(buffer);
  videotest::Fpix().Dispose(buffer);
  return picture;
}

std::vector<uint8_t> CollectCompressed(Host::AsyncImporter& importer, const OpenClip& clip, int64_t frame) {
  FpixHandle buffer = nullptr;
  const int32_t result = importer.WaitFor(videotest::FrameTime(clip, frame), OnlyFormat(PixelFormat_Compressed),
                                          &buffer, kWaitMilliseconds);
  EXPECT_EQ(result, asyncResultDone) << "frame " << frame;
  if (!buffer) return {};
  std::vector<uint8_t> bytes = Host::CustomBufferBytes(buffer);
  videotest::Fpix().Dispose(buffer);
  return bytes;
}

std::vector<StoredPicture> StoredPictures(const std::string& mp4Path) {
  std::vector<StoredPicture> pictures;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, mp4Path.c_str(), nullptr, nullptr) < 0) return pictures;
  avformat_find_stream_info(format, nullptr);
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) {
    avformat_close_input(&format);
    return pictures;
  }
  const AVStream* video = format->streams[stream];
  // Ticks of one picture in the stream's time base.
  const int64_t tick = av_rescale_q(1, av_inv_q(video->avg_frame_rate), video->time_base);
  std::vector<int64_t> times;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == stream) {
      StoredPicture picture;
      picture.bytes.assign(packet->data, packet->data + packet->size);
      times.push_back(packet->pts);
      pictures.push_back(std::move(picture));
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  // Display places from the presentation times, which may start above 0.
  const int64_t first = times.empty() ? 0 : *std::min_element(times.begin(), times.end());
  for (size_t i = 0; i < pictures.size(); ++i)
    pictures[i].displayIndex = int(tick > 0 ? (times[i] - first + tick / 2) / tick : int64_t(i));
  return pictures;
}

std::vector<Picture> DecodeCoded(const std::vector<std::vector<uint8_t>>& coded) {
  std::vector<Picture> pictures;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!context) return pictures;
  context->thread_count = 1;
  avcodec_open2(context, codec, nullptr);
  size_t next = 0;
  videotest::DecodePackets(
      context,
      [&](AVPacket* packet) {
        if (next == coded.size()) return false;
        const auto& bytes = coded[next++];
        av_new_packet(packet, int(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), packet->data);
        return true;
      },
      [&](const AVFrame& frame) { pictures.push_back(videotest::PictureOfFrame(frame)); });
  avcodec_free_context(&context);
  return pictures;
}

namespace {
template <class Visit>
void ForEachGopHeader(size_t size, const uint8_t* data, Visit visit) {
  for (size_t i = 0; i + 7 < size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB8) visit(i + 4);
}
}  // namespace

std::vector<uint8_t> WithoutGopTimecode(std::vector<uint8_t> bytes) {
  ForEachGopHeader(bytes.size(), bytes.data(), [&](size_t at) {
    bytes[at] = bytes[at + 1] = bytes[at + 2] = 0;
    bytes[at + 3] &= 0x7F;
  });
  return bytes;
}

std::vector<uint32_t> GopTimecodes(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> codes;
  ForEachGopHeader(bytes.size(), bytes.data(), [&](size_t at) {
    const uint32_t word =
        uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    codes.push_back(word >> 7);
  });
  return codes;
}

}  // namespace asynctest
