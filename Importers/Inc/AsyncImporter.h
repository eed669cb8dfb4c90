// Importer::AsyncImporter: the base of a plug-in's asynchronous importers
// (ImporterSDK.h, section "asynchronous importer"), and the entry function
// through which the host drives every one of them.
//
// The host holds an importer as an opaque pointer and calls
// AsyncImporterEntry(selector, record); the entry function finds the
// importer in the record and calls its operation for the selector. The base
// answers asyncResultUnsupported (asyncResultFrameUnavailable for a frame)
// for everything, so a plug-in overrides what it offers. Operations answer
// result codes and do not throw.
#pragma once

#include <cstdint>

#include "ImporterSDK.h"

namespace Importer {

class AsyncImporter {
 public:
  // The host's entry into every asynchronous importer. Selectors outside 0
  // to 6 and a null importer answer asyncResultDone; asyncSelDelete deletes
  // the importer given as the record itself.
  static int32_t AsyncImporterEntry(int32_t selector, void* record);

  // The operations in table order (asynchronous selector in brackets).
  virtual ~AsyncImporter() = default;                              // (4)
  virtual int32_t OnInitiateAsyncRead(SourceFrameRecord* source);  // (0)
  virtual int32_t OnCancelAsyncRead(SourceFrameRecord* source);    // (1)
  virtual int32_t OnAsyncSelector5(SourceFrameRecord* source);     // (5)
  virtual int32_t OnFlush();                                       // (2)
  virtual int32_t OnAsyncSelector6(void* record);                  // (6)
  virtual int32_t OnGetFrame(SourceFrameRecord* request);          // (3)

 protected:
  AsyncImporter() = default;
  AsyncImporter(const AsyncImporter&) = delete;
  AsyncImporter& operator=(const AsyncImporter&) = delete;
};

}  // namespace Importer
