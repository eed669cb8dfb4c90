// The pieces the program writes files with, on small made-up inputs where a
// fault shows plainly: colour matrix and chroma placement, Y4M tags, sample
// scaling, JSON text and the progress line.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS  // property_tree still includes the old bind header
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ClipExport.h"
#include "CommandError.h"
#include "Json.h"
#include "PictureConvert.h"
#include "Progress.h"
#include "WavWriter.h"
#include "Y4mWriter.h"

namespace QelvexCli {
namespace {

Host::Clip::Picture Flat(int w, int h, uint8_t y, uint8_t cb, uint8_t cr) {
  Host::Clip::Picture p;
  p.width = w;
  p.height = h;
  p.plane[0].assign(size_t(w) * size_t(h), y);
  p.plane[1].assign(size_t(p.ChromaWidth()) * size_t(p.ChromaHeight()), cb);
  p.plane[2].assign(size_t(p.ChromaWidth()) * size_t(p.ChromaHeight()), cr);
  return p;
}

TEST(Rgb709, FullScaleColoursAndGreys) {
  // 100% bars in limited-range BT.709 Y'CbCr.
  struct Case {
    uint8_t y, cb, cr;
    int r, g, b;
  };
  for (const Case& c :
       {Case{16, 128, 128, 0, 0, 0}, Case{235, 128, 128, 255, 255, 255}, Case{126, 128, 128, 128, 128, 128},
        Case{63, 102, 240, 255, 0, 0}, Case{173, 42, 26, 0, 255, 0}, Case{32, 240, 118, 0, 0, 255},
        Case{219, 16, 138, 255, 255, 0}, Case{0, 128, 128, 0, 0, 0}, Case{255, 128, 128, 255, 255, 255}}) {
    SCOPED_TRACE(::testing::Message() << int(c.y) << "," << int(c.cb) << "," << int(c.cr));
    for (bool interlaced : {false, true}) {
      const std::vector<uint8_t> rgb = ToRgb709(Flat(4, 4, c.y, c.cb, c.cr), interlaced);
      for (size_t i = 0; i < rgb.size(); i += 3) {
        EXPECT_NEAR(rgb[i], c.r, 1);
        EXPECT_NEAR(rgb[i + 1], c.g, 1);
        EXPECT_NEAR(rgb[i + 2], c.b, 1);
      }
    }
  }
}

// R' of a pixel of luma 126 whose chroma is Cr: red depends on Cr alone.
int RedOf(double cr) {
  const double l = (126 - 16) * 255.0 / 219.0;
  return int(std::lround(std::clamp(l + 2 * (1 - 0.2126) * (cr - 128) * 255.0 / 224.0, 0.0, 255.0)));
}

TEST(Rgb709, InterlacedChromaStaysInItsField) {
  // Chroma rows alternate fields: 0 and 2 are the top field's, 1 and 3 the
  // bottom's. Each field's chroma is flat, so every luma row of a field
  // must show exactly its field's colour.
  Host::Clip::Picture p = Flat(4, 8, 126, 128, 128);
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 2; ++x) p.plane[2][size_t(row) * 2 + size_t(x)] = row % 2 ? 60 : 200;
  const std::vector<uint8_t> rgb = ToRgb709(p, true);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(rgb[size_t(y) * 12], RedOf(y % 2 ? 60 : 200)) << "row " << y;
  // Read as progressive, the same chroma blends the fields.
  const std::vector<uint8_t> blended = ToRgb709(p, false);
  EXPECT_NE(blended[2 * 12], RedOf(200));
}

TEST(Rgb709, ChromaSitedBetweenRowsAndOnEvenColumns) {
  // Progressive: chroma row m sits half a luma row below luma row 2m, so
  // luma row 2 takes 1/4 of chroma row 0 and 3/4 of row 1, row 3 takes 3/4
  // of row 1 and 1/4 of row 2.
  Host::Clip::Picture p = Flat(4, 8, 126, 128, 128);
  const uint8_t rows[4] = {40, 200, 120, 120};
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 2; ++x) p.plane[2][size_t(row) * 2 + size_t(x)] = rows[row];
  const std::vector<uint8_t> rgb = ToRgb709(p, false);
  EXPECT_EQ(rgb[2 * 12], RedOf(0.25 * 40 + 0.75 * 200));
  EXPECT_EQ(rgb[3 * 12], RedOf(0.75 * 200 + 0.25 * 120));
  EXPECT_EQ(rgb[0], RedOf(40));  // the top edge repeats row 0

  // Interlaced: the top field's chroma row k sits a quarter of a field row
  // below its luma row 2k, so frame row 4 (top field row 2) takes 7/8 of
  // the field's chroma row 1 and 1/8 of its row 0.
  Host::Clip::Picture q = Flat(4, 16, 126, 128, 128);
  const uint8_t fieldRows[8] = {40, 128, 200, 128, 120, 128, 120, 128};
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 2; ++x) q.plane[2][size_t(row) * 2 + size_t(x)] = fieldRows[row];
  const std::vector<uint8_t> field = ToRgb709(q, true);
  EXPECT_EQ(field[4 * 12], RedOf((1 * 40 + 7 * 200) / 8.0));
  EXPECT_EQ(field[6 * 12], RedOf((5 * 200 + 3 * 120) / 8.0));

  // Horizontally chroma sample n sits on luma column 2n: even columns take
  // it whole, odd ones halfway to the next.
  Host::Clip::Picture h = Flat(6, 2, 126, 128, 128);
  const uint8_t columns[3] = {40, 200, 120};
  for (int x = 0; x < 3; ++x) h.plane[2][size_t(x)] = columns[x];
  const std::vector<uint8_t> across = ToRgb709(h, false);
  EXPECT_EQ(across[0 * 3], RedOf(40));
  EXPECT_EQ(across[1 * 3], RedOf(120));
  EXPECT_EQ(across[2 * 3], RedOf(200));
  EXPECT_EQ(across[3 * 3], RedOf(160));
  EXPECT_EQ(across[5 * 3], RedOf(120));  // the right edge repeats the last sample
}

TEST(Y4m, HeaderTags) {
  struct Case {
    int32_t fieldOrder;
    uint32_t rateN, rateD, aspectN, aspectD;
    const char* header;
  };
  for (const Case& c :
       {Case{fieldOrderUpperFirst, 30000, 1001, 1, 1, "YUV4MPEG2 W8 H6 F30000:1001 It A1:1 C420mpeg2\n"},
        Case{fieldOrderLowerFirst, 25, 1, 4, 3, "YUV4MPEG2 W8 H6 F25:1 Ib A4:3 C420mpeg2\n"},
        Case{fieldOrderProgressive, 24000, 1001, 1, 1, "YUV4MPEG2 W8 H6 F24000:1001 Ip A1:1 C420mpeg2\n"}}) {
    Y4mFormat format;
    format.width = 8;
    format.height = 6;
    format.fieldOrder = c.fieldOrder;
    format.rateNumerator = c.rateN;
    format.rateDenominator = c.rateD;
    format.aspectNumerator = c.aspectN;
    format.aspectDenominator = c.aspectD;
    EXPECT_EQ(Y4mHeader(format), c.header);
  }
}

// A frame larger than the writer's staging piece, given once packed (its
// planes written straight) and once in place at a padded stride with odd
// sizes (staged), comes out as the packed planes byte for byte.
TEST(Y4m, FramesInPlaceAndPackedWriteTheSameBytes) {
  const int w = 1921, h = 1083;
  Host::Clip::Picture packed = Flat(w, h, 0, 0, 0);
  for (int p = 0; p < 3; ++p)
    for (size_t i = 0; i < packed.plane[p].size(); ++i) packed.plane[p][i] = uint8_t(i * 7 + size_t(p) * 3 + i / 251);
  std::vector<uint8_t> padded[3];
  Host::Clip::PictureView view;
  view.width = w;
  view.height = h;
  for (int p = 0; p < 3; ++p) {
    const size_t pw = size_t(p ? packed.ChromaWidth() : w), ph = size_t(p ? packed.ChromaHeight() : h);
    view.stride[p] = pw + 67;
    padded[p].assign(view.stride[p] * ph, 0xEE);
    for (size_t y = 0; y < ph; ++y)
      std::copy_n(packed.plane[p].data() + y * pw, pw, padded[p].data() + y * view.stride[p]);
    view.plane[p] = padded[p].data();
  }
  Y4mFormat format;
  format.width = w;
  format.height = h;
  format.rateNumerator = 25;
  const std::string dir = testing::TempDir();
  const std::string a = dir + "y4m-packed.y4m", b = dir + "y4m-in-place.y4m";
  {
    Y4mWriter writer(a, format);
    writer.Write(packed);
    writer.Write(packed);
    writer.Close();
  }
  {
    Y4mWriter writer(b, format);
    writer.Write(view);
    writer.Write(packed);
    writer.Close();
  }
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string expected = Y4mHeader(format);
  for (int frame = 0; frame < 2; ++frame) {
    expected += "FRAME\n";
    for (int p = 0; p < 3; ++p) expected.append(packed.plane[p].begin(), packed.plane[p].end());
  }
  EXPECT_TRUE(read(a) == expected);
  EXPECT_TRUE(read(b) == expected);
  std::remove(a.c_str());
  std::remove(b.c_str());
}

TEST(Wav, DeliveredSamplesScaleBackExactly) {
  // The importer delivers s / 2^(bits-1); every stored value comes back.
  for (int32_t s = -32768; s <= 32767; ++s) ASSERT_EQ(FloatToSample(float(s) / 32768.0f, 16), s);
  for (int32_t s = -8388608; s <= 8388607; s += 7) ASSERT_EQ(FloatToSample(float(s) / 8388608.0f, 24), s);
  ASSERT_EQ(FloatToSample(8388607.0f / 8388608.0f, 24), 8388607);
  // Out of range and not-a-number values are held to the range.
  EXPECT_EQ(FloatToSample(1.0f, 16), 32767);
  EXPECT_EQ(FloatToSample(-1.5f, 16), -32768);
  EXPECT_EQ(FloatToSample(1.0f, 24), 8388607);
  EXPECT_EQ(FloatToSample(std::nanf(""), 24), 0);
  EXPECT_EQ(FloatToSample(INFINITY, 16), 32767);
}

TEST(Json, TextsStayValidJson) {
  JsonWriter json;
  json.BeginObject();
  json.String("quote", "a \"b\" \\ c");
  json.String("control", std::string("line\nnext\ttab\x01\x7f", 16));
  json.String("utf8", "C\xc3\xa9line \xe2\x82\xac");
  json.String("bytes", "bad \xff\xc3 \xed\xa0\x80 end");
  json.EndObject();
  boost::property_tree::ptree tree;
  std::istringstream in(json.Text());
  ASSERT_NO_THROW(boost::property_tree::read_json(in, tree)) << json.Text();
  EXPECT_EQ(tree.get<std::string>("quote"), "a \"b\" \\ c");
  EXPECT_EQ(tree.get<std::string>("control"), std::string("line\nnext\ttab\x01\x7f", 16));
  EXPECT_NE(json.Text().find("\"C\xc3\xa9line \xe2\x82\xac\""), std::string::npos);
  // Bytes that are not UTF-8 become U+FFFD one by one.
  EXPECT_NE(json.Text().find("\"bad \\ufffd\\ufffd \\ufffd\\ufffd\\ufffd end\""), std::string::npos) << json.Text();
}

TEST(Progress, LineShowsCountRateAndTimeLeft) {
  EXPECT_EQ(Progress::Line("frames", 50, 200, 2.0, 10), "[##........] 50/200 frames  25.0/s  0:06 left");
  EXPECT_EQ(Progress::Line("frames", 0, 200, 0.0, 10), "[..........] 0/200 frames  0.0/s  --:-- left");
  EXPECT_EQ(Progress::Line("frames", 200, 200, 4.0, 10), "[##########] 200/200 frames  50.0/s  0:00 left");
}

TEST(Range, WrittenFormsAgainstTheClip) {
  struct Case {
    const char* text;
    int64_t first, end;
  };
  for (const Case& c : {Case{"3:7", 3, 7}, Case{"3:", 3, 10}, Case{":4", 0, 4}, Case{"9", 9, 10}, Case{":", 0, 10}}) {
    const FrameRange range = ResolveRange(ParseRange(c.text), 10);
    EXPECT_EQ(range.first, c.first) << c.text;
    EXPECT_EQ(range.end, c.end) << c.text;
  }
  EXPECT_THROW(ResolveRange(ParseRange("10"), 10), UsageError);
  EXPECT_THROW(ResolveRange(ParseRange("10:"), 10), UsageError);
  EXPECT_THROW(ParseRange("3:3"), UsageError);
  EXPECT_THROW(ParseRange("1:2:3"), UsageError);
  EXPECT_THROW(ParseRange("+1"), UsageError);
}

}  // namespace
}  // namespace QelvexCli
