// libFuzzer target: an index file of any bytes, then every lookup, walk and
// read the plug-in makes through it, against a small media file. Nothing may
// read outside the index buffer, the destination or the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Gantri/File.h"
#include "index/ClipAudioReader.h"
#include "index/PictureIndex.h"

namespace {

constexpr std::uint64_t kMediaSize = 8192;

const std::string& MediaName() {
  static const std::string name =
      (std::filesystem::temp_directory_path() / ("qelvex-index-fuzz-" + std::to_string(::getpid()) + ".MP4"))
          .string();
  return name;
}

void RemoveMediaFile() { std::remove(MediaName().c_str()); }

// One media file per process, written on first use and removed at exit.
const tessel::UTF16String& MediaPath() {
  static const tessel::UTF16String path = [] {
    if (FILE* f = std::fopen(MediaName().c_str(), "wb")) {
      for (std::uint64_t i = 0; i < kMediaSize; ++i) std::fputc(int(i * 13 + 1) & 0xFF, f);
      std::fclose(f);
    }
    std::atexit(RemoveMediaFile);
    return tessel::utility::UTF8to16(MediaName());
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  using namespace Qelvex;
  MediaFileDescriptor d;
  d.frameCount = data[0];
  d.frameOffset = data[1] & 7;
  const std::uint32_t channels = 1 + (data[2] & 1);
  const std::uint32_t bytesPerSample = 2 + ((data[2] >> 1) & 1);
  BuildFrameTablesFromData(d, std::vector<std::uint8_t>(data + 3, data + size), kMediaSize);
  if (d.indexData.empty()) return 0;
  d.file = boost::make_shared<Gantri::File>();
  d.file->Open(MediaPath());
  d.audioFrameCount = AudioSampleCount(d);

  static std::vector<std::uint8_t> buffer(index::kMaxPictureSize);
  const std::uint32_t count = IndexEntryCount(d);
  FirstIntraEntry(d);
  for (std::uint32_t i = 0; i <= count && i < 64; ++i) {
    std::uint32_t past = 0, future = 0;
    ReferencePair(d, i, past, future);
    const std::uint32_t size = ReadPicture(d, i, buffer.data());
    StampGopTimecode(d, i, buffer.data(), size);
  }
  for (auto it = d.streamOrderMap.begin(); it != d.streamOrderMap.end(); ++it) {
    std::int32_t distance = 0;
    PrerollDistance(d, it, distance);
  }
  MediaFileList files{d, d};
  const std::int64_t total = 2 * d.audioFrameCount;
  std::uint32_t read = 0;
  const std::uint32_t frames = std::uint32_t(buffer.size() / (channels * bytesPerSample));
  for (std::int64_t start : {std::int64_t(0), d.audioFrameCount - 3, total - 1})
    ReadClipAudio(files, total, bytesPerSample, channels, start, frames, buffer.data(), read);
  for (std::uint32_t track = 0; track < 5; ++track)
    ReadAudio(d, track, 1, frames, bytesPerSample * channels, buffer.data(), read);
  return 0;
}
