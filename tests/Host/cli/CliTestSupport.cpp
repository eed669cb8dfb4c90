#include "CliTestSupport.h"

#include <fcntl.h>
#include <png.h>
#include <pty.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace clitest {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device random;
  mPath = fs::temp_directory_path() / ("qelvex-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                                       "-" + std::to_string(random()));
  fs::create_directories(mPath);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(mPath, ignored);
}

Cards MakeCards(const fs::path& folder, cardgen::CardOptions options) {
  Cards cards;
  cards.root = folder / "cards";
  options.outDir = cards.root.string();
  cards.manifest = cardgen::MakeCards(options);
  return cards;
}

Cards MakeTakeMissingItsSecondCard(const fs::path& folder) {
  cardgen::CardOptions options;
  options.format = "720p25";
  options.audio = "stereo16";
  options.clips = 3;
  options.frames = 3;
  options.take = true;
  options.spanCards = 2;
  Cards cards = MakeCards(folder, options);
  fs::remove_all(cards.root / cards.manifest.cards.at(1).name);
  return cards;
}

std::string QelvexPath() { return std::string(QELVEX_BUILD_DIR) + "/bin/qelvex"; }

namespace {

std::vector<char*> Argv(const std::vector<std::string>& args, std::string& program) {
  if (program.empty()) program = QelvexPath();
  std::vector<char*> argv{program.data()};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string ReadFd(int fd) {
  std::string text;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  return text;
}

}  // namespace

namespace {

RunResult RunWatched(std::string program, const std::vector<std::string>& args, const std::string* watch,
                     int signal) {
  std::vector<char*> argv = Argv(args, program);
  // Plain files rather than pipes: nothing to drain while the child runs.
  char outName[] = "/tmp/qelvex-cli-out-XXXXXX";
  char errName[] = "/tmp/qelvex-cli-err-XXXXXX";
  const int out = ::mkstemp(outName), err = ::mkstemp(errName);
  RunResult result;
  if (out < 0 || err < 0) {
    ADD_FAILURE() << "no temporary files";
    return result;
  }
  ::unlink(outName);
  ::unlink(errName);
  pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (child > 0 && watch) {
    std::error_code error;
    bool sent = false;
    while (!sent && ::waitpid(child, &status, WNOHANG) == 0) {
      if (fs::exists(*watch, error)) {
        ::kill(child, signal);
        sent = true;
      } else {
        ::usleep(200);
      }
    }
    if (!sent) {
      result.status = ExitStatus(status);
      child = 0;  // already reaped
      ADD_FAILURE() << *watch << " never appeared";
    }
  }
  if (child > 0) {
    ::waitpid(child, &status, 0);
    result.status = ExitStatus(status);
  }
  result.out = ReadFd(out);
  result.err = ReadFd(err);
  ::close(out);
  ::close(err);
  return result;
}

}  // namespace

RunResult RunQelvex(const std::vector<std::string>& args) { return RunWatched("", args, nullptr, 0); }

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  return RunWatched(program, args, nullptr, 0);
}

RunResult RunQelvexAndSignal(const std::vector<std::string>& args, const std::string& watch, int signal) {
  return RunWatched("", args, &watch, signal);
}

RunResult RunQelvexOnTerminal(const std::vector<std::string>& args) {
  std::string program;
  std::vector<char*> argv = Argv(args, program);
  int master = -1;
  RunResult result;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (child < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return result;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the child has closed its side
    result.out.append(buffer, size_t(n));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(master);
  result.status = ExitStatus(status);
  return result;
}

double Psnr(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return 0.0;
  double sum = 0.0;
  size_t count = 0;
  for (int p = 0; p < 3; ++p) {
    if (a.plane[p].size() != b.plane[p].size()) return 0.0;
    for (size_t i = 0; i < a.plane[p].size(); ++i) {
      const double d = double(a.plane[p][i]) - double(b.plane[p][i]);
      sum += d * d;
    }
    count += a.plane[p].size();
  }
  if (count == 0) return 0.0;
  if (sum == 0.0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

Y4m ReadY4m(const std::string& path) {
  Y4m y4m;
  std::ifstream in(path, std::ios::binary);
  std::string header;
  if (!std::getline(in, header) || header.compare(0, 10, "YUV4MPEG2 ") != 0) {
    ADD_FAILURE() << path << ": not a YUV4MPEG2 file";
    return y4m;
  }
  size_t at = 10;
  while (at < header.size()) {
    size_t end = header.find(' ', at);
    if (end == std::string::npos) end = header.size();
    if (end > at) y4m.tags[header[at]] = header.substr(at + 1, end - at - 1);
    at = end + 1;
  }
  const int w = std::stoi(y4m.tags['W']), h = std::stoi(y4m.tags['H']);
  const size_t sizes[3] = {size_t(w) * size_t(h), size_t((w + 1) / 2) * size_t((h + 1) / 2),
                           size_t((w + 1) / 2) * size_t((h + 1) / 2)};
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 5, "FRAME") != 0) {
      ADD_FAILURE() << path << ": frame " << y4m.frames.size() << " has no FRAME line";
      break;
    }
    Picture picture;
    picture.width = w;
    picture.height = h;
    for (int p = 0; p < 3; ++p) {
      picture.plane[p].resize(sizes[p]);
      in.read(reinterpret_cast<char*>(picture.plane[p].data()), std::streamsize(sizes[p]));
    }
    if (!in) {
      ADD_FAILURE() << path << ": frame " << y4m.frames.size() << " is cut short";
      break;
    }
    y4m.frames.push_back(std::move(picture));
  }
  return y4m;
}

namespace {

struct Demuxer {
  AVFormatContext* format = nullptr;
  explicit Demuxer(const std::string& path) {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) format = nullptr;
    if (format) avformat_find_stream_info(format, nullptr);
  }
  ~Demuxer() {
    if (format) avformat_close_input(&format);
  }
};

struct Decoder {
  AVCodecContext* context = nullptr;
  Decoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return;
    context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0) avcodec_free_context(&context);
  }
  ~Decoder() {
    if (context) avcodec_free_context(&context);
  }
};

// Sends every packet of the streams to their decoders, then flushes them;
// each decoded frame goes to take(stream index, frame).
template <typename Take>
void DecodeStreams(AVFormatContext* format, std::map<int, Decoder*>& decoders, Take take) {
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&](int index) {
    while (avcodec_receive_frame(decoders[index]->context, frame) == 0) {
      take(index, frame);
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    auto it = decoders.find(packet->stream_index);
    if (it != decoders.end() && it->second->context && avcodec_send_packet(it->second->context, packet) == 0)
      drain(packet->stream_index);
    av_packet_unref(packet);
  }
  for (auto& [index, decoder] : decoders) {
    if (!decoder->context) continue;
    avcodec_send_packet(decoder->context, nullptr);
    drain(index);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
}

}  // namespace

std::vector<Picture> DecodeVideo(const std::string& mp4) {
  std::vector<Picture> pictures;
  Demuxer demuxer(mp4);
  if (!demuxer.format) {
    ADD_FAILURE() << mp4 << ": libavformat cannot open it";
    return pictures;
  }
  const int stream = av_find_best_stream(demuxer.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) {
    ADD_FAILURE() << mp4 << ": no video stream";
    return pictures;
  }
  Decoder decoder(demuxer.format->streams[stream]);
  std::map<int, Decoder*> decoders{{stream, &decoder}};
  DecodeStreams(demuxer.format, decoders, [&](int, const AVFrame* frame) {
    Picture picture;
    picture.width = frame->width;
    picture.height = frame->height;
    for (int p = 0; p < 3; ++p) {
      const int w = p ? (frame->width + 1) / 2 : frame->width;
      const int h = p ? (frame->height + 1) / 2 : frame->height;
      picture.plane[p].resize(size_t(w) * size_t(h));
      for (int y = 0; y < h; ++y)
        std::memcpy(picture.plane[p].data() + size_t(y) * size_t(w),
                    frame->data[p] + ptrdiff_t(y) * frame->linesize[p], size_t(w));
    }
    pictures.push_back(std::move(picture));
  });
  return pictures;
}

std::vector<std::vector<int32_t>> DecodeAudio(const std::string& mp4) {
  std::vector<std::vector<int32_t>> channels;
  Demuxer demuxer(mp4);
  if (!demuxer.format) {
    ADD_FAILURE() << mp4 << ": libavformat cannot open it";
    return channels;
  }
  std::vector<std::unique_ptr<Decoder>> owned;
  std::map<int, Decoder*> decoders;
  std::map<int, size_t> firstChannel;  // stream -> its first channel in the result
  for (unsigned i = 0; i < demuxer.format->nb_streams; ++i) {
    const AVStream* stream = demuxer.format->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    owned.push_back(std::make_unique<Decoder>(stream));
    decoders[int(i)] = owned.back().get();
    firstChannel[int(i)] = channels.size();
    channels.resize(channels.size() + size_t(stream->codecpar->ch_layout.nb_channels));
  }
  DecodeStreams(demuxer.format, decoders, [&](int index, const AVFrame* frame) {
    const AVCodecContext* context = decoders[index]->context;
    const int count = frame->ch_layout.nb_channels;
    const auto format = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    // 24-bit samples come in the top bits of 32-bit words.
    const int shift =
        packed == AV_SAMPLE_FMT_S32 && context->bits_per_raw_sample > 0 ? 32 - context->bits_per_raw_sample : 0;
    for (int c = 0; c < count; ++c) {
      auto& out = channels[firstChannel[index] + size_t(c)];
      for (int i = 0; i < frame->nb_samples; ++i) {
        const size_t at = planar ? size_t(i) : size_t(i) * size_t(count) + size_t(c);
        const uint8_t* data = frame->extended_data[planar ? c : 0];
        if (packed == AV_SAMPLE_FMT_S16)
          out.push_back(reinterpret_cast<const int16_t*>(data)[at]);
        else if (packed == AV_SAMPLE_FMT_S32)
          out.push_back(reinterpret_cast<const int32_t*>(data)[at] >> shift);
        else
          ADD_FAILURE() << mp4 << ": unexpected sample format " << av_get_sample_fmt_name(format);
      }
    }
  });
  return channels;
}

Wav ReadWav(const std::string& path) {
  Wav wav;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return wav;
  }
  wav.channels = info.channels;
  wav.sampleRate = info.samplerate;
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  wav.bits = subtype == SF_FORMAT_PCM_16   ? 16
             : subtype == SF_FORMAT_PCM_24 ? 24
             : subtype == SF_FORMAT_PCM_32 ? 32
                                           : 0;
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV) << path;
  std::vector<int32_t> interleaved(size_t(info.frames) * size_t(info.channels));
  const sf_count_t read = sf_readf_int(file, interleaved.data(), info.frames);
  EXPECT_EQ(read, info.frames) << path;
  sf_close(file);
  wav.samples.resize(size_t(info.channels));
  const int shift = wav.bits ? 32 - wav.bits : 0;
  for (size_t c = 0; c < size_t(info.channels); ++c) {
    wav.samples[c].resize(size_t(info.frames));
    for (size_t i = 0; i < size_t(info.frames); ++i)
      wav.samples[c][i] = interleaved[i * size_t(info.channels) + c] >> shift;
  }
  return wav;
}

namespace {

// False when libpng gives up on the file; the stream stays the caller's.
bool ReadPngStream(FILE* file, Png& result) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  result.width = int(png_get_image_width(png, info));
  result.height = int(png_get_image_height(png, info));
  const bool rgb8 = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &x, &y, &unit)) {
    result.hasPhys = true;
    result.physX = x;
    result.physY = y;
  }
  if (rgb8) {
    result.rgb.resize(size_t(result.width) * size_t(result.height) * 3);
    std::vector<png_bytep> rows(size_t(result.height));
    for (int r = 0; r < result.height; ++r)
      rows[size_t(r)] = result.rgb.data() + size_t(r) * size_t(result.width) * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return rgb8;
}

}  // namespace

Png ReadPng(const std::string& path) {
  Png result;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    ADD_FAILURE() << path << ": cannot open";
    return result;
  }
  if (!ReadPngStream(file, result)) {
    ADD_FAILURE() << path << ": not a readable 8-bit RGB PNG";
    result = Png{};
  }
  std::fclose(file);
  return result;
}

std::optional<uint64_t> WavTimeReference(const std::string& path) {
  const std::string data = ReadText(path);
  auto le32 = [&](size_t at) {
    return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8 |
           uint32_t(uint8_t(data[at + 2])) << 16 | uint32_t(uint8_t(data[at + 3])) << 24;
  };
  // The chunks after "RIFF" size "WAVE"; TimeReference follows the
  // description (256), originator (32), its reference (32), date (10) and time (8).
  for (size_t at = 12; at + 8 <= data.size();) {
    const uint32_t size = le32(at + 4);
    if (data.compare(at, 4, "bext") == 0 && size >= 346 && at + 8 + 346 <= data.size())
      return uint64_t(le32(at + 8 + 338)) | uint64_t(le32(at + 8 + 342)) << 32;
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace clitest
