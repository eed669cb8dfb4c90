// The three metadata selectors on an instance whose media file list points
// at small fixture files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "BoxBuilder.h"
#include "MetadataTestSupport.h"
#include "Qelvex.h"
#include "metadata/BimTimecode.h"
#include "metadata/ClipMetadata.h"
#include "tessel/Localizer.h"

namespace {

using namespace boxtest;
using namespace metadatatest;

Bytes Bim(uint32_t frameOffset, std::initializer_list<uint8_t> timecode, size_t cutBy = 0) {
  Bytes b(Qelvex::BimTimecodeOffset(frameOffset) + 8 + 1024, 0xEE);
  size_t at = Qelvex::BimTimecodeOffset(frameOffset);
  for (uint8_t v : timecode) b[at++] = v;
  b.resize(Qelvex::BimTimecodeOffset(frameOffset) + 8 - cutBy);
  return b;
}

Bytes Mp4WithHalfStep(const char* tcFps) {
  std::string xml = std::string("<NonRealTimeMeta>\n<LtcChangeTable tcFps=\"") + tcFps +
                    "\" halfStep=\"true\">\n</LtcChangeTable>\n</NonRealTimeMeta>";
  return Cat({Box("ftyp", Text("mp42")), Box("moov", FullBox("meta", 0, NrtMetaPayload(xml)))});
}

struct Clip {
  Qelvex::Qelvex instance;
  Qelvex::MediaFileDescriptor& First() {
    if (instance.mMediaFiles->empty()) instance.mMediaFiles->emplace_back();
    return instance.mMediaFiles->front();
  }
  void SetRate(uint32_t scale, uint32_t size) {
    instance.mFrameRateNumerator = scale;
    instance.mFrameRateDenominator = size;
  }
};

ImportTimecodeRec Untouched(void* instance) {
  ImportTimecodeRec r;
  std::memset(&r, 0xA5, sizeof r);
  r.instance = instance;
  return r;
}

int32_t GetTimecode(Clip& clip, ImportTimecodeRec& rec) {
  return clip.instance.GetTimecode(0, reinterpret_cast<ImportParam>(&rec));
}

TEST(TimecodeHandler, WritesBothSetsFromTheBimFile) {
  ScratchDir dir;
  struct Case {
    const char* name;
    Bytes bim;
    uint32_t frameOffset;
    Bytes mp4;
    uint32_t scale, size;
    const char* text;
  } cases[] = {
      {"29.97", Bim(0, {0x15, 0x30, 0x59, 0x23}), 0, Bytes{}, 30000, 1001, "23:59:30:15"},
      {"frame offset picks the clip's block", Bim(2, {0x52, 0x00, 0x00, 0x10}), 2, Bytes{}, 30000, 1001,
       "10;00;00;12"},
      {"half-step 50p", Bim(0, {0x52, 0x00, 0x00, 0x10}), 0, Mp4WithHalfStep("25"), 50, 1, "10;00;00;24"},
      {"half-step 59.94p", Bim(0, {0x12, 0x00, 0x00, 0x10}), 0, Mp4WithHalfStep("30"), 60000, 1001, "10:00:00:24"},
      {"50p without half steps", Bim(0, {0x12, 0x00, 0x00, 0x10}), 0, Mp4WithHalfStep("50"), 50, 1, "10:00:00:12"},
      {"29.97 with a matching table is not doubled", Bim(0, {0x12, 0x00, 0x00, 0x10}), 0, Mp4WithHalfStep("15"),
       30000, 1001, "10:00:00:12"},
      // Decimal digits are taken as they are, whatever their range.
      {"every digit a nine", Bim(0, {0x29, 0x99, 0x99, 0x99}), 0, Bytes{}, 30000, 1001, "99:99:99:29"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clip clip;
    clip.First().bimPath = U16(dir.Write(Numbered("C", n, "M01.BIM"), c.bim));
    clip.First().frameOffset = c.frameOffset;
    clip.First().mediaPath = U16(dir.Write(Numbered("C", n++, ".MP4"), c.mp4));
    clip.SetRate(c.scale, c.size);
    ImportTimecodeRec rec = Untouched(&clip.instance);
    ASSERT_EQ(GetTimecode(clip, rec), resultSuccess);
    EXPECT_STREQ(rec.timecode, c.text);
    EXPECT_STREQ(rec.altTimecode, c.text);
    for (size_t i = std::strlen(c.text); i < sizeof rec.timecode; ++i) EXPECT_EQ(rec.timecode[i], 0);
    EXPECT_EQ(uint32_t{rec.timeScale}, c.scale);
    EXPECT_EQ(uint32_t{rec.sampleSize}, c.size);
    EXPECT_EQ(uint32_t{rec.altTimeScale}, c.scale);
    EXPECT_EQ(uint32_t{rec.altSampleSize}, c.size);
    EXPECT_EQ(rec.instance, &clip.instance);
  }
}

TEST(TimecodeHandler, NoReadableTimecodeLeavesTheRecordAlone) {
  ScratchDir dir;
  const fs::path full = dir.Write("FULL.BIM", Bim(0, {0x00, 0x00, 0x00, 0x10}));
  const fs::path shortBim = dir.Write("SHORT.BIM", Bim(0, {0x00, 0x00, 0x00, 0x10}, 1));
  const fs::path empty = dir.Write("EMPTY.BIM", Bytes{});
  fs::create_directories(dir.Path() / "DIR.BIM");
  // Blocks whose digits are not all decimal hold no timecode.
  const auto notDecimal = [&](const char* name, std::initializer_list<uint8_t> bytes) {
    return U16(dir.Write(name, Bim(0, bytes)));
  };
  struct Case {
    const char* name;
    tessel::UTF16String bim;
    uint32_t frameOffset;
  } cases[] = {
      {"no BiM path", u"", 0},
      {"BiM file missing", U16(dir.Path() / "MISSING.BIM"), 0},
      {"BiM short by one byte", U16(shortBim), 0},
      {"empty BiM", U16(empty), 0},
      {"frame offset past the end", U16(full), 1},
      {"folder in place of the file", U16(dir.Path() / "DIR.BIM"), 0},
      {"no digit decimal", notDecimal("HEX0.BIM", {0x45, 0xFE, 0xAF, 0xDD}), 0},
      {"hours tens", notDecimal("HEX1.BIM", {0x00, 0x00, 0x00, 0xA0}), 0},
      {"minutes units", notDecimal("HEX2.BIM", {0x00, 0x00, 0x0B, 0x10}), 0},
      {"seconds tens", notDecimal("HEX3.BIM", {0x00, 0xF0, 0x00, 0x10}), 0},
      {"frame units", notDecimal("HEX4.BIM", {0x0A, 0x00, 0x00, 0x10}), 0},
      {"frame units of a drop-frame count", notDecimal("HEX5.BIM", {0x4F, 0x00, 0x00, 0x10}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clip clip;
    clip.First().bimPath = c.bim;
    clip.First().frameOffset = c.frameOffset;
    clip.SetRate(30000, 1001);
    ImportTimecodeRec rec = Untouched(&clip.instance);
    const ImportTimecodeRec before = rec;
    EXPECT_EQ(GetTimecode(clip, rec), resultNoTimecode);
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
  }

  Clip noFiles;
  ImportTimecodeRec rec = Untouched(&noFiles.instance);
  EXPECT_EQ(GetTimecode(noFiles, rec), resultNoTimecode);
  EXPECT_EQ(noFiles.instance.GetTimecode(0, 0), resultBadRecord);
}

// The BiM read takes the media file's read lock, the one its sample reads
// hold, so it waits while another thread reads that file.
TEST(TimecodeHandler, BimReadWaitsForTheFilesReadLock) {
  ScratchDir dir;
  Clip clip;
  clip.First().bimPath = U16(dir.Write("LOCK.BIM", Bim(0, {0x01, 0x02, 0x03, 0x04})));
  clip.SetRate(25, 1);
  ImportTimecodeRec rec = Untouched(&clip.instance);
  std::future<int32_t> pending;
  {
    std::lock_guard<tessel::threads::RecursiveMutex> reading(*clip.First().readLock);
    pending = std::async(std::launch::async, [&] { return GetTimecode(clip, rec); });
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  }
  EXPECT_EQ(pending.get(), resultSuccess);
  EXPECT_STREQ(rec.timecode, "04:03:02:01");
}

const char kNrtXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<NonRealTimeMeta xmlns="urn:example:nrt" xmlns:lib="urn:example:lib" lastUpdate="2026-12-31T04:59:48+00:00">
  <TargetMaterial umidRef="060A2B340101010501010D43130000000000000000000000"/>
  <Duration value="45"/>
  <LtcChangeTable tcFps="30">
    <LtcChange frameCount="0" value="00000010" status="increment"/>
  </LtcChangeTable>
  <CreationDate value="2026-12-31T04:59:48+00:00"/>
  <VideoFormat>
    <VideoFrame videoCodec="MPEG2HD35_1920_1080_MP@HL" formatFps="59.94i"/>
    <VideoLayout pixel="1920" numOfVerticalLine="1080" aspectRatio="16:9"/>
  </VideoFormat>
  <AudioFormat numOfChannel="2">
    <AudioRecPort trackDst="CH1"/>
    <AudioRecPort trackDst="CH2"/>
  </AudioFormat>
  <Device manufacturer="Maker" modelName="CAM-1" serialNo="0042"/>
  <Title usAscii="Harbour at dawn">
    <lib:Alias value="Hafen im Morgengrauen" xml:lang="de"/>
  </Title>
  <Creator>Ana   Lima</Creator>
  <Description>
    Two boats,
    one crane.
  </Description>
</NonRealTimeMeta>
)";

const char kExpectedDetails[] =
    "XDCAM EX non-temporal metadata:\n"
    "    Title usAscii=\"Harbour at dawn\"\n"
    "    Creator: Ana Lima\n"
    "    Description: Two boats, one crane.\n"
    "    Device manufacturer=\"Maker\" modelName=\"CAM-1\" serialNo=\"0042\"\n"
    "    lib:Alias value=\"Hafen im Morgengrauen\" xml:lang=\"de\"\n"
    // The XML library keeps attributes in name order.
    "    VideoFormat: VideoFrame formatFps=\"59.94i\" videoCodec=\"MPEG2HD35_1920_1080_MP@HL\"; VideoLayout "
    "aspectRatio=\"16:9\" numOfVerticalLine=\"1080\" pixel=\"1920\"\n"
    "    AudioFormat numOfChannel=\"2\": AudioRecPort trackDst=\"CH1\"; AudioRecPort trackDst=\"CH2\"\n";

struct TextCall {
  int32_t result;
  std::string text;
  ImportTextRec rec;
};

TextCall AnalysisDetails(Clip& clip, uint32_t bufferSize = 4096) {
  static char buffer[8192];
  std::memset(buffer, '#', sizeof buffer);
  ImportAnalysisDetailsRec rec{&clip.instance, {buffer, bufferSize, 0, 0}};
  int32_t r = clip.instance.GetAnalysisDetails(0, reinterpret_cast<ImportParam>(&rec));
  return {r, rec.text.textSize ? std::string(buffer, rec.text.textSize) : std::string(), rec.text};
}

TextCall CreationDate(Clip& clip, uint32_t bufferSize = 64) {
  static char buffer[256];
  std::memset(buffer, '#', sizeof buffer);
  ImportTextRec rec{buffer, bufferSize, 0, 0};
  int32_t r = clip.instance.GetCreationDate(reinterpret_cast<ImportParam>(&rec));
  return {r, rec.textSize ? std::string(buffer, rec.textSize) : std::string(), rec};
}

TEST(ClipMetadataHandlers, AnalysisDetailsAndCreationDateOfTheClipsXml) {
  ScratchDir dir;
  Clip clip;
  clip.First().xmlPath = U16(dir.Write("C0001M01.XML", std::string(kNrtXml)));

  TextCall details = AnalysisDetails(clip);
  EXPECT_EQ(details.result, resultSuccess);
  EXPECT_EQ(details.text, kExpectedDetails);
  EXPECT_EQ(uint32_t{details.rec.fullSize}, std::strlen(kExpectedDetails));

  TextCall date = CreationDate(clip);
  EXPECT_EQ(date.result, resultSuccess);
  EXPECT_EQ(date.text, "2026-12-31T04:59:48+00:00");

  // Cut to the host's buffer, with the full size reported for a second call.
  TextCall cut = AnalysisDetails(clip, 40);
  EXPECT_EQ(cut.result, resultTextTruncated);
  EXPECT_EQ(cut.text, std::string(kExpectedDetails).substr(0, 39));
  EXPECT_EQ(uint32_t{cut.rec.fullSize}, std::strlen(kExpectedDetails));
  EXPECT_EQ(CreationDate(clip, 11).text, "2026-12-31");
}

TEST(ClipMetadataHandlers, NonAsciiTextReachesTheHostAsUtf8) {
  ScratchDir dir;
  Clip clip;
  clip.First().xmlPath =
      U16(dir.Write("C0002M01.XML",
                    std::string("<NonRealTimeMeta><Creator>Jos\xC3\xA9 \xE6\x9D\xB1</Creator>"
                                "<CreationDate value=\"2026-01-02T03:04:05+09:00\"/></NonRealTimeMeta>")));
  TextCall details = AnalysisDetails(clip);
  EXPECT_EQ(details.result, resultSuccess);
  EXPECT_EQ(details.text, "XDCAM EX non-temporal metadata:\n    Creator: Jos\xC3\xA9 \xE6\x9D\xB1\n");
  // Caption line 32 bytes, "    Creator: Jos" 16, the 2-byte character and
  // a blank 3, then two of the 3-byte character's bytes and the NUL.
  TextCall cut = AnalysisDetails(clip, 32 + 16 + 3 + 2 + 1);
  EXPECT_EQ(cut.result, resultTextTruncated);
  EXPECT_EQ(cut.text, "XDCAM EX non-temporal metadata:\n    Creator: Jos\xC3\xA9 ");
}

TEST(ClipMetadataHandlers, MissingXmlOrElementAnswersNoMetadata) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string xml;  // empty: no file at all
    bool detailsOk;
  } cases[] = {
      {"no XML file", "", false},
      {"not well-formed", "<NonRealTimeMeta><Creator>", false},
      {"other root element", "<Other><CreationDate value=\"2026-01-01\"/></Other>", false},
      {"no CreationDate", "<NonRealTimeMeta><Creator>A</Creator></NonRealTimeMeta>", true},
      {"CreationDate without value", "<NonRealTimeMeta><CreationDate/></NonRealTimeMeta>", true},
      {"empty value", "<NonRealTimeMeta><CreationDate value=\"\"/></NonRealTimeMeta>", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clip clip;
    fs::path p = dir.Path() / Numbered("X", n++, "M01.XML");
    if (!c.xml.empty()) dir.Write(p.filename().string(), c.xml);
    clip.First().xmlPath = U16(p);
    TextCall date = CreationDate(clip);
    EXPECT_EQ(date.result, resultNoMetadata);
    EXPECT_EQ(uint32_t{date.rec.textSize}, 0u);
    EXPECT_EQ(AnalysisDetails(clip).result, c.detailsOk ? resultSuccess : resultNoMetadata);
  }
  Clip none;
  EXPECT_EQ(CreationDate(none).result, resultNoMetadata);
  EXPECT_EQ(AnalysisDetails(none).result, resultNoMetadata);
  EXPECT_EQ(none.instance.GetCreationDate(0), resultBadRecord);
}

// Every element of interest, wherever it sits, in one pass over the
// document: a walk that asks a node list of the whole document for its
// length and then for each item starts the search again every step, and
// takes a quarter of an hour on this file, past the test's time limit.
TEST(ClipMetadataHandlers, ManyRepeatedElementsAreReadInOnePass) {
  constexpr int kPairs = 50000;
  std::string xml = "<NonRealTimeMeta>";
  for (int i = 0; i < kPairs; ++i) {
    xml += "<Creator>c" + std::to_string(i) + "</Creator><Title>t" + std::to_string(i) + "</Title>";
  }
  xml += "<Extra><Title>deep</Title><Inner><CreationDate value=\"late\"/></Inner></Extra>";
  xml += "<CreationDate value=\"later\"/></NonRealTimeMeta>";
  ScratchDir dir;
  Clip clip;
  clip.First().xmlPath = U16(dir.Write("C0003M01.XML", xml));

  // Caption, then the titles in document order, then the creators.
  std::string expected = "XDCAM EX non-temporal metadata:\n";
  for (int i = 0; i < kPairs; ++i) expected += "    Title: t" + std::to_string(i) + "\n";
  expected += "    Title: deep\n";
  for (int i = 0; i < kPairs; ++i) expected += "    Creator: c" + std::to_string(i) + "\n";
  std::vector<char> buffer(expected.size() + 1);
  ImportAnalysisDetailsRec rec{&clip.instance, {buffer.data(), uint32_t(buffer.size()), 0, 0}};
  ASSERT_EQ(clip.instance.GetAnalysisDetails(0, reinterpret_cast<ImportParam>(&rec)), resultSuccess);
  EXPECT_EQ(std::string(buffer.data(), rec.text.textSize), expected);
  // The first creation date in document order, however deep.
  EXPECT_EQ(CreationDate(clip).text, "late");
}

// The caption is a localised text: a translation the host loaded replaces it.
TEST(ClipMetadataHandlers, CaptionFollowsTheLoadedTranslation) {
  auto& localizer = tessel::config::Localizer::Get();
  localizer.SetTranslation("$$$/Vstl/Importers/XDCAMEX/kResAnalysisDetailscaption", u"M\u00e9tadonn\u00e9es :");
  const std::string translated = Qelvex::BuildAnalysisDetails(nullptr);
  localizer.ClearTranslations();
  EXPECT_EQ(translated,
            "M\xC3\xA9tadonn\xC3\xA9"
            "es :\n");
  EXPECT_EQ(Qelvex::BuildAnalysisDetails(nullptr), "XDCAM EX non-temporal metadata:\n");
}

}  // namespace
