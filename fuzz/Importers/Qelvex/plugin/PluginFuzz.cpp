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

void ReadClip(Host::Clip& clip) {
  const ImportFileInfoRec& info = clip.Info();
  Host::Clip::Picture picture;
  const std::int64_t frames = info.durationFrames;
  if (frames > 0) {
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
    ReadClip(*clip);
    Copy(clip->Instance(), destination);
  }
  // What the host keeps between clips is not this input's concern.
  Host::FrameCache::Instance().Clear();
  Host::ErrorLog::Instance().Clear();
  Host::FileManager::Global().Reset();
  return 0;
}
