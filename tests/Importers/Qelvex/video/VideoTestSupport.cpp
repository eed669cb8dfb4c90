#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "Host/PixelBuffer.h"
#include "Host/VideoSuites.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace videotest {

CardFolder::CardFolder(cardgen::CardOptions options) {
  char pattern[] = "/tmp/qelvex-video-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (!dir) throw std::runtime_error("no temporary folder");
  mDir = dir;
  options.outDir = mDir;
  mManifest = cardgen::MakeCards(options);
}

CardFolder::~CardFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(mDir, ignored);
}

std::u16string CardFolder::Path(const std::string& relative) const {
  const std::string full = NativePath(relative);
  return std::u16string(full.begin(), full.end());
}

Host::PluginHost& Plugin() {
  static Host::PluginHost* host = [] {
    auto* h = new Host::PluginHost;
    if (!h->Load(QELVEX_BUILD_DIR "/plugins/Qelvex.so"))
      ADD_FAILURE() << "plug-in did not load: " << h->LastError();
    else if (h->Initialize() != resultInitDone)
      ADD_FAILURE() << "plug-in did not initialise";
    return h;
  }();
  return *host;
}

OpenClip Open(const std::u16string& path, int32_t streamIndex) {
  static std::atomic<int32_t> nextID{1000};
  OpenClip clip;
  clip.importerID = nextID++;
  clip.streamIndex = streamIndex;
  auto open = Plugin().OpenFile(path, clip.importerID);
  EXPECT_EQ(open.result, resultSuccess);
  clip.instance = open.instance;
  if (!clip.instance) return clip;
  ImportClipInfoRec clipInfo{};
  clipInfo.streamIndex = streamIndex;
  clipInfo.instance = clip.instance;
  EXPECT_EQ(Plugin().Call(selGetClipInfo, reinterpret_cast<ImportParam>(&clip.info),
                          reinterpret_cast<ImportParam>(&clipInfo)),
            resultSuccess);
  EXPECT_GT(int64_t(clip.info.frameDuration), 0);
  return clip;
}

void Dispose(OpenClip& clip) {
  if (clip.instance) {
    EXPECT_EQ(Plugin().DisposeFile(clip.instance), resultSuccess);
  }
  clip.instance = nullptr;
}

int32_t RequestFrame(const OpenClip& clip, int64_t frame, const std::vector<FrameFormat>& formats, FpixHandle* out,
                     int64_t tickOffset) {
  *out = nullptr;
  SourceFrameRecord request{};
  request.privateData = clip.instance;
  request.frameTime = FrameTime(clip, frame) + tickOffset;
  request.formats = formats.empty() ? nullptr : formats.data();
  request.formatCount = int32_t(formats.size());
  request.outFrame = out;
  const int32_t result = Plugin().Call(selGetSourceVideo, 0, reinterpret_cast<ImportParam>(&request));
  EXPECT_EQ(result == resultSuccess, *out != nullptr);
  return result;
}

Picture FetchPicture(const OpenClip& clip, int64_t frame) {
  FpixHandle buffer = nullptr;
  const std::vector<FrameFormat> full{{uint32_t(clip.info.width), uint32_t(clip.info.height), clip.info.pixelFormat}};
  EXPECT_EQ(RequestFrame(clip, frame, full, &buffer), resultSuccess) << "frame " << frame;
  if (!buffer) return {};
  uint32_t pixelFormat = 0;
  EXPECT_EQ(Fpix().GetPixelFormat(buffer, &pixelFormat), 0);
  EXPECT_EQ(pixelFormat, uint32_t(clip.info.pixelFormat));
  Picture picture = CopyPicture(buffer);
  Fpix().Dispose(buffer);
  return picture;
}

Picture CopyPicture(FpixHandle handle) {
  Picture picture;
  Host::PixelBuffer* buffer = Host::PixelBuffer::FromHandle(handle);
  if (!buffer) return picture;
  picture.width = int(buffer->Width());
  picture.height = int(buffer->Height());
  const RK_PlanarBuffers planes = buffer->Planes();
  for (int p = 0; p < 3; ++p) {
    const int w = p ? picture.width / 2 : picture.width;
    const int h = p ? picture.height / 2 : picture.height;
    picture.plane[p].resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      std::copy_n(planes.plane[p] + size_t(y) * size_t(planes.stride[p]), w, picture.plane[p].begin() + y * w);
  }
  return picture;
}

std::vector<Picture> DecodeWithLibav(const std::string& mp4Path) {
  std::vector<Picture> pictures;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, mp4Path.c_str(), nullptr, nullptr) < 0) return pictures;
  avformat_find_stream_info(format, nullptr);
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!context) {
    avformat_close_input(&format);
    return pictures;
  }
  avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
  context->thread_count = 1;
  avcodec_open2(context, codec, nullptr);
  DecodePackets(
      context,
      [&](AVPacket* packet) {
        while (av_read_frame(format, packet) >= 0) {
          if (packet->stream_index == stream) return true;
          av_packet_unref(packet);
        }
        return false;
      },
      [&](const AVFrame& frame) { pictures.push_back(PictureOfFrame(frame)); });
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return pictures;
}

void DecodePackets(AVCodecContext* context, const std::function<bool(AVPacket*)>& next,
                   const std::function<void(const AVFrame&)>& take) {
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(context, frame) == 0) take(*frame);
  };
  while (next(packet)) {
    if (avcodec_send_packet(context, packet) == 0) drain();
    av_packet_unref(packet);
  }
  avcodec_send_packet(context, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
}

Picture PictureOfFrame(const AVFrame& frame) {
  Picture picture;
  picture.width = frame.width;
  picture.height = frame.height;
  for (int p = 0; p < 3; ++p) {
    const int w = p ? frame.width / 2 : frame.width;
    const int h = p ? frame.height / 2 : frame.height;
    picture.plane[p].resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      std::copy_n(frame.data[p] + size_t(y) * size_t(frame.linesize[p]), w, picture.plane[p].begin() + y * w);
  }
  return picture;
}

double Psnr(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  double squared = 0;
  size_t count = 0;
  for (int p = 0; p < 3; ++p) {
    if (a.plane[p].size() != b.plane[p].size()) return 0;
    for (size_t i = 0; i < a.plane[p].size(); ++i) {
      const double d = double(a.plane[p][i]) - double(b.plane[p][i]);
      squared += d * d;
    }
    count += a.plane[p].size();
  }
  if (squared == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * double(count) / squared);
}

int MaxDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return 256;
  int largest = 0;
  for (int p = 0; p < 3; ++p) {
    if (a.plane[p].size() != b.plane[p].size()) return 256;
    for (size_t i = 0; i < a.plane[p].size(); ++i)
      largest = std::max(largest, std::abs(int(a.plane[p][i]) - int(b.plane[p][i])));
  }
  return largest;
}

const FpixSuite1& Fpix() { return *Host::GetFpixSuite(); }

cardgen::CardOptions FormatCase::Options() const {
  cardgen::CardOptions options;
  options.format = format;
  options.gop = gop;
  options.frames = frames;
  return options;
}

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.format; }

void FormatFamilyTest::SetUp() {
  Host::FrameCache::Instance().Clear();
  Host::ErrorLog::Instance().Clear();
}

}  // namespace videotest
