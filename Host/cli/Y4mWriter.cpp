#include "Y4mWriter.h"

#include <cerrno>
#include <cstring>

#include "CommandError.h"
#include "FileProblem.h"

namespace QelvexCli {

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
  const std::string header = Y4mHeader(format);
  if (std::fwrite(header.data(), 1, header.size(), mFile) != header.size())
    throw Failure(mPath + ": " + WriteProblem(mPath));
}

Y4mWriter::~Y4mWriter() {
  if (mFile && mFile != stdout) std::fclose(mFile);
}

void Y4mWriter::Write(const Host::Clip::Picture& picture) {
  if (picture.width != mFormat.width || picture.height != mFormat.height)
    throw Failure(mPath + ": a frame of " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                  " came for a stream of " + std::to_string(mFormat.width) + "x" + std::to_string(mFormat.height));
  static const char kFrame[] = "FRAME\n";
  bool ok = std::fwrite(kFrame, 1, sizeof kFrame - 1, mFile) == sizeof kFrame - 1;
  for (int p = 0; ok && p < 3; ++p)
    ok = std::fwrite(picture.plane[p].data(), 1, picture.plane[p].size(), mFile) == picture.plane[p].size();
  if (!ok) throw Failure(mPath + ": " + WriteProblem(mPath));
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
