// The plug-in's asynchronous importer for one open clip (selector 46). Read
// requests become DecodeRequests in the importer's own decode queue and are
// prepared on the host's worker threads with the importer's own decoder;
// OnGetFrame only takes frames out of the host's caches, or builds the
// compressed stream's description on the spot. The importer's cache
// identity is its clip's, so the synchronous path finds what it prepared.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "AsyncImporter.h"
#include "async/DecodeRequest.h"
#include "async/XDCAMEXDecodeQueue.h"
#include "clip/MediaFileDescriptor.h"
#include "tessel/InterfaceRef.h"
#include "tessel/Threads.h"
#include "tesselmedia/PixelAspectRatio.h"
#include "video/DecoderInstanceData.h"

namespace Qelvex {

class AsyncQelvex : public Importer::AsyncImporter {
 public:
  AsyncQelvex();
  // Closes the decoder under the decode lock, so no queued or running
  // request decodes with it afterwards, and drops the queued requests.
  ~AsyncQelvex() override;

  // Takes the clip's file list (shared, not copied), creates the decode
  // queue and opens the importer's own decoder. Throws std::bad_alloc when
  // the decoder gives no buffer.
  void Setup(const MediaFileListPtr& files, std::int32_t importerID, std::int32_t streamIndex,
             const tesselmedia::PixelAspectRatio& aspect, std::uint32_t width, std::uint32_t height,
             std::uint32_t nativeFormat, std::int64_t duration);

  int32_t OnInitiateAsyncRead(SourceFrameRecord* source) override;
  int32_t OnCancelAsyncRead(SourceFrameRecord* source) override;
  int32_t OnFlush() override;
  int32_t OnGetFrame(SourceFrameRecord* request) override;

  // For tests: the queue (empty before Setup) and the decoder record.
  XDCAMEXDecodeQueue* Queue() const { return decodeQueue.Get(); }
  const boost::shared_ptr<DecoderInstanceData>& Decoder() const { return decoderData; }

 private:
  // The clip frame a time names: false for a time before 0, at or past the
  // clip's end, or when the clip has no frame duration.
  bool FrameOfTime(std::int64_t time, std::uint32_t& frame) const;
  DecodeRequest MakeRequest(std::uint32_t frame, std::uint32_t pixelFormat) const;

  MediaFileListPtr mediaFiles;
  std::int32_t importerID = -1;  // -1: not set up
  std::int32_t streamIndex = 0;
  tesselmedia::PixelAspectRatio pixelAspectRatio;
  std::uint32_t frameWidth = 0;
  std::uint32_t frameHeight = 0;
  std::uint32_t nativePixelFormat = 0;
  std::int64_t frameDuration = 0;
  tessel::classref::InterfaceRef<XDCAMEXDecodeQueue> decodeQueue;
  boost::shared_ptr<tessel::threads::RecursiveMutex> decodeLock;
  boost::shared_ptr<DecoderInstanceData> decoderData;
};

}  // namespace Qelvex
