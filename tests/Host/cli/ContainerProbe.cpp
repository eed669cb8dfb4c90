#include "ContainerProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace clitest {
namespace {

std::string Tag(AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry ? entry->value : "";
}

std::string FourCC(uint32_t tag) {
  if (!tag) return "";
  std::string text;
  for (int i = 0; i < 4; ++i) text.push_back(char((tag >> (8 * i)) & 0xFF));
  return text;
}

const char* FieldOrderText(AVFieldOrder order) {
  switch (order) {
    case AV_FIELD_PROGRESSIVE: return "progressive";
    case AV_FIELD_TT: return "tt";
    case AV_FIELD_BB: return "bb";
    case AV_FIELD_TB: return "tb";
    case AV_FIELD_BT: return "bt";
    default: return "unknown";
  }
}

}  // namespace

ContainerProbe ProbeContainer(const std::string& path) {
  ContainerProbe probe;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return probe;
  if (avformat_find_stream_info(format, nullptr) < 0) {
    avformat_close_input(&format);
    return probe;
  }
  probe.opened = true;
  probe.formatName = format->iformat->name;
  probe.majorBrand = Tag(format->metadata, "major_brand");
  probe.timecode = Tag(format->metadata, "timecode");
  probe.title = Tag(format->metadata, "title");
  if (probe.title.empty()) probe.title = Tag(format->metadata, "material_package_name");
  probe.creationTime = Tag(format->metadata, "creation_time");
  if (probe.creationTime.empty()) probe.creationTime = Tag(format->metadata, "modification_date");

  int video = -1, audio = -1;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    const AVCodecParameters* par = stream->codecpar;
    if (probe.timecode.empty()) probe.timecode = Tag(stream->metadata, "timecode");
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
      video = int(i);
      probe.videoCodec = avcodec_get_name(par->codec_id);
      probe.videoTag = FourCC(par->codec_tag);
      probe.width = par->width;
      probe.height = par->height;
      const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
      probe.rateNum = rate.num;
      probe.rateDen = rate.den;
      probe.fieldOrder = FieldOrderText(par->field_order);
      const AVRational sar = par->sample_aspect_ratio.num ? par->sample_aspect_ratio : stream->sample_aspect_ratio;
      probe.sarNum = sar.num;
      probe.sarDen = sar.den;
      probe.profile = par->profile;
      probe.level = par->level;
      probe.bitRate = par->bit_rate;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      probe.audioCodecs.push_back(avcodec_get_name(par->codec_id));
      if (audio < 0) {
        audio = int(i);
        probe.audioChannels = par->ch_layout.nb_channels;
        probe.sampleRate = par->sample_rate;
        probe.bitsPerSample = av_get_bits_per_sample(par->codec_id);
      }
    }
  }

  AVPacket* packet = av_packet_alloc();
  const AVRational frameTime =
      video >= 0 && probe.rateNum > 0 ? AVRational{probe.rateDen, probe.rateNum} : AVRational{1, 1};
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == video) {
      const AVRational base = format->streams[video]->time_base;
      StoredPicture picture;
      picture.data.assign(packet->data, packet->data + packet->size);
      picture.pts = packet->pts == AV_NOPTS_VALUE ? INT64_MIN : av_rescale_q(packet->pts, base, frameTime);
      picture.dts = packet->dts == AV_NOPTS_VALUE ? INT64_MIN : av_rescale_q(packet->dts, base, frameTime);
      picture.key = packet->flags & AV_PKT_FLAG_KEY;
      probe.pictures.push_back(std::move(picture));
    } else if (packet->stream_index == audio) {
      const AVCodecParameters* par = format->streams[audio]->codecpar;
      const int bytes = av_get_bits_per_sample(par->codec_id) / 8 * par->ch_layout.nb_channels;
      if (bytes > 0) probe.audioSamples += packet->size / bytes;
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return probe;
}

}  // namespace clitest
