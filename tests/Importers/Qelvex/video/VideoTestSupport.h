// Shared pieces of the video delivery tests: cards from the generator, the
// plug-in loaded through the reference host, frame requests by selector 47,
// and libavcodec's decode of the same MP4 as the reference picture.
#pragma once

#include <gtest/gtest.h>
#include <filesystem>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Host/PluginHost.h"
#include "ImporterSuites.h"
#include "cardgen/CardGenerator.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace videotest {

// A visible picture copied out of a host buffer or a reference decoder.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> plane[3];  // Y, Cb, Cr, tightly packed
  bool operator==(const Picture&) const = default;
};

// A folder of generated cards, removed with the object.
class CardFolder {
 public:
  explicit CardFolder(cardgen::CardOptions options);
  ~CardFolder();
  const cardgen::Manifest& Manifest() const { return mManifest; }
  std::u16string Path(const std::string& relative) const;
  std::string NativePath(const std::string& relative) const {
    return (std::filesystem::path(mDir) / relative).string();
  }

 private:
  std::string mDir;
  cardgen::Manifest mManifest;
};

// The plug-in, loaded and initialised once per test program.
Host::PluginHost& Plugin();

// An open clip with its properties read (selectors 39 and 37).
struct OpenClip {
  void* instance = nullptr;
  int32_t importerID = 0;
  int32_t streamIndex = 0;
  ImportFileInfoRec info{};
};
// Opens the MP4 under a fresh importer ID; fails the current test on error.
OpenClip Open(const std::u16string& path, int32_t streamIndex = 0);
void Dispose(OpenClip& clip);

// Selector 47 for a clip frame (the time of its start, plus an offset in
// ticks). *out is null unless the answer is 0.
int32_t RequestFrame(const OpenClip& clip, int64_t frame, const std::vector<FrameFormat>& formats, FpixHandle* out,
                     int64_t tickOffset = 0);
// Requests a frame at full size and copies it out; disposes the buffer.
Picture FetchPicture(const OpenClip& clip, int64_t frame);

// The visible planes of a host buffer (4:2:0).
Picture CopyPicture(FpixHandle buffer);
// Every picture of an MP4 in display order, decoded by libavcodec (threads=1).
std::vector<Picture> DecodeWithLibav(const std::string& mp4Path);
// Feeds an open libavcodec context the packets `next` fills in (true while
// it has one; each is unreferenced after sending), then flushes it; `take`
// sees every decoded frame. The context stays the caller's.
void DecodePackets(AVCodecContext* context, const std::function<bool(AVPacket*)>& next,
                   const std::function<void(const AVFrame&)>& take);
// The visible planes of a libavcodec frame (4:2:0).
Picture PictureOfFrame(const AVFrame& frame);
// PSNR over the three planes together; 99 for identical pictures.
double Psnr(const Picture& a, const Picture& b);
// Largest difference of one sample between two pictures of one size (256
// when their sizes differ).
int MaxDifference(const Picture& a, const Picture& b);

// A fixed number of ticks per frame is not assumed: this is the clip's.
inline int64_t FrameTime(const OpenClip& clip, int64_t frame) { return frame * clip.info.frameDuration; }

const FpixSuite1& Fpix();

// One clip of a format family: its format, GOP structure and length.
struct FormatCase {
  const char* format;
  cardgen::GopMode gop;
  int frames;
  cardgen::CardOptions Options() const;
};
void PrintTo(const FormatCase& c, std::ostream* os);

// Tests over format families; each case starts with an empty host frame
// cache and error log.
class FormatFamilyTest : public testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override;
};

}  // namespace videotest
