// Every codec, frame rate, size and aspect text of the non-real-time XML
// maps to its value; anything else is an error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "clip/ClipProperties.h"

using namespace Qelvex;
namespace fs = std::filesystem;

namespace {

struct Fields {
  std::string codec = "MPEG2HD35_1920_1080_MP@HL";
  std::string fps = "59.94i";
  std::string width = "1920";
  std::string height = "1080";
  std::string aspect = "16:9";
  std::string audio = "<AudioFormat numOfChannel=\"2\"/>";
};

ClipFormatStatus Read(const Fields& f, ClipFormat& format) {
  const fs::path path = fs::temp_directory_path() / ("qelvex-format-" + std::to_string(::getpid()) + ".XML");
  std::ofstream(path, std::ios::trunc) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       << "<NonRealTimeMeta xmlns=\"urn:example:nonRealTimeMeta\">\n"
                                       << "<VideoFormat><VideoFrame videoCodec=\"" << f.codec << "\" formatFps=\""
                                       << f.fps << "\"/><VideoLayout pixel=\"" << f.width << "\" numOfVerticalLine=\""
                                       << f.height << "\" aspectRatio=\"" << f.aspect << "\"/></VideoFormat>"
                                       << f.audio << "</NonRealTimeMeta>\n";
  const ClipFormatStatus status = ReadClipFormat(tessel::utility::UTF8to16(path.string()), format);
  fs::remove(path);
  return status;
}

}  // namespace

TEST(ClipFormatTest, Codecs) {
  struct Case {
    const char* name;
    std::uint32_t bitrate;
  } cases[] = {
      {"DV25DATA_411", 25000000},
      {"DV25DATA_420", 25000000},
      {"IMX30", 25000000},
      {"IMX40", 25000000},
      {"IMX50", 50000000},
      {"MPEG2HD25CBR_1440_1080_MP@H-14", 25000000},
      {"MPEG2HD12.5CBR_1440_540_MP@H-14", 25000000},
      {"MPEG2HD17.5_1440_1080_MP@HL", 25000000},
      {"MPEG2HD25_1440_1080_MP@HL", 25000000},
      {"MPEG2HD35_1440_1080_MP@HL", 35000000},
      {"MPEG2HD8.75_1440_540_MP@HL", 25000000},
      {"MPEG2HD12.5_1440_540_MP@HL", 25000000},
      {"MPEG2HD17.5_1440_540_MP@HL", 25000000},
      {"MPEG2HD35_1280_720_MP@HL", 35000000},
      {"MPEG2HD18.3CBR_1280_720_MP@H-14", 18300000},
      {"MPEG2HD18.3CBR_1280_720_MP@HL", 18300000},
      {"MPEG2HD35_1920_1080_MP@HL", 35000000},
      {"MPEG2HD35_1920_1080_422P@HL", 35000000},
      {"MPEG2HD50_1920_1080_422P@HL", 50000000},
  };
  for (const auto& c : cases) {
    Fields f;
    f.codec = c.name;
    ClipFormat format;
    ASSERT_EQ(Read(f, format), ClipFormatStatus::kOk) << c.name;
    EXPECT_EQ(format.bitrate, c.bitrate) << c.name;
    EXPECT_EQ(tessel::utility::UTF16to8(format.codecName), c.name);
  }
  for (const char* unknown : {"", "MPEG2HD35_1920_1080_MP@H", "mpeg2hd35_1920_1080_mp@hl", "IMX50 ", "DV50"}) {
    Fields f;
    f.codec = unknown;
    ClipFormat format;
    EXPECT_EQ(Read(f, format), ClipFormatStatus::kUnknownCodec) << unknown;
  }
}

TEST(ClipFormatTest, FrameRates) {
  struct Case {
    const char* text;
    std::uint32_t timeScale, sampleSize;
    bool progressive;
  } cases[] = {{"23.98p", 24000, 1001, true}, {"25p", 25, 1, true}, {"29.97p", 30000, 1001, true},
               {"50i", 25, 1, false},         {"50p", 50, 1, true}, {"59.94i", 30000, 1001, false},
               {"59.94p", 60000, 1001, true}};
  for (const auto& c : cases) {
    Fields f;
    f.fps = c.text;
    ClipFormat format;
    ASSERT_EQ(Read(f, format), ClipFormatStatus::kOk) << c.text;
    EXPECT_EQ(format.timeScale, c.timeScale) << c.text;
    EXPECT_EQ(format.sampleSize, c.sampleSize) << c.text;
    EXPECT_EQ(format.progressive, c.progressive) << c.text;
  }
  for (const char* unknown : {"", "24p", "60i", "59.94", "29.97i", "50I"}) {
    Fields f;
    f.fps = unknown;
    ClipFormat format;
    EXPECT_EQ(Read(f, format), ClipFormatStatus::kUnknownFrameRate) << unknown;
  }
}

TEST(ClipFormatTest, SizesAndAspects) {
  struct Case {
    const char *width, *height, *aspect;
    std::int32_t parNum, parDen;
  } cases[] = {
      {"1920", "1080", "16:9", 1, 1}, {"1440", "1080", "16:9", 4, 3}, {"1280", "720", "16:9", 1, 1},
      {"1440", "540", "16:9", 2, 3},  {"1440", "1080", "4:3", 1, 1},  {"1920", "1080", "4:3", 3, 4},
  };
  for (const auto& c : cases) {
    Fields f;
    f.width = c.width;
    f.height = c.height;
    f.aspect = c.aspect;
    ClipFormat format;
    ASSERT_EQ(Read(f, format), ClipFormatStatus::kOk) << c.width << "x" << c.height;
    EXPECT_EQ(format.width, std::uint32_t(std::stoi(c.width)));
    EXPECT_EQ(format.height, std::uint32_t(std::stoi(c.height)));
    EXPECT_EQ(format.pixelAspectNumerator, c.parNum) << c.width << "x" << c.height << " " << c.aspect;
    EXPECT_EQ(format.pixelAspectDenominator, c.parDen) << c.width << "x" << c.height << " " << c.aspect;
  }
  const std::pair<const char*, const char*> badSizes[] = {{"1921", "1080"},  {"1920", "1088"},  {"", "1080"},
                                                          {"1920x", "1080"}, {" 1920", "1080"}, {"720", "480"}};
  for (const auto& [w, h] : badSizes) {
    Fields f;
    f.width = w;
    f.height = h;
    ClipFormat format;
    EXPECT_EQ(Read(f, format), ClipFormatStatus::kUnknownSize) << w << "x" << h;
  }
  for (const char* aspect : {"", "16:10", "16/9", "1.78"}) {
    Fields f;
    f.aspect = aspect;
    ClipFormat format;
    EXPECT_EQ(Read(f, format), ClipFormatStatus::kUnknownAspect) << aspect;
  }
}

TEST(ClipFormatTest, AudioAndMissingParts) {
  ClipFormat format;
  Fields f;
  ASSERT_EQ(Read(f, format), ClipFormatStatus::kOk);
  EXPECT_TRUE(format.hasAudioFormat);
  EXPECT_EQ(format.audioChannels, 2u);
  f.audio = "";
  ASSERT_EQ(Read(f, format), ClipFormatStatus::kOk);
  EXPECT_FALSE(format.hasAudioFormat);
  f.audio = "<AudioFormat numOfChannel=\"4x\"/>";
  EXPECT_EQ(Read(f, format), ClipFormatStatus::kBadChannelCount);
  f.audio = "<AudioFormat/>";
  EXPECT_EQ(Read(f, format), ClipFormatStatus::kBadChannelCount);

  EXPECT_EQ(ReadClipFormat(u"/nonexistent/C0001M01.XML", format), ClipFormatStatus::kNoDocument);
  EXPECT_EQ(ReadClipFormat(u"", format), ClipFormatStatus::kNoDocument);
}
