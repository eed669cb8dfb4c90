// Start timecode, analysis details and creation date of generated cards,
// asked of the loaded plug-in through the reference host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../MetadataTestSupport.h"
#include "ImporterSDK.h"
#include "LoadedPlugin.h"
#include "cardgen/CardGenerator.h"
#include "tessel/String.h"

namespace {

namespace fs = std::filesystem;
using metadatatest::ScratchDir;
using qelvex_test::P;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// name="value" pairs as the plug-in lists them: in name order, one blank
// between them.
std::string SortedAttributes(const std::string& attrs) {
  std::vector<std::string> pairs;
  std::regex pair("[^ \t\n=]+=\"[^\"]*\"");
  for (auto it = std::sregex_iterator(attrs.begin(), attrs.end(), pair); it != std::sregex_iterator(); ++it)
    pairs.push_back(it->str());
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const std::string& p : pairs) out.append(out.empty() ? "" : " ").append(p);
  return out;
}

class CardMetadata : public qelvex_test::LoadedPlugin {
 protected:
  // Opens the clip with its properties read, as a host does before it asks
  // for metadata.
  void* OpenClip(const fs::path& outDir, const cardgen::ClipInfo& clip) {
    return qelvex_test::OpenWithProperties(*host, tessel::utility::UTF8to16((outDir / clip.mp4).string()));
  }
};

TEST_F(CardMetadata, StartTimecodeOfGeneratedCards) {
  struct Case {
    const char* format;
    const char* start;
    bool drop, halfStep;
    int frameOffset;
    const char* text;
    uint32_t scale, size;
  } cases[] = {
      {"1080i59.94", "10:00:00:00", false, false, 0, "10:00:00:00", 30000, 1001},
      {"720p50", "10:00:00:12", false, true, 0, "10:00:00:24", 50, 1},
      {"720p59.94", "23:59:30:15", false, true, 0, "23:59:30:30", 60000, 1001},
      // Frame tens of 3 in a full-rate count: still a timecode without dropping.
      {"720p50", "10:00:00:37", false, false, 0, "10:00:00:37", 50, 1},
      {"1080p29.97", "00:59:59:24", false, false, 3, "00:59:59:24", 30000, 1001},
      // Drop-frame counting shows in the separators, half steps or not.
      {"1080i59.94", "10:00:00:02", true, false, 0, "10;00;00;02", 30000, 1001},
      {"720p59.94", "01:00:00:14", true, true, 0, "01;00;00;28", 60000, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.start << (c.halfStep ? " half-step" : ""));
    ScratchDir dir;
    cardgen::CardOptions o;
    o.outDir = dir.Path().string();
    o.format = c.format;
    o.frames = 3;
    o.startTimecode = c.start;
    o.dropFrame = c.drop;
    o.halfStep = c.halfStep;
    o.frameOffset = c.frameOffset;
    cardgen::Manifest m = cardgen::MakeCards(o);
    ASSERT_FALSE(m.clips.empty());
    void* instance = OpenClip(dir.Path(), m.clips[0]);
    ASSERT_NE(instance, nullptr);

    ImportTimecodeRec rec;
    std::memset(&rec, 0x5A, sizeof rec);
    rec.instance = instance;
    ASSERT_EQ(host->Call(selGetTimecode, 0, P(&rec)), resultSuccess);
    EXPECT_STREQ(rec.timecode, c.text);
    EXPECT_EQ(std::string(rec.timecode), m.clips[0].startTimecode);
    EXPECT_STREQ(rec.altTimecode, c.text);
    EXPECT_EQ(uint32_t{rec.timeScale}, c.scale);
    EXPECT_EQ(uint32_t{rec.sampleSize}, c.size);
    EXPECT_EQ(uint32_t{rec.altTimeScale}, c.scale);
    EXPECT_EQ(uint32_t{rec.altSampleSize}, c.size);
    host->DisposeFile(instance);
  }
}

TEST_F(CardMetadata, CardWithoutBimAnswersNoTimecode) {
  ScratchDir dir;
  cardgen::CardOptions o;
  o.outDir = dir.Path().string();
  o.frames = 3;
  o.faults.push_back({"no-bim", -1, 1});
  cardgen::Manifest m = cardgen::MakeCards(o);
  void* instance = OpenClip(dir.Path(), m.clips[0]);
  ASSERT_NE(instance, nullptr);
  ImportTimecodeRec rec;
  std::memset(&rec, 0x5A, sizeof rec);
  rec.instance = instance;
  ImportTimecodeRec before = rec;
  EXPECT_EQ(host->Call(selGetTimecode, 0, P(&rec)), resultNoTimecode);
  EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
  host->DisposeFile(instance);
}

// The text is checked against the clip's XML file read here with plain text
// matching, independently of the plug-in's XML reading.
TEST_F(CardMetadata, AnalysisDetailsAndCreationDateMatchTheClipsXml) {
  ScratchDir dir;
  cardgen::CardOptions o;
  o.outDir = dir.Path().string();
  o.frames = 3;
  o.audio = "stereo16";
  cardgen::Manifest m = cardgen::MakeCards(o);
  const cardgen::ClipInfo& clip = m.clips[0];
  const std::string xml = ReadText(dir.Path() / clip.xml);
  void* instance = OpenClip(dir.Path(), clip);
  ASSERT_NE(instance, nullptr);

  std::vector<char> buffer(8192, '#');
  ImportAnalysisDetailsRec details{instance, {buffer.data(), uint32_t(buffer.size()), 0, 0}};
  ASSERT_EQ(host->Call(selGetAnalysisDetails, 0, P(&details)), resultSuccess);
  const std::string text(buffer.data(), details.text.textSize);
  EXPECT_EQ(uint32_t{details.text.fullSize}, details.text.textSize);

  const std::string caption = "XDCAM EX non-temporal metadata:\n";
  ASSERT_EQ(text.substr(0, caption.size()), caption);
  // Elements with text of their own show it after the name.
  size_t at = caption.size();
  for (const char* name : {"Creator", "Description", "lib:Alias", "usAscii"}) {
    SCOPED_TRACE(name);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(xml, match, std::regex(std::string("<") + name + ">([^<]*)</")));
    const std::string line = std::string("    ") + name + ": " + match[1].str() + "\n";
    size_t found = text.find(line);
    EXPECT_NE(found, std::string::npos) << text;
    EXPECT_GE(found, at) << "lines follow the element order";
    if (found != std::string::npos) at = found;
  }
  // Elements with attributes show them as written.
  std::smatch device;
  ASSERT_TRUE(std::regex_search(xml, device, std::regex("<Device ([^/]*)/>")));
  EXPECT_NE(text.find("    Device " + SortedAttributes(device[1].str()) + "\n"), std::string::npos) << text;
  std::smatch audio;
  ASSERT_TRUE(std::regex_search(xml, audio, std::regex("<AudioFormat (numOfChannel=\"[0-9]+\")")));
  EXPECT_NE(text.find("    AudioFormat " + audio[1].str() + ": AudioRecPort "), std::string::npos) << text;
  // Title's children have lines of their own; VideoFormat's are summed up.
  EXPECT_NE(text.find("    Title\n"), std::string::npos) << text;
  std::smatch frame;
  ASSERT_TRUE(std::regex_search(xml, frame, std::regex("<VideoFrame ([^/]*)/>")));
  EXPECT_NE(text.find("; VideoFrame " + SortedAttributes(frame[1].str()) + "; "), std::string::npos) << text;

  std::smatch date;
  ASSERT_TRUE(std::regex_search(xml, date, std::regex("<CreationDate value=\"([^\"]*)\"")));
  char dateBuffer[64];
  ImportTextRec dateRec{dateBuffer, sizeof dateBuffer, 0, 0};
  ASSERT_EQ(host->Call(selGetCreationDate, P(&dateRec), P(instance)), resultSuccess);
  EXPECT_EQ(std::string(dateBuffer), date[1].str());

  // A buffer too small for the whole text.
  ImportTextRec small{dateBuffer, 5, 0, 0};
  EXPECT_EQ(host->Call(selGetCreationDate, P(&small), P(instance)), resultTextTruncated);
  EXPECT_EQ(std::string(dateBuffer), date[1].str().substr(0, 4));
  EXPECT_EQ(uint32_t{small.fullSize}, date[1].str().size());
  host->DisposeFile(instance);
}

TEST_F(CardMetadata, CardWithoutXmlAnswersNoMetadata) {
  ScratchDir dir;
  cardgen::CardOptions o;
  o.outDir = dir.Path().string();
  o.frames = 3;
  cardgen::Manifest m = cardgen::MakeCards(o);
  void* instance = OpenClip(dir.Path(), m.clips[0]);
  ASSERT_NE(instance, nullptr);
  // The XML goes away after the clip was opened and read.
  fs::remove(dir.Path() / m.clips[0].xml);
  char buffer[64] = "untouched";
  ImportAnalysisDetailsRec details{instance, {buffer, sizeof buffer, 0, 0}};
  EXPECT_EQ(host->Call(selGetAnalysisDetails, 0, P(&details)), resultNoMetadata);
  ImportTextRec dateRec{buffer, sizeof buffer, 0, 0};
  EXPECT_EQ(host->Call(selGetCreationDate, P(&dateRec), P(instance)), resultNoMetadata);
  EXPECT_STREQ(buffer, "untouched");
  host->DisposeFile(instance);
}

}  // namespace
