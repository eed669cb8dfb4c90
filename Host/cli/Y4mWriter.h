// YUV4MPEG2 streams of planar 4:2:0 pictures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Host/Clip.h"

namespace QelvexCli {

struct Y4mFormat {
  int32_t width = 0, height = 0;
  uint32_t rateNumerator = 0, rateDenominator = 1;
  int32_t fieldOrder = fieldOrderProgressive;  // ImportFieldOrder
  uint32_t aspectNumerator = 1, aspectDenominator = 1;
  // The start timecode as an X comment ("XTIMECODE=10:00:00:00"), when known.
  std::string timecode;
};

// The stream header line, e.g.
// "YUV4MPEG2 W1920 H1080 F30000:1001 It A1:1 C420mpeg2 XTIMECODE=10:00:00:00\n".
std::string Y4mHeader(const Y4mFormat& format);

class Y4mWriter {
 public:
  // Creates path (or writes to stdout for "-"); throws Failure.
  Y4mWriter(const std::string& path, const Y4mFormat& format);
  ~Y4mWriter();
  Y4mWriter(const Y4mWriter&) = delete;
  Y4mWriter& operator=(const Y4mWriter&) = delete;

  // One frame; its size must be the stream's. Throws Failure.
  void Write(const Host::Clip::Picture& picture);
  void Write(const Host::Clip::PictureView& picture);
  // Flushes and closes; throws Failure when the data did not reach the file.
  void Close();

 private:
  std::string mPath;
  Y4mFormat mFormat;
  FILE* mFile = nullptr;
  // A plane whose rows lie end to end (the host's layout at the common
  // widths, and every packed picture) goes to the file straight from the
  // picture, in pieces the size of the staging buffer, each read through
  // once just before its write: the kernel's one copy from bytes in the
  // cache costs less than ours into a buffer followed by the kernel's from
  // it (on 600 1080i frames into tmpfs, 0.1 s less time in the program and
  // the same in the kernel). Padded rows go out through the staging buffer,
  // each piece copied just before it is written.
  std::vector<uint8_t> mStaging;
  size_t mStaged = 0;
  void Stage(const uint8_t* bytes, size_t size);
  void WriteStaged();
  void WriteStraight(const uint8_t* bytes, size_t size);
};

}  // namespace QelvexCli
