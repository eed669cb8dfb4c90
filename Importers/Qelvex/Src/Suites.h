// The host suites the plug-in uses, one typed pointer each, in one table
// filled once from the suite cache.
//
//     if (const FpixSuite1* fpix = Suites().fpix) ...
//
// A null pointer means the host does not offer that suite; every caller
// tests for it.
#pragma once

#include "ImporterFileSuites.h"
#include "ImporterSuites.h"
#include "SuiteCache.h"

namespace Qelvex {

struct HostSuites {
  const ImporterFileManagerSuite4* fileManager = nullptr;    // open: the clip's media file count
  const FpixSuite1* fpix = nullptr;                          // pixel buffers; handed to the decoder
  const FpixCacheSuite7* fpixCache = nullptr;                // decoded and reference frames
  const FpixCreatorSuite3* fpixCreator = nullptr;            // new pixel buffers
  const VistrelTimeSuite1* time = nullptr;                   // ticks per second; handed to the decoder
  const MediaAcceleratorSuite4* mediaAccelerator = nullptr;  // handed to the decoder
  const ErrorSuite3* error = nullptr;                        // stream errors shown to the user
  const ThreadedWorkSuite2* threadedWork = nullptr;          // the asynchronous importer's decode queue
};

// Every suite of the table acquired through `cache` (which asks the host
// once per suite and keeps refusals).
HostSuites AcquireHostSuites(SuiteCache& cache);

// The process's table. Filled from the process-wide cache on the first call
// after the host's basic suite is registered (initialisation); before that
// every pointer is null.
const HostSuites& Suites();

}  // namespace Qelvex
