// Start timecodes of 50p and 59.94p clips at the edge of what the timecode
// file's frames byte holds, asked of the loaded plug-in. The byte has two
// bits of frame tens (0-3) under the drop-frame bit: a full-rate count may
// start on frames 0-39 only, which the generator enforces, and half steps
// (frames 0-24 or 0-29, shown doubled) reach the rest.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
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

class FullRateTimecode : public qelvex_test::LoadedPlugin {
 protected:
  // Selector 52 on the clip's own file; empty when it fails.
  std::string StartTimecode(const fs::path& mp4) {
    void* instance = qelvex_test::OpenWithProperties(*host, tessel::utility::UTF8to16(mp4.string()));
    if (!instance) return {};
    ImportTimecodeRec rec;
    std::memset(&rec, 0x5A, sizeof rec);
    rec.instance = instance;
    const int32_t result = host->Call(selGetTimecode, 0, P(&rec));
    host->DisposeFile(instance);
    return result == resultSuccess ? std::string(rec.timecode) : std::string();
  }
};

// Separate clips (record run): every clip's own start, as the plug-in shows
// it and as the generator's manifest says.
TEST_F(FullRateTimecode, EveryClipStartsOnAFrameTheFileHolds) {
  struct Case {
    const char* format;
    const char* start;
    bool halfStep;
    int frames;
    std::vector<std::string> shown;  // one per clip
  } cases[] = {
      // 39, then 39 + 11 = 50: frame 0 of the next second, then 11.
      {"720p50", "10:00:00:39", false, 11, {"10:00:00:39", "10:00:01:00", "10:00:01:11"}},
      {"720p59.94", "10:00:00:19", false, 20, {"10:00:00:19", "10:00:00:39"}},
      // Half steps: timecode frames 24 and 28, 29 shown as 48 and 56, 58.
      {"720p50", "10:00:00:24", true, 2, {"10:00:00:48", "10:00:01:00", "10:00:01:02"}},
      {"720p59.94", "10:00:00:28", true, 2, {"10:00:00:56", "10:00:00:58", "10:00:01:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.start << (c.halfStep ? " half-step" : ""));
    ScratchDir dir;
    cardgen::CardOptions o;
    o.outDir = dir.Path().string();
    o.format = c.format;
    o.audio = "none";
    o.clips = int(c.shown.size());
    o.frames = c.frames;
    o.startTimecode = c.start;
    o.halfStep = c.halfStep;
    const cardgen::Manifest m = cardgen::MakeCards(o);
    ASSERT_EQ(m.clips.size(), c.shown.size());
    for (size_t k = 0; k < m.clips.size(); ++k) {
      EXPECT_EQ(StartTimecode(dir.Path() / m.clips[k].mp4), c.shown[k]) << m.clips[k].name;
      EXPECT_EQ(m.clips[k].startTimecode, c.shown[k]) << m.clips[k].name;
    }
  }
}

// What the plug-in makes of a full-rate frame number of 40 or more written
// as two BCD digits anyway: the tens' high bit is the drop-frame mark, so
// 45 reads as ;05 and 52 as ;12. This is why the generator refuses them.
TEST_F(FullRateTimecode, TensOfFourOrFiveReadAsDropFrame) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0x39, "10:00:00:39"}, {0x45, "10;00;00;05"}, {0x52, "10;00;00;12"}};
  for (const auto& [frames, text] : cases) {
    SCOPED_TRACE(text);
    ScratchDir dir;
    cardgen::CardOptions o;
    o.outDir = dir.Path().string();
    o.format = "720p50";
    o.audio = "none";
    o.frames = 3;
    const cardgen::Manifest m = cardgen::MakeCards(o);
    const fs::path bim = dir.Path() / m.clips[0].bim;
    {
      std::fstream f(bim, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(65548);
      f.put(char(frames));
    }
    EXPECT_EQ(StartTimecode(dir.Path() / m.clips[0].mp4), text);
  }
}

}  // namespace
