// 4:2:2 takes (422P@HL at 35 and 50 Mbit/s) through the loaded plug-in:
// every frame in display and shuffled order at full, half and quarter size
// against libavcodec's 4:2:2 decode taken to 4:2:0 the way the decoder
// does it (chroma line pairs averaged within each field of an interlaced
// picture); the codec, bitrate, audio and timecode the clip reports.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "VideoTestSupport.h"

namespace {

using namespace videotest;

// As for 4:2:0 clips: luma at full size, and at reduced sizes.
constexpr double kMinAverageLumaPsnr = 60, kMinFrameLumaPsnr = 55;
constexpr int kMaxLumaDifference = 4;
constexpr double kMinAverageReducedLumaPsnr = 40, kMinFrameReducedLumaPsnr = 36;
constexpr double kMinChromaPsnr = 38;

// A decoded picture with its chroma at full height (4:2:2).
struct Picture422 {
  int width = 0, height = 0;
  std::vector<uint8_t> plane[3];
};

// Every picture of the MP4's video in display order, as libavcodec decodes
// it (single thread); empty unless the stream is 4:2:2.
std::vector<Picture422> DecodeWithLibav422(const std::string& path) {
  std::vector<Picture422> pictures;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return pictures;
  avformat_find_stream_info(format, nullptr);
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (context) {
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool chroma422 = true;
    auto drain = [&] {
      while (avcodec_receive_frame(context, frame) == 0) {
        chroma422 &= frame->format == AV_PIX_FMT_YUV422P;
        Picture422 p;
        p.width = frame->width;
        p.height = frame->height;
        for (int c = 0; c < 3; ++c) {
          const int w = c ? frame->width / 2 : frame->width;
          for (int y = 0; y < frame->height; ++y)
            p.plane[c].insert(p.plane[c].end(), frame->data[c] + size_t(y) * size_t(frame->linesize[c]),
                              frame->data[c] + size_t(y) * size_t(frame->linesize[c]) + w);
        }
        pictures.push_back(std::move(p));
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream && avcodec_send_packet(context, packet) == 0) drain();
      av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    drain();
    if (!chroma422) pictures.clear();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
  }
  avformat_close_input(&format);
  return pictures;
}

// A w x h plane averaged over boxes of 2^hs x 2^vs samples, rounded; with
// fields, output line y averages lines of field (y & 1) only.
std::vector<uint8_t> Box(const std::vector<uint8_t>& src, int w, int h, int hs, int vs, bool fields) {
  const int ow = w >> hs, oh = h >> vs, n = 1 << (hs + vs);
  std::vector<uint8_t> out(size_t(ow) * size_t(oh));
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x) {
      int sum = 0;
      for (int j = 0; j < (1 << vs); ++j) {
        const int sy = fields ? ((y >> 1) << (vs + 1)) + (y & 1) + 2 * j : (y << vs) + j;
        for (int i = 0; i < (1 << hs); ++i) sum += src[size_t(sy) * size_t(w) + size_t((x << hs) + i)];
      }
      out[size_t(y) * size_t(ow) + size_t(x)] = uint8_t((sum + n / 2) / n);
    }
  return out;
}

double PlanePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int* maxDiff = nullptr) {
  if (a.size() != b.size() || a.empty()) return 0;
  double squared = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int d = int(a[i]) - int(b[i]);
    squared += double(d) * d;
    if (maxDiff) *maxDiff = std::max(*maxDiff, std::abs(d));
  }
  return squared == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / squared);
}

// The reference at a size: luma box-filtered (within fields at half height),
// each chroma plane from 4:2:2 to 4:2:0 and down by the same shifts.
Picture Reference(const Picture422& full, int hs, int vs, bool interlaced) {
  Picture p;
  p.width = full.width >> hs;
  p.height = full.height >> vs;
  p.plane[0] = Box(full.plane[0], full.width, full.height, hs, vs, interlaced && vs);
  for (int c = 1; c < 3; ++c) p.plane[c] = Box(full.plane[c], full.width / 2, full.height, hs, vs + 1, interlaced);
  return p;
}

// bit_rate_value of the first sequence header (with its extension's high
// bits) in bits per second; 0 without one.
uint64_t StreamBitrate(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t i = 0; i + 12 < d.size(); ++i) {
    if (d[i] || d[i + 1] || d[i + 2] != 1 || d[i + 3] != 0xB3) continue;
    const uint8_t* s = &d[i + 4];
    const uint32_t low = (uint32_t(s[4]) << 10) | (uint32_t(s[5]) << 2) | (s[6] >> 6);
    for (size_t j = i + 12; j + 8 < d.size(); ++j)
      if (!d[j] && !d[j + 1] && d[j + 2] == 1 && d[j + 3] == 0xB5 && (d[j + 4] >> 4) == 1) {
        const uint32_t high = (uint32_t(d[j + 6] & 0x1F) << 7) | (d[j + 7] >> 1);
        return uint64_t((high << 18) | low) * 400;
      }
    return 0;
  }
  return 0;
}

// The first audio stream (16-bit stereo) of an MP4 as libavcodec decodes
// it, channel by channel, in the host's scale.
std::vector<std::vector<float>> StereoAudio(const std::string& path) {
  std::vector<std::vector<float>> channels(2);
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return {};
  avformat_find_stream_info(format, nullptr);
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodec* codec = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (context) {
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    avcodec_open2(context, codec, nullptr);
    videotest::DecodePackets(
        context,
        [&](AVPacket* packet) {
          while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream) return true;
            av_packet_unref(packet);
          }
          return false;
        },
        [&](const AVFrame& frame) {
          for (int k = 0; k < frame.nb_samples * 2; ++k)
            channels[size_t(k & 1)].push_back(float(reinterpret_cast<const int16_t*>(frame.data[0])[k]) / 32768.0f);
        });
    avcodec_free_context(&context);
  }
  avformat_close_input(&format);
  return channels;
}

struct Case422 {
  const char* name;
  const char* format;
  double mbps;  // 0: the 4:2:2 default, 50
  cardgen::GopMode gop;
  const char* codec;
  uint32_t bitrate;
};
void PrintTo(const Case422& c, std::ostream* os) { *os << c.name; }

class Chroma422Cards : public testing::TestWithParam<Case422> {
 protected:
  void SetUp() override {
    Host::FrameCache::Instance().Clear();
    Host::ErrorLog::Instance().Clear();
  }
};

TEST_P(Chroma422Cards, EveryFrameOfATakeAtEverySizeInAnyOrder) {
  const Case422& c = GetParam();
  cardgen::CardOptions options;
  options.format = c.format;
  options.chroma422 = true;
  options.bitrateMbps = c.mbps;
  options.gop = c.gop;
  options.clips = 2;
  options.frames = 8;
  options.take = true;
  options.startTimecode = "01:00:00:10";
  CardFolder cards(options);
  const cardgen::Manifest& manifest = cards.Manifest();
  ASSERT_EQ(manifest.chromaFormat, "4:2:2");
  ASSERT_EQ(manifest.codec, c.codec);

  // The take's frames as libavcodec decodes its files one after another.
  std::vector<Picture422> reference;
  std::vector<std::vector<float>> audio(2);
  for (const auto& clip : manifest.clips) {
    std::vector<Picture422> pictures = DecodeWithLibav422(cards.NativePath(clip.mp4));
    ASSERT_EQ(int(pictures.size()), clip.fileFrames) << clip.mp4 << " is not 4:2:2";
    reference.insert(reference.end(), pictures.begin(), pictures.end());
    const auto samples = StereoAudio(cards.NativePath(clip.mp4));
    ASSERT_EQ(samples.size(), 2u);
    for (int ch = 0; ch < 2; ++ch)
      audio[size_t(ch)].insert(audio[size_t(ch)].end(), samples[size_t(ch)].begin(), samples[size_t(ch)].end());
  }
  EXPECT_EQ(StreamBitrate(cards.NativePath(manifest.clips[0].mp4)), uint64_t(c.bitrate));

  OpenClip first = Open(cards.Path(manifest.clips[0].mp4));
  ASSERT_NE(first.instance, nullptr);
  EXPECT_STREQ(first.info.codecName, c.codec);
  EXPECT_EQ(uint32_t(first.info.videoBitrate), c.bitrate);
  EXPECT_EQ(int(first.info.width), 1920);
  EXPECT_EQ(int(first.info.height), 1080);
  EXPECT_EQ(int64_t(first.info.durationFrames), int64_t(reference.size()));
  EXPECT_EQ(uint32_t(first.info.pixelFormat), manifest.interlaced ? 0x37697679u : 0x37317679u);

  // Audio and timecode as for any card.
  ASSERT_EQ(first.info.audioChannels, 2);
  ASSERT_EQ(int64_t(first.info.audioSampleFrames), int64_t(audio[0].size()));
  {
    // In pieces the size a host asks for, each continuing the last.
    const int64_t total = int64_t(audio[0].size());
    std::vector<std::vector<float>> got(2, std::vector<float>(size_t(total), 7.0f));
    for (int64_t at = 0; at < total; at += 4000) {
      const uint32_t count = uint32_t(std::min<int64_t>(4000, total - at));
      float* buffers[2] = {got[0].data() + at, got[1].data() + at};
      ImportAudioRec request{};
      request.position = at;
      request.frameCount = count;
      request.buffers = buffers;
      request.instance = first.instance;
      EXPECT_EQ(Plugin().Call(selImportAudio, 0, reinterpret_cast<ImportParam>(&request)), resultSuccess) << at;
    }
    EXPECT_TRUE(got == audio) << "the take's audio differs from its files'";
    ImportTimecodeRec timecode{};
    timecode.instance = first.instance;
    EXPECT_EQ(Plugin().Call(selGetTimecode, 0, reinterpret_cast<ImportParam>(&timecode)), resultSuccess);
    EXPECT_STREQ(timecode.timecode, manifest.clips[0].startTimecode.c_str());
    EXPECT_STREQ(timecode.timecode, "01:00:00:10");
  }
  Dispose(first);

  struct Size {
    const char* name;
    int h, v;
  };
  for (const Size size : {Size{"full", 0, 0}, Size{"half", 1, 1}, Size{"quarter width, half height", 2, 1}}) {
    SCOPED_TRACE(size.name);
    OpenClip inOrder = Open(cards.Path(manifest.clips[0].mp4));
    ASSERT_NE(inOrder.instance, nullptr);
    const std::vector<FrameFormat> formats{
        {uint32_t(inOrder.info.width) >> size.h, uint32_t(inOrder.info.height) >> size.v, inOrder.info.pixelFormat}};
    auto fetch = [&](const OpenClip& clip, int frame) {
      FpixHandle buffer = nullptr;
      EXPECT_EQ(RequestFrame(clip, frame, formats, &buffer), resultSuccess) << "frame " << frame;
      const Picture picture = CopyPicture(buffer);
      if (buffer) Fpix().Dispose(buffer);
      return picture;
    };
    const bool reduced = size.h || size.v;
    std::vector<Picture> displayOrder;
    double lumaSum = 0, chromaWorst = 99;
    for (int f = 0; f < int(reference.size()); ++f) {
      displayOrder.push_back(fetch(inOrder, f));
      const Picture& got = displayOrder.back();
      const Picture want = Reference(reference[size_t(f)], size.h, size.v, manifest.interlaced);
      ASSERT_EQ(got.width, want.width) << "frame " << f;
      ASSERT_EQ(got.height, want.height) << "frame " << f;
      int maxDiff = 0;
      const double luma = PlanePsnr(got.plane[0], want.plane[0], &maxDiff);
      lumaSum += luma;
      EXPECT_GE(luma, reduced ? kMinFrameReducedLumaPsnr : kMinFrameLumaPsnr) << "frame " << f;
      if (!reduced) {
        EXPECT_LE(maxDiff, kMaxLumaDifference) << "frame " << f;
      }
      for (int p = 1; p < 3; ++p) {
        const double chroma = PlanePsnr(got.plane[p], want.plane[p]);
        chromaWorst = std::min(chromaWorst, chroma);
        EXPECT_GE(chroma, kMinChromaPsnr) << "frame " << f << ", plane " << p;
      }
    }
    const double lumaAverage = lumaSum / double(reference.size());
    std::printf("  %s, %s: luma %.2f dB on average, chroma worst %.2f dB\n", c.name, size.name, lumaAverage,
                chromaWorst);
    EXPECT_GE(lumaAverage, reduced ? kMinAverageReducedLumaPsnr : kMinAverageLumaPsnr);
    Dispose(inOrder);

    // A fresh instance in a shuffled order gives the same pictures.
    std::vector<int> order(reference.size());
    for (size_t f = 0; f < order.size(); ++f) order[f] = int(f);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    OpenClip shuffled = Open(cards.Path(manifest.clips[1].mp4));
    ASSERT_NE(shuffled.instance, nullptr);
    for (int f : order) EXPECT_TRUE(fetch(shuffled, f) == displayOrder[size_t(f)]) << "frame " << f;
    Dispose(shuffled);
  }
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, Chroma422Cards,
                         testing::Values(Case422{"hd50_1080i50", "1080i50", 0, cardgen::GopMode::Closed,
                                                 "MPEG2HD50_1920_1080_422P@HL", 50000000},
                                         Case422{"hd35_1080i59_94_open", "1080i59.94", 35,
                                                 cardgen::GopMode::OpenLeading, "MPEG2HD35_1920_1080_422P@HL",
                                                 35000000},
                                         Case422{"hd50_1080p25_open", "1080p25", 50, cardgen::GopMode::Open,
                                                 "MPEG2HD50_1920_1080_422P@HL", 50000000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
