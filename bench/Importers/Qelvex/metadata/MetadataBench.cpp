// Cost of the metadata selectors a host asks for when it shows a clip: the
// start timecode (a BiM read, and for fast clips the MP4 box walk of the
// half-step test), the analysis details (also of a metadata file of many
// repeated elements) and the creation date (an XML parse each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Host/PluginHost.h"
#include "ImporterSDK.h"
#include "cardgen/CardGenerator.h"
#include "tessel/String.h"

namespace {

namespace fs = std::filesystem;

template <class T>
ImportParam P(T* p) {
  return reinterpret_cast<ImportParam>(p);
}

struct Session {
  fs::path dir;
  Host::PluginHost host;
  std::map<std::string, void*> clips;  // by format

  Session() {
    dir = fs::temp_directory_path() / ("qelvex-metadata-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    if (!host.Load(std::string(QELVEX_BUILD_DIR) + "/plugins/Qelvex.so") || host.Initialize() != resultInitDone)
      throw std::runtime_error("cannot load the plug-in: " + host.LastError());
  }
  ~Session() {
    for (auto& [name, instance] : clips) host.DisposeFile(instance);
    host.Shutdown();
    host.Unload();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // repeatedTitles extra Title elements at the end of the clip's metadata
  // XML: the text a host shows then grows with the file, as the walk over
  // the document must.
  void* Clip(const std::string& format, bool halfStep, int repeatedTitles = 0) {
    std::string key = format + (halfStep ? "-half" : "");
    if (repeatedTitles) key += "-titles" + std::to_string(repeatedTitles);
    if (auto it = clips.find(key); it != clips.end()) return it->second;
    cardgen::CardOptions o;
    o.outDir = (dir / key).string();
    o.format = format;
    o.frames = 30;
    o.halfStep = halfStep;
    cardgen::Manifest m = cardgen::MakeCards(o);
    if (repeatedTitles) {
      const fs::path xml = fs::path(o.outDir) / m.clips[0].xml;
      std::ifstream in(xml, std::ios::binary);
      std::string text{std::istreambuf_iterator<char>(in), {}};
      std::string titles;
      for (int i = 0; i < repeatedTitles; ++i) titles += "<Title>x</Title>";
      text.insert(text.rfind("</NonRealTimeMeta>"), titles);
      std::ofstream(xml, std::ios::binary) << text;
    }
    auto open = host.OpenFile(tessel::utility::UTF8to16((std::filesystem::path(o.outDir) / m.clips[0].mp4).string()));
    ImportFileInfoRec fileInfo{};
    ImportClipInfoRec clipInfo{};
    clipInfo.instance = open.instance;
    if (open.result != resultSuccess || host.Call(selGetClipInfo, P(&fileInfo), P(&clipInfo)) != resultSuccess)
      throw std::runtime_error("cannot open the generated clip");
    return clips[key] = open.instance;
  }
};

Session& TheSession() {
  static Session s;
  return s;
}

void Timecode(benchmark::State& state, const char* format, bool halfStep) {
  Session& s = TheSession();
  void* instance = s.Clip(format, halfStep);
  ImportTimecodeRec rec{};
  rec.instance = instance;
  for (auto _ : state) {
    if (s.host.Call(selGetTimecode, 0, P(&rec)) != resultSuccess) state.SkipWithError("no timecode");
    benchmark::DoNotOptimize(rec.timecode[0]);
  }
}

void AnalysisDetails(benchmark::State& state) {
  Session& s = TheSession();
  void* instance = s.Clip("1080i59.94", false);
  static char buffer[4096];
  ImportAnalysisDetailsRec rec{instance, {buffer, sizeof buffer, 0, 0}};
  for (auto _ : state) {
    if (s.host.Call(selGetAnalysisDetails, 0, P(&rec)) != resultSuccess) state.SkipWithError("no details");
    benchmark::DoNotOptimize(buffer[0]);
  }
}

// The analysis details of a metadata file with many repeated elements, by
// their number: the time grows in step with the file.
void AnalysisDetailsOfRepeatedElements(benchmark::State& state) {
  Session& s = TheSession();
  void* instance = s.Clip("1080i59.94", false, static_cast<int>(state.range(0)));
  static std::vector<char> buffer(4 << 20);
  ImportAnalysisDetailsRec rec{instance, {buffer.data(), static_cast<uint32_t>(buffer.size()), 0, 0}};
  for (auto _ : state) {
    if (s.host.Call(selGetAnalysisDetails, 0, P(&rec)) != resultSuccess) state.SkipWithError("no details");
    benchmark::DoNotOptimize(buffer[0]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void CreationDate(benchmark::State& state) {
  Session& s = TheSession();
  void* instance = s.Clip("1080i59.94", false);
  char buffer[64];
  ImportTextRec rec{buffer, sizeof buffer, 0, 0};
  for (auto _ : state) {
    if (s.host.Call(selGetCreationDate, P(&rec), P(instance)) != resultSuccess) state.SkipWithError("no date");
    benchmark::DoNotOptimize(buffer[0]);
  }
}

BENCHMARK_CAPTURE(Timecode, 1080i59_94_bim_only, "1080i59.94", false);
BENCHMARK_CAPTURE(Timecode, 720p50_half_step, "720p50", true);
BENCHMARK_CAPTURE(Timecode, 720p59_94_half_step, "720p59.94", true);
BENCHMARK(AnalysisDetails);
BENCHMARK(AnalysisDetailsOfRepeatedElements)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(CreationDate);

}  // namespace

BENCHMARK_MAIN();
