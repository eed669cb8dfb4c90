#include "Y4mWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CommandError.h"
#include "FileProblem.h"

namespace QelvexCli {
namespace {

// Small enough to stay in the core's own cache between the copy and the write.
constexpr size_t kStagingBytes = 256 << 10;
constexpr size_t kCacheLine = 64;

}  // namespace

std::string Y4mHeader(const Y4mFormat& f) {
  const char* interlacing = f.fieldOrder == fieldOrderUpperFirst   ? "t"
                            : f.fieldOrder == fieldOrderLowerFirst ? "b"
                                                                   : "p";
  // MPEG-2 sites 4:2:0 chroma on the even luma columns, between the rows.
  return "YUV4MPEG2 W" + std::to_string(f.width) + " H" + std::to_string(f.height) + " F" +
         std::to_string(f.rateNumerator) + ":" + std::to_string(f.rateDenominator) + " I" + interlacing + " A" +
         std::to_string(f.aspectNumerator) + ":" + std::to_string(f.aspectDenominator) + " C420mpeg2" +
         (f.timecode.empty() ? "" : " XTIMECODE=" + f.timecode) + "\n";
}

Y4mWriter::Y4mWriter(const std::string& path, const Y4mFormat& format) : mPath(path), mFormat(format) {
  mFile = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!mFile) throw Failure(path + ": " + WriteProblem(path));
  // The staging buffer is the only buffer: each piece is one write.
  if (mFile != stdout) std::setvbuf(mFile, nullptr, _IONBF, 0);
  mStaging.resize(kStagingBytes);
  const std::string header = Y4mHeader(format);
  if (std::fwrite(header.data(), 1, header.size(), mFile) != header.size())
    throw Failure(mPath + ": " + WriteProblem(mPath));
}

Y4mWriter::~Y4mWriter() {
  if (mFile && mFile != stdout) std::fclose(mFile);
}

void Y4mWriter::Write(const Host::Clip::Picture& picture) {
  Host::Clip::PictureView view;
  view.width = picture.width;
  view.height = picture.height;
  for (int p = 0; p < 3; ++p) {
    view.plane[p] = picture.plane[p].data();
    view.stride[p] = size_t(p ? picture.ChromaWidth() : picture.width);
  }
  Write(view);
}

void Y4mWriter::Write(const Host::Clip::PictureView& picture) {
  if (picture.width != mFormat.width || picture.height != mFormat.height)
    throw Failure(mPath + ": a frame of " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                  " came for a stream of " + std::to_string(mFormat.width) + "x" + std::to_string(mFormat.height));
  static const char kFrame[] = "FRAME\n";
  Stage(reinterpret_cast<const uint8_t*>(kFrame), sizeof kFrame - 1);
  for (int p = 0; p < 3; ++p) {
    const size_t w = size_t(p ? picture.ChromaWidth() : picture.width);
    const size_t h = size_t(p ? picture.ChromaHeight() : picture.height);
    if (picture.stride[p] == w) {
      WriteStaged();
      WriteStraight(picture.plane[p], w * h);
    } else {
      for (size_t y = 0; y < h; ++y) Stage(picture.plane[p] + y * picture.stride[p], w);
    }
  }
  WriteStaged();
}

void Y4mWriter::WriteStraight(const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const size_t n = std::min(size, kStagingBytes);
    // One load a cache line brings the piece in ahead of the kernel's copy,
    // which otherwise waits on each line (its copy restarts the hardware's
    // fetching at every page).
    uint8_t touched = 0;
    for (size_t i = 0; i < n; i += kCacheLine) touched |= static_cast<const volatile uint8_t*>(bytes)[i];
    static_cast<void>(touched);
    if (std::fwrite(bytes, 1, n, mFile) != n) throw Failure(mPath + ": " + WriteProblem(mPath));
    bytes += n;
    size -= n;
  }
}

void Y4mWriter::Stage(const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const size_t n = std::min(size, mStaging.size() - mStaged);
    std::memcpy(mStaging.data() + mStaged, bytes, n);
    mStaged += n;
    bytes += n;
    size -= n;
    if (mStaged == mStaging.size()) WriteStaged();
  }
}

void Y4mWriter::WriteStaged() {
  const size_t n = mStaged;
  mStaged = 0;
  if (n > 0 && std::fwrite(mStaging.data(), 1, n, mFile) != n) throw Failure(mPath + ": " + WriteProblem(mPath));
}

void Y4mWriter::Close() {
  if (!mFile) return;
  FILE* file = mFile;
  mFile = nullptr;
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const bool closed = file == stdout || std::fclose(file) == 0;
  if (!flushed || !closed) throw Failure(mPath + ": " + WriteProblem(mPath));
}

}  // namespace QelvexCli
