// The decode queue of one asynchronous importer: its pending reads, oldest
// first, each one unit of the host's threaded work. A unit run on a host
// worker takes the request at the front and makes sure its frame ends up in
// the host's caches: a decoded frame (with the reference frames it needs) in
// the frame cache, a compressed picture in the raw-frame cache.
//
// The queue is a counted interface: the importer holds one reference and
// every scheduled unit another, so the queue outlives its importer while
// work is pending. The lock guards only the list and is never held while a
// request is prepared; the gate is closed while any worker prepares one of
// this queue's requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "ImporterSuites.h"
#include "async/DecodeRequest.h"
#include "tessel/InterfaceRef.h"
#include "tessel/Threads.h"
#include "tessel/Unknown.h"

namespace Qelvex {

class XDCAMEXDecodeQueue : public tessel::classref::Unknown {
 public:
  static constexpr tessel::classref::InterfaceID kInterfaceID =
      tessel::classref::InterfaceID::FromWords(0x42ACB6D1130D8421ull, 0x723E8ACF3A40BDADull);

  // A new queue with its gate open, registered for threaded work when the
  // host offers it; the reference is the caller's.
  static tessel::classref::InterfaceRef<XDCAMEXDecodeQueue> Create();

  ~XDCAMEXDecodeQueue() override;

  int32_t QueryInterface(const tessel::classref::InterfaceID& id, void** outInterface) override;

  // Adds a copy at the back and schedules one unit of work for it.
  void Enqueue(const DecodeRequest& request);
  // Removes the first queued request equal to this one; does not wait.
  void Cancel(const DecodeRequest& request);
  // Removes every queued request of importerID, then waits until no worker
  // prepares a request of this queue.
  void CancelAll(std::int32_t importerID);
  // Removes every queued request without waiting.
  void Abandon();

  // One unit of work: prepares the request at the front, if any, then drops
  // the reference the unit held.
  static void WorkCallback(void* context);
  void ProcessNext();

  std::size_t PendingCount() const;
  bool IsRegistered() const { return mWorkHandle != 0; }

 protected:
  XDCAMEXDecodeQueue();
  // Registers WorkCallback with the host's threaded work suite, if any.
  void Register();
  // Makes sure the request's frame is in the host's caches.
  virtual void ProcessRequest(const DecodeRequest& request);

 private:
  mutable tessel::threads::RecursiveMutex mLock;  // guards the list and mActive
  std::deque<DecodeRequest> mRequests;
  tessel::threads::Gate mGate{false};
  ThreadedWorkHandle mWorkHandle = 0;
  std::uint32_t mActive = 0;  // workers preparing a request; the gate is open at 0
};

}  // namespace Qelvex
