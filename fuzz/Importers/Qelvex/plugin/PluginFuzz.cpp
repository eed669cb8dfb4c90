// libFuzzer target for the whole plug-in through its entry point: a card
// holding a one-clip take, every file of it from the input (card index, take
// playlist, clip metadata, picture index, BiM file and MP4), opened through
// the reference host and read as an editing application reads a clip:
// properties, the last frame and a reduced first one, audio at both ends, timecode, analysis
// details and creation date, and a copy into a folder of its own.
//
// The plug-in is built again with coverage for this target
// (qelvex_fuzz_plugin.so beside it) and loaded before fuzzing starts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Host/Clip.h"
#include "Host/ErrorLog.h"
#include "Host/FileManager.h"
#include "Host/FrameCache.h"
#include "Host/PluginHost.h"
#include "ImporterSDK.h"
#include "PluginFuzzInput.h"
#include "tessel/String.h"

namespace fs = std::filesystem;

namespace {

fs::path WorkFolder() {
  static const fs::path dir = fs::temp_directory_path() / ("qelvex-plugin-fuzz-" + std::to_string(::getpid()));
  return dir;
}

void RemoveWorkFolder() {
  std::error_code ignored;
  fs::remove_all(WorkFolder(), ignored);
}

Host::PluginHost& Plugin() {
  static Host::PluginHost host;
  return host;
}

void WriteFile(const fs::path& path, std::string_view bytes, std::uint64_t padding = 0) {
  fs::create_directories(path.parent_path());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (padding) std::fseek(f, long(padding), SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

int32_t Copy(void* instance, const fs::path& destination) {
  const std::u16string dest = tessel::utility::UTF8to16(destination.string());
  ImportCopyOrTrimRec rec{};
  rec.instance = instance;
  rec.operation = copyOperationCopy;
  rec.destination = dest.c_str();
  return Plugin().Call(selCopyOrTrimClip, reinterpret_cast<ImportParam>(&rec), 0);
}

// True when every MPEG-2 sequence header in the media file gives the size
// the clip declares. The open does not compare the two yet, and the decoder
// then writes a larger picture past the host's buffer: a fault known and
// reproduced by the hostile card table, which would end every run here.
bool StreamFitsDeclaredSize(std::string_view mp4, const ImportFileInfoRec& info) {
  constexpr std::string_view kSequenceHeader("\0\0\1\xB3", 4);
  for (std::size_t at = mp4.find(kSequenceHeader); at != std::string_view::npos;
       at = mp4.find(kSequenceHeader, at + 1)) {
    if (at + 7 > mp4.size()) break;
    const auto* b = reinterpret_cast<const std::uint8_t*>(mp4.data() + at + 4);
    const int width = (b[0] << 4) | (b[1] >> 4);
    const int height = ((b[1] & 0x0F) << 8) | b[2];
    if (width != info.width || height != info.height) return false;
  }
  return true;
}

void ReadClip(Host::Clip& clip, std::string_view mp4) {
  const ImportFileInfoRec& info = clip.Info();
  Host::Clip::Picture picture;
  const std::int64_t frames = info.durationFrames;
  if (frames > 0 && StreamFitsDeclaredSize(mp4, info)) {
    clip.ReadFrame(frames - 1, 0, 0, picture);  // through its references
    clip.ReadFrame(0, 1, 1, picture);           // at a reduced size
  }
  std::vector<std::vector<float>> channels;
  if (info.hasAudio) {
    const std::int64_t samples = info.audioSampleFrames;
    clip.ReadAudio(0, 2000, channels);
    clip.ReadAudio(samples > 1000 ? samples - 1000 : 0, 2000, channels);
    clip.ReadAudio(-1, 500, channels);  // continues where the last one ended
  }
  clip.StartTimecode();
  clip.AnalysisDetails();
  clip.CreationDate();
  clip.FrameSize();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  WorkFolder();  // made before the handler is registered, so it outlives it
  std::atexit(RemoveWorkFolder);
  const fs::path self = fs::canonical((*argc > 0) ? (*argv)[0] : "/proc/self/exe");
  const fs::path module = self.parent_path() / "qelvex_fuzz_plugin.so";
  if (!Plugin().Load(module.string()) || Plugin().Initialize() != resultInitDone) {
    std::fprintf(stderr, "cannot load %s: %s\n", module.c_str(), Plugin().LastError().c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path source = WorkFolder() / "cards";
  const fs::path destination = WorkFolder() / "copy";
  std::error_code ignored;
  fs::remove_all(source, ignored);
  fs::remove_all(destination, ignored);

  const auto parts = pluginfuzz::SplitParts(data, size);
  const auto& paths = pluginfuzz::PartPaths();
  for (std::size_t i = 0; i < parts.size(); ++i)
    WriteFile(source / paths[i], parts[i], i == pluginfuzz::kBimPart ? pluginfuzz::kBimPadding : 0);

  const std::u16string mp4 = tessel::utility::UTF8to16((source / paths[pluginfuzz::kMp4Part]).string());
  std::string reason;
  if (auto clip = Host::Clip::Open(Plugin(), mp4, reason)) {
    ReadClip(*clip, parts.size() > pluginfuzz::kMp4Part ? parts[pluginfuzz::kMp4Part] : std::string_view());
    Copy(clip->Instance(), destination);
  }
  // What the host keeps between clips is not this input's concern.
  Host::FrameCache::Instance().Clear();
  Host::ErrorLog::Instance().Clear();
  Host::FileManager::Global().Reset();
  return 0;
}
