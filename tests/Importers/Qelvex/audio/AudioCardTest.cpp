// The whole audio of clips and takes from generated cards, asked of the
// loaded plug-in through selector 25 in pieces the size a host uses, equals
// what libavcodec decodes from the same MP4 files, sample for sample, the
// last sample frame included.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>
#include <vector>

#include "CardFixture.h"
#include "ImporterSDK.h"
#include "LoadedPlugin.h"

using qelvex_test::CardFixture;
using qelvex_test::P;

namespace {

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new qelvex_test::CardCleanup);

// One audio stream as libavcodec decodes it, interleaved, normalised the
// host's way (16-bit s / 2^15; 24-bit samples arrive as s << 8 and are
// scaled by 2^-31).
struct PeerTrack {
  int channels = 0;
  std::vector<float> samples;
};

std::vector<PeerTrack> DecodeWithPeer(const std::string& path) {
  std::vector<PeerTrack> tracks;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return tracks;
  avformat_find_stream_info(format, nullptr);
  std::vector<AVCodecContext*> decoders(format->nb_streams, nullptr);
  std::vector<int> trackOf(format->nb_streams, -1);
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* par = format->streams[i]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) continue;
    decoders[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[i], par);
    avcodec_open2(decoders[i], codec, nullptr);
    trackOf[i] = int(tracks.size());
    tracks.push_back({par->ch_layout.nb_channels, {}});
  }
  AVFrame* frame = av_frame_alloc();
  auto drain = [&](unsigned stream) {
    while (avcodec_receive_frame(decoders[stream], frame) == 0) {
      PeerTrack& t = tracks[size_t(trackOf[stream])];
      const size_t n = size_t(frame->nb_samples) * size_t(t.channels);
      for (size_t k = 0; k < n; ++k) {
        if (frame->format == AV_SAMPLE_FMT_S16)
          t.samples.push_back(float(reinterpret_cast<const int16_t*>(frame->data[0])[k]) * (1.0f / 32768.0f));
        else if (frame->format == AV_SAMPLE_FMT_S32)
          t.samples.push_back(float(reinterpret_cast<const int32_t*>(frame->data[0])[k]) * (1.0f / 2147483648.0f));
        else
          ADD_FAILURE() << "unexpected sample format " << frame->format;
      }
      av_frame_unref(frame);
    }
  };
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    const unsigned s = unsigned(packet->stream_index);
    if (decoders[s]) {
      avcodec_send_packet(decoders[s], packet);
      drain(s);
    }
    av_packet_unref(packet);
  }
  for (unsigned s = 0; s < format->nb_streams; ++s)
    if (decoders[s]) {
      avcodec_send_packet(decoders[s], nullptr);
      drain(s);
      avcodec_free_context(&decoders[s]);
    }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avformat_close_input(&format);
  return tracks;
}

// What the host should hear from one file: every channel the file stores,
// the channels of each audio stream in stream order.
std::vector<std::vector<float>> ExpectedChannels(const std::string& path) {
  const auto tracks = DecodeWithPeer(path);
  std::vector<std::vector<float>> out;
  for (const PeerTrack& track : tracks) {
    const size_t first = out.size();
    const size_t n = size_t(track.channels);
    out.resize(first + n);
    for (size_t i = 0; i + n <= track.samples.size(); i += n)
      for (size_t c = 0; c < n; ++c) out[first + c].push_back(track.samples[i + c]);
  }
  return out;
}

class AudioOnCards : public qelvex_test::LoadedPlugin {
 protected:
  // Opens `mp4` of card `card`, reads the properties and checks the audio
  // they announce against the expected channels; answers the instance.
  static void* Open(const std::string& card, const std::string& mp4, const std::vector<std::vector<float>>& expected,
                    ImportFileInfoRec& file) {
    SCOPED_TRACE(mp4);
    void* instance = qelvex_test::OpenWithProperties(*host, CardFixture::Path16(card, mp4), file);
    if (!instance) return nullptr;
    EXPECT_EQ(file.hasAudio, 1);
    EXPECT_EQ(file.audioChannels, int32_t(expected.size()));
    EXPECT_EQ(file.audioSampleFrames, int64_t(expected.empty() ? 0 : expected[0].size()));
    return instance;
  }

  static int32_t Request(void* instance, int64_t position, uint32_t frames, std::vector<std::vector<float>>& out) {
    std::vector<float*> ptrs;
    for (auto& ch : out) {
      ch.assign(frames, 7.0f);
      ptrs.push_back(ch.data());
    }
    ImportAudioRec rec{};
    rec.position = position;
    rec.frameCount = frames;
    rec.buffers = ptrs.data();
    rec.instance = instance;
    return host->Call(selImportAudio, 0, P(&rec));
  }

  // The whole clip in host-sized pieces, each continuing the last, the final
  // one running past the end; then the last sample frame on its own.
  static void ExpectWholeAudio(void* instance, const std::vector<std::vector<float>>& expected,
                               const std::string& what) {
    const int64_t total = int64_t(expected[0].size());
    const uint32_t pieces[] = {1601, 1602, 1601, 1602, 1602, 4000, 333, 8192, 12011};
    std::vector<std::vector<float>> got(expected.size());
    int64_t at = 0;
    for (size_t k = 0; at < total; ++k) {
      const uint32_t n = pieces[k % std::size(pieces)];
      ASSERT_EQ(Request(instance, k == 0 ? 0 : -1, n, got), resultSuccess) << what << " at " << at;
      for (size_t c = 0; c < expected.size(); ++c)
        for (uint32_t i = 0; i < n; ++i) {
          const float want = at + i < total ? expected[c][size_t(at + i)] : 0.0f;
          ASSERT_EQ(got[c][i], want) << what << " channel " << c << " frame " << at + i << " of " << total;
        }
      at += n;
    }
    ASSERT_EQ(Request(instance, total - 1, 1, got), resultSuccess);
    for (size_t c = 0; c < expected.size(); ++c) EXPECT_EQ(got[c][0], expected[c].back()) << what << " last frame";
    EXPECT_EQ(Request(instance, total + 1, 1, got), 1) << what;
  }
};

TEST_F(AudioOnCards, EveryLayoutOfASingleClip) {
  // Every stored channel is delivered: four mono tracks and two stereo
  // pairs give four.
  const struct {
    const char* layout;
    size_t channels;
  } layouts[] = {{"stereo16", 2}, {"stereo24", 2}, {"1x16", 1}, {"1x24", 1},      {"2x16", 2},
                 {"2x24", 2},     {"4x16", 4},     {"4x24", 4}, {"2stereo16", 4}, {"2stereo24", 4}};
  for (const auto& [layout, channels] : layouts) {
    cardgen::CardOptions options;
    options.audio = layout;
    options.frames = 24;  // 48048 sample frames: several refills of every size
    options.format = "720p23.98";
    const std::string card = std::string("clip-") + layout;
    const cardgen::Manifest& m = CardFixture::Make(card, options);
    const auto expected = ExpectedChannels(CardFixture::Path(card, m.clips[0].mp4).string());
    ASSERT_EQ(expected.size(), channels) << layout;
    ASSERT_EQ(int64_t(expected[0].size()), m.clips[0].audioSamples) << layout;
    ImportFileInfoRec file{};
    void* instance = Open(card, m.clips[0].mp4, expected, file);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(file.audioBitsPerSample, std::string(layout).find("24") != std::string::npos ? 24 : 16);
    ExpectWholeAudio(instance, expected, layout);
    host->DisposeFile(instance);
  }
}

TEST_F(AudioOnCards, ATakeAcrossFilesAndCards) {
  const struct {
    const char* audio;
    int span;
  } takes[] = {{"stereo24", 1}, {"2x16", 2}, {"1x24", 2}, {"2stereo16", 2}, {"4x24", 1}};
  for (const auto& t : takes) {
    cardgen::CardOptions options;
    options.audio = t.audio;
    options.frames = 9;
    options.clips = 3;
    options.take = true;
    options.spanCards = t.span;
    options.format = "720p23.98";
    const std::string name = std::string("take-") + t.audio + "-" + std::to_string(t.span);
    const cardgen::Manifest& m = CardFixture::Make(name, options);
    ASSERT_GE(m.takes.size(), 1u);
    ASSERT_EQ(m.takes[0].mp4s.size(), 3u);
    std::vector<std::vector<float>> expected;
    for (const std::string& mp4 : m.takes[0].mp4s) {
      const auto part = ExpectedChannels(CardFixture::Path(name, mp4).string());
      ASSERT_FALSE(part.empty());
      expected.resize(part.size());
      for (size_t c = 0; c < part.size(); ++c) expected[c].insert(expected[c].end(), part[c].begin(), part[c].end());
    }
    ImportFileInfoRec file{};
    void* instance = Open(name, m.takes[0].mp4s[0], expected, file);
    ASSERT_NE(instance, nullptr);
    ExpectWholeAudio(instance, expected, name);
    host->DisposeFile(instance);
  }
}

}  // namespace
