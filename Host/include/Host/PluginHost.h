// The reference host: loads an importer plug-in and calls its entry point
// with real records, as an editing application would.
//
//     Host::PluginHost host;
//     if (!host.Load("build/plugins/Qelvex.so")) fail(host.LastError());
//     host.Initialize();                          // selector 0 -> 400
//     for (auto& f : host.Formats()) ...          // selector 14 by index
//     auto open = host.OpenFile(u"/cards/A/BPAV/CLPR/.../X.MP4");
//     ... host.Call(selGetClipInfo, 0, (ImportParam)&clipInfo) ...
//     host.DisposeFile(open.instance);
//
// The function tables (memory, utilities, basic suite) are the process's;
// suites come from SuiteRegistry::Global(). Xerces-C is initialised before
// the first call into the plug-in and terminated after it is unloaded.
// Exceptions thrown by the plug-in reach the caller of Call().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ImporterSDK.h"

namespace Host {

class PluginHost {
 public:
  PluginHost();
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Loads the module and finds xImportEntry. False (see LastError) on failure.
  bool Load(const std::string& path);
  // Unloads the module (no selector is sent) and ends Xerces-C. Work queued
  // on the host's worker pool runs first (WorkerPool::Shutdown).
  void Unload();
  bool IsLoaded() const { return mEntry != nullptr; }
  const std::string& LastError() const { return mLastError; }

  ImportStdParms* StdParms() { return &mStdParms; }
  ImportEntryFunc Entry() const { return mEntry; }

  // One raw call of the entry point with this host's stdParms.
  int32_t Call(int32_t selector, ImportParam param1 = 0, ImportParam param2 = 0);

  // Selector 0 with a zeroed init record (or the one given).
  int32_t Initialize(ImportInitRec* init = nullptr);
  // Drains the host's worker pool, then sends selector 1.
  int32_t Shutdown();

  struct Format {
    uint32_t fileType = 0;
    uint32_t flags = 0;
    std::string name;
    std::string shortName;
    std::vector<std::string> extensions;
  };
  // Selector 14 for index 0, 1, ... until an answer other than 0.
  std::vector<Format> Formats();

  struct OpenResult {
    int32_t result = resultUnsupported;
    void* instance = nullptr;
    uint64_t decoderReady = 0;
    uint64_t ioBufferHint = 0;
  };
  // Selector 39 on a new record (instance as given, normally null).
  OpenResult OpenFile(const std::u16string& path, int32_t importerID = 1, uint64_t fileRef = 0,
                      void* instance = nullptr);
  int32_t CloseFile(void* instance);
  int32_t DisposeFile(void* instance);

 private:
  void* mModule = nullptr;
  ImportEntryFunc mEntry = nullptr;
  bool mXercesStarted = false;
  std::string mLastError;
  HostFuncs mFuncs{};
  ImportStdParms mStdParms{};
};

}  // namespace Host
