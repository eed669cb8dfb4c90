#include "Host/PluginHost.h"

#include <dlfcn.h>

#include <cstring>
#include <xercesc/util/PlatformUtils.hpp>

#include "Host/HostMemory.h"
#include "Host/SuiteRegistry.h"
#include "Host/WorkerPool.h"
#include "Hostlib/Hostlib.h"

namespace Host {
namespace {

const BasicSuite* GetBasicSuite() { return SuiteRegistry::GetBasicSuite(); }

const HostUtilFuncs kUtilFuncs = {{}, GetBasicSuite};

}  // namespace

PluginHost::PluginHost() {
  mFuncs.interfaceVersion = 1;
  mFuncs.memoryFuncs = HostMemory::Funcs();
  mFuncs.utilFuncs = &kUtilFuncs;
  mStdParms.interfaceVersion = 1;
  mStdParms.hostVersion = 1;
  mStdParms.funcs = &mFuncs;
  if (Hostlib::GetApplicationType() == Hostlib::ApplicationType::Unknown) {
    Hostlib::SetApplicationType(Hostlib::ApplicationType::Reference);
  }
}

PluginHost::~PluginHost() { Unload(); }

bool PluginHost::Load(const std::string& path) {
  Unload();
  if (!mXercesStarted) {
    try {
      xercesc::XMLPlatformUtils::Initialize();
      mXercesStarted = true;
    } catch (const xercesc::XMLException&) {
      mLastError = "the XML library did not start";
      return false;
    }
  }
  mModule = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mModule) {
    const char* why = ::dlerror();
    mLastError = why ? why : "dlopen failed";
    Unload();
    return false;
  }
  mEntry = reinterpret_cast<ImportEntryFunc>(::dlsym(mModule, "xImportEntry"));
  if (!mEntry) {
    mLastError = "the module exports no xImportEntry";
    Unload();
    return false;
  }
  mLastError.clear();
  return true;
}

void PluginHost::Unload() {
  mEntry = nullptr;
  if (mModule) {
    // Queued work calls into the module: it runs before the code goes.
    WorkerPool::Instance().Shutdown();
    ::dlclose(mModule);
    mModule = nullptr;
  }
  if (mXercesStarted) {
    xercesc::XMLPlatformUtils::Terminate();
    mXercesStarted = false;
  }
}

int32_t PluginHost::Call(int32_t selector, ImportParam param1, ImportParam param2) {
  if (!mEntry) return resultUnsupported;
  return mEntry(selector, &mStdParms, param1, param2);
}

int32_t PluginHost::Initialize(ImportInitRec* init) {
  ImportInitRec local{};
  return Call(selInit, reinterpret_cast<ImportParam>(init ? init : &local), 0);
}

int32_t PluginHost::Shutdown() {
  // The plug-in's queued work finishes before it shuts its libraries down.
  if (mEntry) WorkerPool::Instance().Shutdown();
  return Call(selShutdown);
}

std::vector<PluginHost::Format> PluginHost::Formats() {
  std::vector<Format> formats;
  for (int32_t index = 0; index < 64; ++index) {
    ImportFormatRec rec{};
    if (Call(selGetIndexedFormat, index, reinterpret_cast<ImportParam>(&rec)) != resultSuccess) break;
    Format f;
    f.fileType = rec.fileType;
    f.flags = rec.flags;
    f.name.assign(rec.name, strnlen(rec.name, sizeof rec.name));
    f.shortName.assign(rec.shortName, strnlen(rec.shortName, sizeof rec.shortName));
    size_t at = 0;
    while (at < sizeof rec.extensions && rec.extensions[at] != '\0') {
      const size_t n = strnlen(rec.extensions + at, sizeof rec.extensions - at);
      f.extensions.emplace_back(rec.extensions + at, n);
      at += n + 1;
    }
    formats.push_back(std::move(f));
  }
  return formats;
}

PluginHost::OpenResult PluginHost::OpenFile(const std::u16string& path, int32_t importerID, uint64_t fileRef,
                                            void* instance) {
  ImportOpenStatusRec status{};
  ImportOpenFileRec rec{};
  rec.fileRef = fileRef;
  rec.path = path.c_str();
  rec.instance = instance;
  rec.importerID = importerID;
  OpenResult out;
  out.result = Call(selOpenFile, reinterpret_cast<ImportParam>(&status), reinterpret_cast<ImportParam>(&rec));
  out.instance = rec.instance;
  out.decoderReady = status.decoderReady;
  out.ioBufferHint = rec.ioBufferHint;
  return out;
}

int32_t PluginHost::CloseFile(void* instance) {
  return Call(selCloseFile, 0, reinterpret_cast<ImportParam>(instance));
}

int32_t PluginHost::DisposeFile(void* instance) {
  return Call(selDisposeFile, 0, reinterpret_cast<ImportParam>(instance));
}

}  // namespace Host
