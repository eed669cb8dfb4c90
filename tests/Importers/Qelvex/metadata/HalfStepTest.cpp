#include <gtest/gtest.h>

#include "BoxBuilder.h"
#include "MetadataTestSupport.h"
#include "metadata/HalfStep.h"

namespace {

using namespace boxtest;
using namespace metadatatest;
using Qelvex::ChangeTableSaysHalfStep;
using Qelvex::ExtractEmbeddedMetadataXml;
using Qelvex::IsHalfStepClip;

const std::string kTable25 = "<LtcChangeTable tcFps=\"25\" halfStep=\"true\">";
const std::string kTable30 = "<LtcChangeTable tcFps=\"30\" halfStep=\"true\">";

std::string Doc(const std::string& tableLine) {
  return "<?xml version=\"1.0\"?>\n<NonRealTimeMeta>\n\n" + tableLine +
         "\n<LtcChange frameCount=\"0\" value=\"00000010\" status=\"increment\"/>\n</LtcChangeTable>\n"
         "</NonRealTimeMeta>\n";
}

TEST(HalfStep, ChangeTableLines) {
  struct Case {
    const char* name;
    std::string xml;
    uint32_t scale, size;
    bool half;
  } cases[] = {
      {"50p, tcFps 25", Doc(kTable25), 50, 1, true},
      {"59.94p, tcFps 30", Doc(kTable30), 60000, 1001, true},
      {"59.94p with a 25 table", Doc(kTable25), 60000, 1001, false},
      {"50p with a 30 table", Doc(kTable30), 50, 1, false},
      {"halfStep false", Doc("<LtcChangeTable tcFps=\"25\" halfStep=\"false\">"), 50, 1, false},
      {"attribute after halfStep", Doc("<LtcChangeTable halfStep=\"true\" tcFps=\"25\">"), 50, 1, false},
      {"another attribute before the closing one", Doc("<LtcChangeTable tcFps=\"25\" x=\"1\" halfStep=\"true\">"), 50,
       1, true},
      {"CR LF line ends", "<NonRealTimeMeta>\r\n" + kTable25 + "\r\n</NonRealTimeMeta>", 50, 1, true},
      {"one character before the line's end", "<LtcChangeTable halfStep=\"true\"> tcFps=\"2\n5\"", 50, 1, false},
      {"one character before the text's end", "<LtcChangeTable halfStep=\"true\"> tcFps=\"2", 50, 1, false},
      {"not a number", Doc("<LtcChangeTable tcFps=\"2x\" halfStep=\"true\">"), 50, 1, false},
      {"table and rate on different lines", "<LtcChangeTable\n tcFps=\"25\" halfStep=\"true\">", 50, 1, false},
      {"no sample size", Doc(kTable25), 50, 0, false},
      {"empty text", "", 50, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeTableSaysHalfStep(c.xml, c.scale, c.size), c.half);
  }
}

TEST(HalfStep, EmbeddedMetadataContents) {
  auto extract = [](const Bytes& contents, std::string& xml) {
    std::string_view v;
    bool ok = ExtractEmbeddedMetadataXml(contents.data(), contents.size(), v);
    xml = std::string(v);
    return ok;
  };
  std::string xml;
  Bytes good = NrtMetaPayload("<a/>");
  ASSERT_EQ(good.size(), 70u);
  EXPECT_TRUE(extract(good, xml));
  EXPECT_EQ(xml, "<a/>");

  // The text ends at the first zero byte, or at the end of the contents.
  Bytes twoTexts = NrtMetaPayload(std::string("<a/>\0<b/>", 9));
  EXPECT_TRUE(extract(twoTexts, xml));
  EXPECT_EQ(xml, "<a/>");
  Bytes unterminated(good.begin(), good.end() - 1);
  EXPECT_TRUE(extract(unterminated, xml));
  EXPECT_EQ(xml, "<a/>");

  Bytes exactly66(good.begin(), good.begin() + 66);
  EXPECT_TRUE(extract(exactly66, xml));
  EXPECT_EQ(xml, "<");
  Bytes short65(good.begin(), good.begin() + 65);
  EXPECT_FALSE(extract(short65, xml));
  EXPECT_FALSE(extract(Bytes{}, xml));

  for (const char* name : {"NRT Metadata Handlex", "NRT Metadata Handlers", "nrt metadata handler", "NRT"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(extract(NrtMetaPayload("<a>padding padding</a>", name), xml));
  }
}

Bytes Mp4(const Bytes& moovChildren) {
  return Cat({Box("ftyp", Text("mp42\0\0\0\0mp42")), Box("mdat", Bytes(32, 0)), Box("moov", moovChildren)});
}

TEST(HalfStep, WholeTestOnMp4Files) {
  ScratchDir dir;
  const Bytes meta25 = FullBox("meta", 0, NrtMetaPayload(Doc(kTable25)));
  const Bytes meta30 = FullBox("meta", 0, NrtMetaPayload(Doc(kTable30)));
  const Bytes meta15 = FullBox("meta", 0, NrtMetaPayload(Doc("<LtcChangeTable tcFps=\"15\" halfStep=\"true\">")));
  const Bytes truncatedFile = [&] {
    Bytes f = Mp4(meta25);
    f.resize(f.size() - 20);
    return f;
  }();
  struct Case {
    const char* name;
    Bytes file;
    uint32_t scale, size;
    bool half;
  } cases[] = {
      {"50p", Mp4(meta25), 50, 1, true},
      {"59.94p", Mp4(meta30), 60000, 1001, true},
      {"meta in udta", Mp4(Box("udta", meta30)), 60000, 1001, true},
      // The table would match 29.97 (2 x 15 = 30), but slower clips are
      // never looked at.
      {"29.97 never tested", Mp4(meta15), 30000, 1001, false},
      {"25p never tested",
       Mp4(FullBox("meta", 0, NrtMetaPayload(Doc("<LtcChangeTable tcFps=\"12\" halfStep=\"true\">")))), 25, 1, false},
      {"no meta", Mp4(FullBox("mvhd", 0, Bytes(96, 0))), 50, 1, false},
      {"meta too short", Mp4(FullBox("meta", 0, Bytes(40, 1))), 50, 1, false},
      {"other handler", Mp4(FullBox("meta", 0, NrtMetaPayload(Doc(kTable25), "Other Metadata Handler"))), 50, 1,
       false},
      {"file cut inside the meta box", truncatedFile, 50, 1, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = dir.Write(Numbered("C", n++, ".MP4"), c.file);
    EXPECT_EQ(IsHalfStepClip(U16(p), c.scale, c.size), c.half);
  }
  EXPECT_FALSE(IsHalfStepClip(U16(dir.Path() / "missing.MP4"), 50, 1));
  EXPECT_FALSE(IsHalfStepClip(u"", 50, 1));
}

}  // namespace
