// Clips whose video stream is not the size their metadata declares. The host
// sizes its frame buffers by the metadata, so such a clip is refused at open,
// and a picture of another size met later is a stream error delivered in the
// failure colour: never a write past the host's buffer (run under
// AddressSanitizer) nor a frame with borders the decoder left unwritten.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "VideoTestSupport.h"
#include "tessel/Trace.h"

namespace {

using namespace videotest;

cardgen::CardOptions Options(const char* format) {
  cardgen::CardOptions options;
  options.format = format;
  options.frames = 8;
  return options;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rewrites the VideoLayout size of a clip's metadata file.
void Declare(const CardFolder& cards, const cardgen::ClipInfo& clip, int width, int height) {
  const std::string path = cards.NativePath(clip.xml);
  std::string text = ReadText(path);
  const std::string from = "<VideoLayout pixel=\"" + std::to_string(cards.Manifest().width) +
                           "\" numOfVerticalLine=\"" + std::to_string(cards.Manifest().height) + "\"";
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(),
               "<VideoLayout pixel=\"" + std::to_string(width) + "\" numOfVerticalLine=\"" + std::to_string(height) +
                   "\"");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Where the picture index puts a file frame's picture.
struct StoredPicture {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

StoredPicture PictureOf(const CardFolder& cards, const cardgen::ClipInfo& clip, int fileFrame) {
  const std::string index = ReadText(cards.NativePath(clip.ppn));
  std::uint64_t word = 0;
  for (int b = 0; b < 8; ++b) word = word << 8 | std::uint8_t(index.at(32 + 16 * std::size_t(fileFrame) + b));
  return {word & 0x7FFFFFFFFFull, std::uint32_t(word >> 40 & 0x1FFFFF)};
}

int FirstOfType(const cardgen::ClipInfo& clip, char type) {
  for (std::size_t f = 0; f < clip.pictureTypes.size(); ++f)
    if (clip.pictureTypes[f] == type) return int(f);
  return -1;
}

// Writes the other card's first I picture over the clip's first I picture in
// place (the open file sees it), cut to the room there and padded with zeros.
void ReplaceFirstIPicture(const CardFolder& cards, const CardFolder& other) {
  const auto& clip = cards.Manifest().clips.at(0);
  const auto& from = other.Manifest().clips.at(0);
  const StoredPicture target = PictureOf(cards, clip, FirstOfType(clip, 'I'));
  const StoredPicture source = PictureOf(other, from, FirstOfType(from, 'I'));
  std::string bytes = ReadText(other.NativePath(from.mp4)).substr(source.offset, source.size);
  bytes.resize(target.size, '\0');
  std::fstream out(cards.NativePath(clip.mp4), std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(std::streamoff(target.offset));
  out.write(bytes.data(), std::streamsize(bytes.size()));
  ASSERT_TRUE(out.good());
}

bool InFailureColour(const Picture& picture) {
  const std::uint8_t colour[3] = {0x51, 0x5A, 0xEF};
  for (int p = 0; p < 3; ++p)
    for (std::uint8_t sample : picture.plane[p])
      if (sample != colour[p]) return false;
  return picture.width > 0;
}

class FrameSize : public testing::Test {
 protected:
  void SetUp() override {
    Host::FrameCache::Instance().Clear();
    Host::ErrorLog::Instance().Clear();
  }
};

TEST_F(FrameSize, AStreamOfAnotherSizeThanDeclaredIsRefusedAtOpenNamingBoth) {
  struct Case {
    const char* format;
    int declaredWidth, declaredHeight;
    const char* stream;
  } cases[] = {
      {"1080i59.94", 1280, 540, "1920x1080"},  // the stream is larger than the host's buffers
      {"720p59.94", 1920, 1080, "1280x720"},   // smaller
      {"1440i50", 1920, 1080, "1440x1080"},    // as tall, narrower
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    CardFolder cards(Options(c.format));
    const auto& clip = cards.Manifest().clips.at(0);
    Declare(cards, clip, c.declaredWidth, c.declaredHeight);
    std::vector<std::string> lines;
    tessel::debug::SetTraceSink([&](std::string_view, int, std::string_view line) { lines.emplace_back(line); });
    tessel::debug::SetTraceLevel("Qelvex", 6);
    const auto open = Plugin().OpenFile(cards.Path(clip.mp4));
    tessel::debug::SetTraceLevel("Qelvex", -1);
    tessel::debug::SetTraceSink({});
    EXPECT_EQ(open.result, resultFileRejected);
    EXPECT_EQ(open.instance, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("<Qelvex> <0> Qelvex frame size " + std::to_string(c.declaredWidth) + "x" +
                            std::to_string(c.declaredHeight) + " of the clip's metadata disagrees with " + c.stream +
                            " of the video stream in " + cards.NativePath(clip.mp4) + ", rejecting this file.\r\n"),
              std::string::npos)
        << lines[0];
    if (open.instance) Plugin().DisposeFile(open.instance);
  }
}

TEST_F(FrameSize, APictureOfAnotherSizeMetAfterOpenIsAStreamErrorInTheFailureColour) {
  struct Case {
    const char* what;
    const char* format;
    // Changes the card or the instance after open and properties; answers
    // the clip frame to ask for.
    std::function<int(const CardFolder& cards, OpenClip& clip)> change;
  } cases[] = {
      {"the first I picture replaced by a larger one", "720p59.94",
       [](const CardFolder& cards, OpenClip&) {
         ReplaceFirstIPicture(cards, CardFolder(Options("1080i59.94")));
         return 0;
       }},
      {"the first I picture replaced by a smaller one", "1080i59.94",
       [](const CardFolder& cards, OpenClip&) {
         ReplaceFirstIPicture(cards, CardFolder(Options("720p59.94")));
         return 0;
       }},
      // The decoder already holds the stream's sequence when the host's
      // buffers shrink; a P picture brings no sequence header of its own.
      {"the metadata read again with a smaller size", "1080i59.94",
       [](const CardFolder& cards, OpenClip& clip) {
         EXPECT_EQ(FetchPicture(clip, 0).width, 1920);
         const auto& info = cards.Manifest().clips.at(0);
         Declare(cards, info, 1280, 720);
         ImportClipInfoRec record{};
         record.instance = clip.instance;
         EXPECT_EQ(Plugin().Call(selGetClipInfo, reinterpret_cast<ImportParam>(&clip.info),
                                 reinterpret_cast<ImportParam>(&record)),
                   resultSuccess);
         EXPECT_EQ(clip.info.width, 1280);
         return FirstOfType(info, 'P');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host::ErrorLog::Instance().Clear();
    CardFolder cards(Options(c.format));
    OpenClip clip = Open(cards.Path(cards.Manifest().clips.at(0).mp4));
    ASSERT_NE(clip.instance, nullptr);
    const int frame = c.change(cards, clip);
    ASSERT_GE(frame, 0);
    const Picture picture = FetchPicture(clip, frame);
    EXPECT_EQ(picture.width, int(clip.info.width));
    EXPECT_TRUE(InFailureColour(picture));
    EXPECT_GE(Host::ErrorLog::Instance().Count(), 1u);
    Dispose(clip);
  }
}

}  // namespace
