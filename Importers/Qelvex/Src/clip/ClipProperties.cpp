#include "clip/ClipProperties.h"

#include <algorithm>

#include "metadata/ClipMetadata.h"
#include "tesselmedia/PixelAspectRatio.h"
#include "xml/XMLElements.h"

namespace Qelvex {
namespace {

using tessel::utility::AsciiToUTF16;

// Files are given one of the four rates a compressed-stream description
// knows: the 35 and 50 Mbit/s modes and the 720-line 18.3 Mbit/s mode keep
// their own, every other mode counts as 25 Mbit/s.
constexpr VideoCodec kCodecs[] = {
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

constexpr FrameRateText kFrameRates[] = {
    {"23.98p", 24000, 1001, true}, {"25p", 25, 1, true}, {"29.97p", 30000, 1001, true},
    {"50i", 25, 1, false},         {"50p", 50, 1, true}, {"59.94i", 30000, 1001, false},
    {"59.94p", 60000, 1001, true},
};

constexpr std::uint32_t kWidths[] = {1920, 1440, 1280};
constexpr std::uint32_t kHeights[] = {1080, 720, 540};

struct AspectText {
  const char* text;
  std::uint32_t numerator, denominator;
};
constexpr AspectText kAspects[] = {{"16:9", 16, 9}, {"4:3", 4, 3}};

bool Equals(tessel::UTF16StringView a, const char* b) { return a == AsciiToUTF16(b); }

// The whole text must be a decimal number: "1080x" or "" is not a size.
bool ParseWholeNumber(const tessel::UTF16String& text, std::uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  if (!std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) return false;
  value = StringToUnsigned(text);
  return true;
}

}  // namespace

const VideoCodec* FindVideoCodec(tessel::UTF16StringView name) {
  for (const auto& c : kCodecs)
    if (Equals(name, c.name)) return &c;
  return nullptr;
}

const FrameRateText* FindFrameRate(tessel::UTF16StringView text) {
  for (const auto& r : kFrameRates)
    if (Equals(text, r.text)) return &r;
  return nullptr;
}

ClipFormatStatus ReadClipFormat(const tessel::UTF16String& path, ClipFormat& format) {
  ClipMetadataDocument document;
  if (!LoadClipMetadata(path, document)) return ClipFormatStatus::kNoDocument;
  const xercesc::DOMElement* root = document.root;

  const xercesc::DOMElement* video = FindChildElement(root, u"VideoFormat");
  const xercesc::DOMElement* frame = FindChildElement(video, u"VideoFrame");
  const xercesc::DOMElement* layout = FindChildElement(video, u"VideoLayout");
  if (!frame || !layout) return ClipFormatStatus::kMissingElement;

  ClipFormat f;
  GetAttributeValue(frame, u"videoCodec", f.codecName);
  const VideoCodec* codec = FindVideoCodec(f.codecName);
  if (!codec) return ClipFormatStatus::kUnknownCodec;
  f.bitrate = codec->bitrate;

  tessel::UTF16String rateText;
  GetAttributeValue(frame, u"formatFps", rateText);
  const FrameRateText* rate = FindFrameRate(rateText);
  if (!rate) return ClipFormatStatus::kUnknownFrameRate;
  f.timeScale = rate->timeScale;
  f.sampleSize = rate->sampleSize;
  f.progressive = rate->progressive;

  tessel::UTF16String widthText, heightText, aspectText;
  GetAttributeValue(layout, u"pixel", widthText);
  GetAttributeValue(layout, u"numOfVerticalLine", heightText);
  GetAttributeValue(layout, u"aspectRatio", aspectText);
  if (!ParseWholeNumber(widthText, f.width) || !ParseWholeNumber(heightText, f.height) ||
      std::find(std::begin(kWidths), std::end(kWidths), f.width) == std::end(kWidths) ||
      std::find(std::begin(kHeights), std::end(kHeights), f.height) == std::end(kHeights))
    return ClipFormatStatus::kUnknownSize;

  const AspectText* aspect = nullptr;
  for (const auto& a : kAspects)
    if (Equals(aspectText, a.text)) aspect = &a;
  if (!aspect) return ClipFormatStatus::kUnknownAspect;
  f.aspectNumerator = aspect->numerator;
  f.aspectDenominator = aspect->denominator;
  const tesselmedia::PixelAspectRatio par =
      tesselmedia::PixelAspectRatio::FromDisplayAspect(f.width, f.height, f.aspectNumerator, f.aspectDenominator)
          .Reduced();
  f.pixelAspectNumerator = par.numerator;
  f.pixelAspectDenominator = par.denominator;

  if (const xercesc::DOMElement* audio = FindChildElement(root, u"AudioFormat")) {
    f.hasAudioFormat = true;
    tessel::UTF16String channels;
    GetAttributeValue(audio, u"numOfChannel", channels);
    if (!ParseWholeNumber(channels, f.audioChannels)) return ClipFormatStatus::kBadChannelCount;
  }
  format = f;
  return ClipFormatStatus::kOk;
}

}  // namespace Qelvex
