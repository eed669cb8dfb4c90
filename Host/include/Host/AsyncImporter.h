// The host's side of a plug-in's asynchronous importer (ImporterSDK.h,
// section "asynchronous importer"): one importer for a clip the host has
// open, driven through the entry function that selector 46 hands over.
//
//     auto importer = Host::AsyncImporter::Create(host, clip->Instance());
//     for (int64_t f = first; f < last; ++f) importer->Request(f * duration);
//     FpixHandle frame = nullptr;
//     if (importer->WaitFor(f * duration, {}, &frame, 10000) == asyncResultDone) ...
//     importer.reset();                           // asyncSelDelete
//
// Requests are prepared on the host's worker pool (WorkerPool); WaitFor
// sleeps until a unit of work finishes instead of asking in a loop. Calls
// may come from several threads; destroying the object must come last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Host/Clip.h"
#include "Host/PluginHost.h"
#include "ImporterSDK.h"
#include "ImporterSuites.h"

namespace Host {

class AsyncImporter {
 public:
  // Selector 46 for the open clip `instance`. Null, with the selector's
  // answer in *outResult (when given), when the plug-in gives no importer.
  static std::unique_ptr<AsyncImporter> Create(PluginHost& host, void* instance, int32_t* outResult = nullptr);
  // Deletes the importer (asyncSelDelete).
  ~AsyncImporter();
  AsyncImporter(const AsyncImporter&) = delete;
  AsyncImporter& operator=(const AsyncImporter&) = delete;

  // asyncSelInitiateRead for the frame at frameTime; the first format (if
  // any) says what to prepare.
  int32_t Request(int64_t frameTime, const std::vector<FrameFormat>& formats = {});
  int32_t Cancel(int64_t frameTime, const std::vector<FrameFormat>& formats = {});
  int32_t Flush();
  // asyncSelGetFrame: *out holds a buffer the caller disposes on
  // asyncResultDone, null otherwise.
  int32_t Get(int64_t frameTime, const std::vector<FrameFormat>& formats, FpixHandle* out);
  // Get, and while the frame is not available and work is queued or running
  // on the worker pool, sleep until a unit finishes and ask again; gives up
  // once the pool is idle or timeoutMilliseconds have passed.
  int32_t WaitFor(int64_t frameTime, const std::vector<FrameFormat>& formats, FpixHandle* out,
                  uint32_t timeoutMilliseconds);

  // The raw entry call with this importer's record forms.
  int32_t Call(int32_t selector, void* record);
  void* Importer() const { return mImporter; }
  AsyncImporterEntryFunc Entry() const { return mEntry; }

 private:
  AsyncImporter(void* importer, AsyncImporterEntryFunc entry) : mImporter(importer), mEntry(entry) {}
  int32_t Read(int32_t selector, int64_t frameTime, const std::vector<FrameFormat>& formats);

  void* mImporter;
  AsyncImporterEntryFunc mEntry;
};

// The bytes of a custom buffer (a compressed frame): empty when it has none.
std::vector<uint8_t> CustomBufferBytes(FpixHandle buffer);
// The JSON text of a description buffer as UTF-8; empty when the buffer is
// not one (too short, or a length past its data).
std::string DescriptionText(FpixHandle buffer);

}  // namespace Host
