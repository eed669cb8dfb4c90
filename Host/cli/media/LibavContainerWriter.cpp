#include "LibavContainerWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "CommandError.h"
#include "FileProblem.h"
#include "QuickTimeCodecTag.h"

namespace QelvexCli {

namespace {

struct State {
  std::string path, shownPath;
  Container container = Container::Mov;
  AVFormatContext* context = nullptr;
  AVStream* video = nullptr;
  AVStream* audio = nullptr;
  AVRational frameTime{1, 1};  // one frame
  AVPacket* packet = nullptr;
  int32_t channels = 0, bytesPerSample = 0;
  bool littleEndian = false;
  int64_t samplesWritten = 0;
  std::vector<uint8_t> audioBytes;
  bool finished = false;

  [[noreturn]] void Fail() const { throw Failure(shownPath + ": " + WriteProblem(shownPath)); }
  void Write() {
    if (av_interleaved_write_frame(context, packet) < 0) Fail();
  }
  ~State() {
    av_packet_free(&packet);
    if (context) {
      if (context->pb) avio_closep(&context->pb);
      avformat_free_context(context);
    }
  }
};

AVFieldOrder FieldOrderOf(const MpegStreamHeaders& h) {
  if (h.progressiveSequence) return AV_FIELD_PROGRESSIVE;
  if (!h.hasPictureExtension) return AV_FIELD_UNKNOWN;
  return h.topFieldFirst ? AV_FIELD_TT : AV_FIELD_BB;
}

AVPixelFormat PixelFormatOf(const MpegStreamHeaders& h) {
  switch (h.chromaFormat) {
    case 2: return AV_PIX_FMT_YUV422P;
    case 3: return AV_PIX_FMT_YUV444P;
    default: return AV_PIX_FMT_YUV420P;
  }
}

AVCodecID PcmCodec(int32_t bits, bool littleEndian) {
  if (bits == 24) return littleEndian ? AV_CODEC_ID_PCM_S24LE : AV_CODEC_ID_PCM_S24BE;
  return littleEndian ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_PCM_S16BE;
}

class LibavContainerWriter : public ContainerWriter {
 public:
  LibavContainerWriter(const std::string& path, const std::string& shownPath, Container container,
                       const RewrapFormat& format);
  void WriteVideo(const uint8_t* data, size_t size, int64_t pts, int64_t dts, bool key) override;
  void WriteAudio(const int32_t* interleaved, size_t sampleFrames) override;
  void Finish() override;

 private:
  State mState;
};

LibavContainerWriter::LibavContainerWriter(const std::string& path, const std::string& shownPath, Container container,
                                           const RewrapFormat& format) {
  State& s = mState;
  s.path = path;
  s.shownPath = shownPath;
  s.container = container;
  // The library's own messages are not for the user; failures are said in
  // the program's words.
  av_log_set_level(AV_LOG_QUIET);

  // MP4 through the QuickTime writer, under the mp42 brand: the form the
  // cards' own MP4 files have, and the one that takes PCM sound.
  const char* muxer = container == Container::Mxf ? "mxf" : container == Container::Matroska ? "matroska" : "mov";
  if (avformat_alloc_output_context2(&s.context, nullptr, muxer, path.c_str()) < 0 || !s.context)
    throw Failure(shownPath + ": the " + ContainerName(container) + " writer is not available");
  s.packet = av_packet_alloc();
  if (!s.packet) throw Failure(shownPath + ": out of memory");

  const MpegStreamHeaders& h = format.video;
  if (h.rateNumerator <= 0 || h.rateDenominator <= 0)
    throw Failure(shownPath + ": the video stream names no frame rate");
  s.frameTime = AVRational{h.rateDenominator, h.rateNumerator};

  s.video = avformat_new_stream(s.context, nullptr);
  if (!s.video) throw Failure(shownPath + ": out of memory");
  AVCodecParameters* v = s.video->codecpar;
  v->codec_type = AVMEDIA_TYPE_VIDEO;
  v->codec_id = h.hasExtension ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO;
  v->width = h.width;
  v->height = h.height;
  v->format = PixelFormatOf(h);
  v->field_order = FieldOrderOf(h);
  v->sample_aspect_ratio = AVRational{h.sampleAspectNumerator, h.sampleAspectDenominator};
  v->profile = h.profile;
  v->level = h.level;
  v->bit_rate = h.bitRate > 0 ? h.bitRate : format.bitRate;
  v->video_delay = 1;  // B pictures: presentation follows decoding
  if (container == Container::Mov || container == Container::Mp4) v->codec_tag = QuickTimeCodecTag(h);
  s.video->time_base = s.frameTime;
  s.video->avg_frame_rate = s.video->r_frame_rate = AVRational{h.rateNumerator, h.rateDenominator};
  s.video->sample_aspect_ratio = v->sample_aspect_ratio;
  // The coded size names the stream's buffer and peak rate.
  size_t propertiesSize = 0;
  if (AVCPBProperties* properties = av_cpb_properties_alloc(&propertiesSize)) {
    properties->max_bitrate = v->bit_rate;
    properties->buffer_size = h.vbvBufferBits;
    if (av_stream_add_side_data(s.video, AV_PKT_DATA_CPB_PROPERTIES, reinterpret_cast<uint8_t*>(properties),
                                propertiesSize) < 0)
      av_free(properties);
  }

  if (format.audioChannels > 0) {
    if (format.audioBits != 16 && format.audioBits != 24)
      throw Failure(shownPath + ": the sound has " + std::to_string(format.audioBits) +
                    " bits per sample; only 16 and 24 are written");
    s.audio = avformat_new_stream(s.context, nullptr);
    if (!s.audio) throw Failure(shownPath + ": out of memory");
    s.littleEndian = LittleEndianSound(container);
    s.channels = format.audioChannels;
    s.bytesPerSample = format.audioBits / 8;
    AVCodecParameters* a = s.audio->codecpar;
    a->codec_type = AVMEDIA_TYPE_AUDIO;
    a->codec_id = PcmCodec(format.audioBits, s.littleEndian);
    av_channel_layout_default(&a->ch_layout, format.audioChannels);
    a->sample_rate = format.audioSampleRate;
    a->bits_per_coded_sample = format.audioBits;
    a->block_align = format.audioChannels * s.bytesPerSample;
    a->bit_rate = int64_t(format.audioSampleRate) * a->block_align * 8;
    s.audio->time_base = AVRational{1, format.audioSampleRate};
  }

  if (!format.timecode.empty()) av_dict_set(&s.context->metadata, "timecode", format.timecode.c_str(), 0);
  if (!format.creationTime.empty())
    av_dict_set(&s.context->metadata, "creation_time", format.creationTime.c_str(), 0);
  if (!format.title.empty())
    av_dict_set(&s.context->metadata, container == Container::Mxf ? "material_package_name" : "title",
                format.title.c_str(), 0);

  // The stream's configuration, for the containers that keep it.
  if (!format.sequenceHeader.empty()) {
    v->extradata = static_cast<uint8_t*>(av_mallocz(format.sequenceHeader.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (v->extradata) {
      std::memcpy(v->extradata, format.sequenceHeader.data(), format.sequenceHeader.size());
      v->extradata_size = int(format.sequenceHeader.size());
    }
  }

  if (avio_open(&s.context->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) s.Fail();
  AVDictionary* options = nullptr;
  if (container == Container::Mp4) av_dict_set(&options, "brand", "mp42", 0);
  const int header = avformat_write_header(s.context, &options);
  av_dict_free(&options);
  if (header < 0) {
    if (s.context->pb && s.context->pb->error < 0) s.Fail();
    throw Failure(shownPath + ": the " + std::string(ContainerName(container)) +
                  " writer does not take this clip's video or sound");
  }
}

void LibavContainerWriter::WriteVideo(const uint8_t* data, size_t size, int64_t pts, int64_t dts, bool key) {
  State& s = mState;
  av_packet_unref(s.packet);
  if (av_new_packet(s.packet, int(size)) < 0) throw Failure(s.shownPath + ": out of memory");
  std::memcpy(s.packet->data, data, size);
  s.packet->stream_index = s.video->index;
  s.packet->pts = av_rescale_q(pts, s.frameTime, s.video->time_base);
  s.packet->dts = av_rescale_q(dts, s.frameTime, s.video->time_base);
  s.packet->duration = av_rescale_q(1, s.frameTime, s.video->time_base);
  if (key) s.packet->flags |= AV_PKT_FLAG_KEY;
  s.Write();
}

void LibavContainerWriter::WriteAudio(const int32_t* interleaved, size_t sampleFrames) {
  State& s = mState;
  if (!s.audio || sampleFrames == 0) return;
  const size_t values = sampleFrames * size_t(s.channels);
  s.audioBytes.resize(values * size_t(s.bytesPerSample));
  uint8_t* out = s.audioBytes.data();
  for (size_t i = 0; i < values; ++i) {
    const uint32_t v = uint32_t(interleaved[i]);
    if (s.bytesPerSample == 2) {
      const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
      if (s.littleEndian)
        *out++ = b[1], *out++ = b[0];
      else
        *out++ = b[0], *out++ = b[1];
    } else {
      const uint8_t b[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
      if (s.littleEndian)
        *out++ = b[2], *out++ = b[1], *out++ = b[0];
      else
        *out++ = b[0], *out++ = b[1], *out++ = b[2];
    }
  }
  av_packet_unref(s.packet);
  if (av_new_packet(s.packet, int(s.audioBytes.size())) < 0) throw Failure(s.shownPath + ": out of memory");
  std::memcpy(s.packet->data, s.audioBytes.data(), s.audioBytes.size());
  s.packet->stream_index = s.audio->index;
  const AVRational sampleTime{1, s.audio->codecpar->sample_rate};
  s.packet->pts = s.packet->dts = av_rescale_q(s.samplesWritten, sampleTime, s.audio->time_base);
  s.packet->duration = av_rescale_q(int64_t(sampleFrames), sampleTime, s.audio->time_base);
  s.packet->flags |= AV_PKT_FLAG_KEY;
  s.samplesWritten += int64_t(sampleFrames);
  s.Write();
}

void LibavContainerWriter::Finish() {
  State& s = mState;
  if (s.finished) return;
  if (av_interleaved_write_frame(s.context, nullptr) < 0) s.Fail();
  if (av_write_trailer(s.context) < 0) s.Fail();
  const bool failed = s.context->pb->error < 0;
  if (avio_closep(&s.context->pb) < 0 || failed) s.Fail();
  s.finished = true;
}

}  // namespace

std::unique_ptr<ContainerWriter> OpenLibavContainer(const std::string& path, const std::string& shownPath,
                                                    Container container, const RewrapFormat& format) {
  return std::make_unique<LibavContainerWriter>(path, shownPath, container, format);
}

}  // namespace QelvexCli
