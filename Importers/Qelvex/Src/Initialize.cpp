#include <cstring>

#include "Qelvex.h"
#include "StreamDecoder/StreamDecoder.h"
#include "SuiteCache.h"
#include "tessel/TimeMeasurement.h"

namespace Qelvex {
namespace {

void WriteField(ImportInitRec* init, size_t offset, int32_t value) {
  std::memcpy(reinterpret_cast<char*>(init) + offset, &value, sizeof value);
}

}  // namespace

int32_t Qelvex::Initialize(ImportStdParms* stdParms, ImportInitRec* init) {
  tessel::debug::GlobalTimeMeasurement::IntermediateMeasurementWithLogging("StartupTime",
                                                                           "Start Initializing Qelvex");
  // Without the host's tables or an init record to answer into there is
  // nothing to initialise against.
  if (!stdParms || !stdParms->funcs || !stdParms->funcs->utilFuncs || !stdParms->funcs->utilFuncs->getBasicSuite ||
      !init) {
    return resultInitFailed;
  }

  SuiteCache::Get().RegisterBasicSuite(stdParms->funcs->utilFuncs->getBasicSuite());
  StreamDecoder_Startup();

  WriteField(init, offsetof(ImportInitRec, writesFiles), 0);
  WriteField(init, offsetof(ImportInitRec, keepsFilesOpen), 0);
  WriteField(init, offsetof(ImportInitRec, hasClipInfo), 1);
  WriteField(init, offsetof(ImportInitRec, priority), 20);
  WriteField(init, offsetof(ImportInitRec, canCopyOrTrim), 1);
  WriteField(init, offsetof(ImportInitRec, hasAsyncImporter), 1);
  WriteField(init, offsetof(ImportInitRec, hasTimecode), 1);
  WriteField(init, offsetof(ImportInitRec, hasMetadata), 1);

  tessel::debug::GlobalTimeMeasurement::IntermediateMeasurementWithLogging("StartupTime",
                                                                           "Finish Initializing Qelvex");
  return resultInitDone;
}

// Suites stay acquired and open files untouched: only the decoder stops.
int32_t Qelvex::Shutdown() {
  StreamDecoder_Shutdown();
  return resultSuccess;
}

}  // namespace Qelvex
