// The rewrap's container writer fed with the coded pictures and samples of
// a card's MP4 file as libavformat reads them: every container holds the
// same pictures byte for byte and the same samples, labelled from the
// stream's headers; and the headers reader on the formats cards carry.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "ContainerProbe.h"
#include "MpegStreamHeaders.h"
#include "QuickTimeCodecTag.h"
#include "RewrapMuxer.h"

namespace clitest {
namespace {

using QelvexCli::Container;

std::vector<int32_t> Interleave(const std::vector<std::vector<int32_t>>& channels, size_t from, size_t count) {
  std::vector<int32_t> out;
  out.reserve(count * channels.size());
  for (size_t i = from; i < from + count; ++i)
    for (const auto& channel : channels) out.push_back(channel[i]);
  return out;
}

class MuxerFromMp4 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDir = new TempDir;
    cardgen::CardOptions options;
    options.format = "1080i59.94";
    options.audio = "stereo24";
    options.frames = 15;
    options.gop = cardgen::GopMode::Open;
    sCards = new Cards(MakeCards(sDir->Path(), options));
    sSource = new ContainerProbe(ProbeContainer(sCards->Mp4(0)));
    sSamples = new std::vector<std::vector<int32_t>>(DecodeAudio(sCards->Mp4(0)));
  }
  static void TearDownTestSuite() {
    delete sSamples;
    delete sSource;
    delete sCards;
    delete sDir;
  }

  // Writes the MP4's pictures and sound into `path`, sound interleaved a
  // frame's worth at a time.
  static void Write(const std::string& path, Container container) {
    const auto& first = sSource->pictures.at(0).data;
    const auto headers = QelvexCli::ReadMpegStreamHeaders(first.data(), first.size());
    ASSERT_TRUE(headers);
    QelvexCli::RewrapFormat format;
    format.video = *headers;
    format.sequenceHeader.assign(first.begin(), first.begin() + ptrdiff_t(headers->sequenceHeaderBytes));
    format.audioChannels = int32_t(sSamples->size());
    format.audioSampleRate = 48000;
    format.audioBits = 24;
    format.timecode = "10:00:00;00";
    format.creationTime = "2026-01-01T01:00:00Z";
    format.title = "C0001";
    QelvexCli::RewrapMuxer muxer(path, path, container, format);
    const size_t samples = sSamples->at(0).size(), frames = sSource->pictures.size();
    size_t written = 0;
    for (size_t i = 0; i < frames; ++i) {
      const StoredPicture& p = sSource->pictures[i];
      muxer.WriteVideo(p.data.data(), p.data.size(), p.pts, p.dts, p.key);
      const size_t upTo = samples * (i + 1) / frames;
      const auto block = Interleave(*sSamples, written, upTo - written);
      muxer.WriteAudio(block.data(), upTo - written);
      written = upTo;
    }
    muxer.Finish();
  }

  static TempDir* sDir;
  static Cards* sCards;
  static ContainerProbe* sSource;
  static std::vector<std::vector<int32_t>>* sSamples;
};
TempDir* MuxerFromMp4::sDir;
Cards* MuxerFromMp4::sCards;
ContainerProbe* MuxerFromMp4::sSource;
std::vector<std::vector<int32_t>>* MuxerFromMp4::sSamples;

TEST_F(MuxerFromMp4, EachContainerHoldsThePicturesAndSamplesAsGiven) {
  struct Case {
    const char* name;
    Container container;
    const char* format;  // libavformat's reader
    const char* audioCodec;
    const char* videoTag;  // where the container has one
  };
  const Case cases[] = {
      {"out.mov", Container::Mov, "mov,mp4,m4a,3gp,3g2,mj2", "pcm_s24be", "xdvb"},
      {"out.mp4", Container::Mp4, "mov,mp4,m4a,3gp,3g2,mj2", "pcm_s24be", "xdvb"},
      {"out.mxf", Container::Mxf, "mxf", "pcm_s24le", ""},
      {"out.mkv", Container::Matroska, "matroska,webm", "pcm_s24le", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = sDir->Sub(c.name);
    Write(path, c.container);
    const ContainerProbe probe = ProbeContainer(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.formatName, c.format);
    EXPECT_EQ(probe.videoCodec, "mpeg2video");
    if (*c.videoTag) {
      EXPECT_EQ(probe.videoTag, c.videoTag);
    }
    EXPECT_EQ(probe.width, 1920);
    EXPECT_EQ(probe.height, 1080);
    EXPECT_EQ(probe.rateNum, 30000);
    EXPECT_EQ(probe.rateDen, 1001);
    EXPECT_EQ(probe.fieldOrder, "tt");
    EXPECT_EQ(probe.sarNum, 1);
    EXPECT_EQ(probe.sarDen, 1);
    EXPECT_EQ(probe.timecode, "10:00:00;00");
    EXPECT_EQ(probe.title, "C0001");
    EXPECT_EQ(probe.creationTime.substr(0, 19), "2026-01-01T01:00:00");
    EXPECT_EQ(probe.audioCodecs, std::vector<std::string>{c.audioCodec});
    EXPECT_EQ(probe.audioChannels, 2);
    EXPECT_EQ(probe.sampleRate, 48000);
    EXPECT_EQ(probe.audioSamples, int64_t(sSamples->at(0).size()));
    // Stream copy: the same pictures, in the same order, with the same times.
    ASSERT_EQ(probe.pictures.size(), sSource->pictures.size());
    for (size_t i = 0; i < probe.pictures.size(); ++i) {
      EXPECT_EQ(probe.pictures[i].data, sSource->pictures[i].data) << "picture " << i;
      EXPECT_EQ(probe.pictures[i].pts - probe.pictures[i].dts, sSource->pictures[i].pts - sSource->pictures[i].dts)
          << "picture " << i;
    }
    EXPECT_EQ(DecodeAudio(path), *sSamples);
  }
  // The MP4 is written as the cards' own are: QuickTime sound entries under
  // the mp42 brand.
  EXPECT_EQ(ProbeContainer(sDir->Sub("out.mp4")).majorBrand, "mp42");
}

TEST(MpegStreamHeaders, LabelsOfEachCardFormat) {
  struct Case {
    const char* format;
    int width, height, rateNum, rateDen;
    bool progressive;
    int sarNum, sarDen;
  };
  const Case cases[] = {
      {"1080i59.94", 1920, 1080, 30000, 1001, false, 1, 1},
      {"1440i50", 1440, 1080, 25, 1, false, 4, 3},
      {"720p59.94", 1280, 720, 60000, 1001, true, 1, 1},
      {"1080p23.98", 1920, 1080, 24000, 1001, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TempDir dir;
    cardgen::CardOptions options;
    options.format = c.format;
    options.audio = "none";
    options.frames = 3;
    const Cards cards = MakeCards(dir.Path(), options);
    const ContainerProbe mp4 = ProbeContainer(cards.Mp4(0));
    ASSERT_FALSE(mp4.pictures.empty());
    const auto& data = mp4.pictures[0].data;
    const auto h = QelvexCli::ReadMpegStreamHeaders(data.data(), data.size());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->width, c.width);
    EXPECT_EQ(h->height, c.height);
    EXPECT_EQ(h->rateNumerator, c.rateNum);
    EXPECT_EQ(h->rateDenominator, c.rateDen);
    EXPECT_EQ(h->progressiveSequence, c.progressive);
    if (!c.progressive) {
      EXPECT_TRUE(h->topFieldFirst);
    }
    EXPECT_EQ(h->sampleAspectNumerator, c.sarNum);
    EXPECT_EQ(h->sampleAspectDenominator, c.sarDen);
    EXPECT_EQ(h->profile, 4);  // main
    EXPECT_EQ(h->chromaFormat, 1);
    EXPECT_GT(h->bitRate, 0);
    // The configuration ends where the first GOP or picture header begins.
    ASSERT_GT(h->sequenceHeaderBytes, 4u);
    ASSERT_LT(h->sequenceHeaderBytes + 4, data.size());
    EXPECT_EQ(data[h->sequenceHeaderBytes + 2], 1);
    const uint8_t next = data[h->sequenceHeaderBytes + 3];
    EXPECT_TRUE(next == 0xB8 || next == 0x00);
  }
}

// The camera formats' QuickTime codes, at the cards' 1001-based rates too.
TEST(QuickTimeCodecTag, NamesEachCameraFormat) {
  struct Case {
    int width, height, rateNum, rateDen;
    bool progressive;
    int chroma;
    const char* tag;  // empty: none
  };
  const Case cases[] = {
      {1920, 1080, 30000, 1001, false, 1, "xdvb"}, {1920, 1080, 25, 1, false, 1, "xdvc"},
      {1920, 1080, 24000, 1001, true, 1, "xdvd"},  {1440, 1080, 30000, 1001, false, 1, "xdv2"},
      {1440, 1080, 25, 1, true, 1, "xdv7"},        {1280, 720, 60000, 1001, true, 1, "xdv9"},
      {1280, 720, 30000, 1001, true, 1, "xdv1"},   {1920, 1080, 25, 1, false, 2, "xd5c"},
      {1280, 720, 50, 1, true, 2, "xd5a"},         {720, 576, 25, 1, false, 1, ""},
      {1280, 720, 60000, 1001, false, 1, ""},  // no interlaced 720 format
  };
  for (const Case& c : cases) {
    QelvexCli::MpegStreamHeaders h;
    h.width = c.width, h.height = c.height, h.rateNumerator = c.rateNum, h.rateDenominator = c.rateDen;
    h.progressiveSequence = c.progressive, h.chromaFormat = c.chroma, h.hasExtension = true;
    const uint32_t tag = QelvexCli::QuickTimeCodecTag(h);
    std::string text;
    for (int i = 0; tag && i < 4; ++i) text.push_back(char((tag >> (8 * i)) & 0xFF));
    EXPECT_EQ(text, c.tag) << c.width << "x" << c.height << " " << c.rateNum << "/" << c.rateDen;
  }
}

TEST(MpegStreamHeaders, CutShortOrMissingGivesNothing) {
  const uint8_t sequence[] = {0, 0, 1, 0xB3, 0x78, 0x04, 0x38, 0x34};  // size, aspect, rate; bit rate cut off
  EXPECT_FALSE(QelvexCli::ReadMpegStreamHeaders(sequence, sizeof sequence));
  const uint8_t picture[] = {0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8};
  EXPECT_FALSE(QelvexCli::ReadMpegStreamHeaders(picture, sizeof picture));
  EXPECT_FALSE(QelvexCli::ReadMpegStreamHeaders(nullptr, 0));
}

}  // namespace
}  // namespace clitest
