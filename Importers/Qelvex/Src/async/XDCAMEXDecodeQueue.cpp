#include "async/XDCAMEXDecodeQueue.h"

#include <algorithm>

#include "Suites.h"
#include "async/RawFrame.h"
#include "async/RawFrameKey.h"
#include "clip/ClipFrames.h"
#include "tessel/Guid.h"
#include "tessel/Trace.h"
#include "video/FetchFrame.h"

namespace Qelvex {
namespace {

tessel::debug::TraceGate gFoundTrace("Torvane", 7);

// Keeps the gate closed while this worker prepares a request.
class ActiveWorker {
 public:
  ActiveWorker(tessel::threads::RecursiveMutex& lock, std::uint32_t& active, tessel::threads::Gate& gate)
      : mLock(lock), mActive(active), mGate(gate) {}
  ~ActiveWorker() {
    tessel::threads::RecursiveMutexLock hold(mLock);
    if (--mActive == 0) mGate.Open();
  }
  ActiveWorker(const ActiveWorker&) = delete;
  ActiveWorker& operator=(const ActiveWorker&) = delete;

 private:
  tessel::threads::RecursiveMutex& mLock;
  std::uint32_t& mActive;
  tessel::threads::Gate& mGate;
};

void PrepareCompressed(const DecodeRequest& request) {
  const FpixCacheSuite7* cache = Suites().fpixCache;
  const FpixSuite1* fpix = Suites().fpix;
  if (!cache || !fpix || !request.mediaFiles) return;
  const RawFrameKey key =
      MakeRawFrameKey(std::uint32_t(request.importerID), std::uint32_t(request.streamIndex), request.frame);
  FpixHandle frame = nullptr;
  if (cache->GetRawFrameFromCache(FormatKeyText(key).data(), &frame) >= 0 && frame) {
    if (gFoundTrace.Enabled())
      gFoundTrace.Send("Compressed frame found in cache, guid: " + tessel::utility::GuidToString(key));
    fpix->Dispose(frame);
    return;
  }
  // Pushes do not take the decode lock (they need no decoder): a push in
  // progress when its importer is deleted may still fill the raw-frame cache
  // with the stored picture.
  const MediaFileDescriptor* file = FileHoldingClipFrame(*request.mediaFiles, request.frame);
  if (!file) return;
  if (PushRawFrame(*file, request.pixelFormat, request.importerID, request.streamIndex, request.frame, &frame))
    fpix->Dispose(frame);
}

void PrepareDecoded(const DecodeRequest& request) {
  const FpixCacheSuite7* cache = Suites().fpixCache;
  const FpixSuite1* fpix = Suites().fpix;
  if (!cache || !fpix || !request.mediaFiles || !request.decodeLock || !request.decoderData) return;
  const FrameFormat format{request.width, request.height, request.pixelFormat};
  FpixHandle frame = nullptr;
  if (cache->GetFrameFromCache(request.importerID, request.streamIndex, std::int32_t(request.frame), 1, &format,
                               &frame, nullptr, 0) == 0) {
    fpix->Dispose(frame);
    return;
  }

  // Decoding and closing the importer's decoder exclude each other: a
  // request whose importer was deleted finds the decoder closed and is
  // dropped without touching the caches.
  tessel::threads::RecursiveMutexLock lock(*request.decodeLock);
  DecoderInstanceData& decoder = *request.decoderData;
  if (!decoder.IsOpen()) return;
  const MediaFileDescriptor* file = FileHoldingClipFrame(*request.mediaFiles, request.frame);
  if (!file) return;
  FetchContext context;
  context.decoder = &decoder;
  context.importerID = request.importerID;
  context.streamIndex = request.streamIndex;
  context.pixelFormat = request.pixelFormat;
  context.frameWidth = request.width;
  context.frameHeight = request.height;
  context.aspectNumerator = std::uint32_t(request.pixelAspectRatio.numerator);
  context.aspectDenominator = std::uint32_t(request.pixelAspectRatio.denominator);
  frame = nullptr;
  if (FetchFrame(context, *file, EntryOfClipFrame(*file, request.frame), &frame, 0, 0) == 0) fpix->Dispose(frame);
}

}  // namespace

XDCAMEXDecodeQueue::XDCAMEXDecodeQueue() { mGate.Open(); }

tessel::classref::InterfaceRef<XDCAMEXDecodeQueue> XDCAMEXDecodeQueue::Create() {
  tessel::classref::InterfaceRef<XDCAMEXDecodeQueue> queue(new XDCAMEXDecodeQueue());
  queue->Register();
  return queue;
}

void XDCAMEXDecodeQueue::Register() {
  if (mWorkHandle != 0) return;
  if (const auto* work = Suites().threadedWork) {
    ThreadedWorkHandle handle = 0;
    if (work->RegisterWorkCallback(&XDCAMEXDecodeQueue::WorkCallback, this, &handle) >= 0) mWorkHandle = handle;
  }
}

XDCAMEXDecodeQueue::~XDCAMEXDecodeQueue() {
  if (mWorkHandle != 0) {
    if (const auto* work = Suites().threadedWork) work->UnregisterWorkCallback(mWorkHandle);
    mWorkHandle = 0;
  }
}

int32_t XDCAMEXDecodeQueue::QueryInterface(const tessel::classref::InterfaceID& id, void** outInterface) {
  if (!outInterface) return tessel::classref::kErrorNoInterface;
  if (id == kInterfaceID) {
    *outInterface = this;
    return tessel::classref::kInterfaceFound;
  }
  *outInterface = nullptr;
  return tessel::classref::kErrorNoInterface;
}

void XDCAMEXDecodeQueue::Enqueue(const DecodeRequest& request) {
  tessel::threads::RecursiveMutexLock lock(mLock);
  mRequests.push_back(request);
  if (mWorkHandle == 0) return;
  const auto* work = Suites().threadedWork;
  if (!work) return;
  // The unit's own reference, dropped when it has run. A unit the host
  // refuses never runs, so its reference goes at once (never the last: the
  // caller holds one).
  AddRef();
  if (work->QueueWork(mWorkHandle) < 0) Release();
}

void XDCAMEXDecodeQueue::Cancel(const DecodeRequest& request) {
  tessel::threads::RecursiveMutexLock lock(mLock);
  const auto it = std::find(mRequests.begin(), mRequests.end(), request);
  if (it != mRequests.end()) mRequests.erase(it);
}

void XDCAMEXDecodeQueue::CancelAll(std::int32_t importerID) {
  {
    tessel::threads::RecursiveMutexLock lock(mLock);
    std::erase_if(mRequests, [&](const DecodeRequest& r) { return r.importerID == importerID; });
  }
  mGate.PassThrough(tessel::threads::Gate::kNoTimeLimit);
}

void XDCAMEXDecodeQueue::Abandon() {
  tessel::threads::RecursiveMutexLock lock(mLock);
  mRequests.clear();
}

std::size_t XDCAMEXDecodeQueue::PendingCount() const {
  tessel::threads::RecursiveMutexLock lock(mLock);
  return mRequests.size();
}

void XDCAMEXDecodeQueue::WorkCallback(void* context) {
  auto* queue = static_cast<XDCAMEXDecodeQueue*>(context);
  if (!queue) return;
  // Nothing may escape into the host's worker thread; a request that fails
  // this way is simply not prepared.
  try {
    queue->ProcessNext();
  } catch (...) {
  }
  queue->Release();
}

void XDCAMEXDecodeQueue::ProcessNext() {
  DecodeRequest request;
  bool taken = false;
  {
    tessel::threads::RecursiveMutexLock lock(mLock);
    if (mActive++ == 0) mGate.Close();
    if (!mRequests.empty()) {
      request = mRequests.front();
      mRequests.pop_front();
      taken = true;
    }
  }
  ActiveWorker active(mLock, mActive, mGate);
  if (taken) ProcessRequest(request);
}

void XDCAMEXDecodeQueue::ProcessRequest(const DecodeRequest& request) {
  if (request.pixelFormat == PixelFormat_Compressed)
    PrepareCompressed(request);
  else if (request.pixelFormat != PixelFormat_CompressedInfo)  // a description is built when it is asked for
    PrepareDecoded(request);
}

}  // namespace Qelvex
