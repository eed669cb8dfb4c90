#include "async/AsyncQelvex.h"

#include <new>
#include <string>

#include <boost/make_shared.hpp>

#include "Suites.h"
#include "async/FrameFormatDescription.h"
#include "async/RawFrameKey.h"
#include "clip/ClipFrames.h"
#include "tessel/Guid.h"
#include "tessel/Trace.h"

namespace Qelvex {
namespace {

tessel::debug::TraceGate gCompressedTrace("Qelvex", 6);

bool OnlyFormat(const SourceFrameRecord& record, std::uint32_t pixelFormat) {
  return record.formatCount == 1 && record.formats && record.formats[0].pixelFormat == pixelFormat;
}

}  // namespace

AsyncQelvex::AsyncQelvex()
    : decodeLock(boost::make_shared<tessel::threads::RecursiveMutex>()),
      decoderData(boost::make_shared<DecoderInstanceData>()) {}

AsyncQelvex::~AsyncQelvex() {
  if (decoderData && decodeLock) {
    tessel::threads::RecursiveMutexLock lock(*decodeLock);
    decoderData->Close();
  }
  if (decodeQueue) decodeQueue->Abandon();
}

void AsyncQelvex::Setup(const MediaFileListPtr& files, std::int32_t id, std::int32_t stream,
                        const tesselmedia::PixelAspectRatio& aspect, std::uint32_t width, std::uint32_t height,
                        std::uint32_t nativeFormat, std::int64_t duration) {
  mediaFiles = files;
  decodeQueue = XDCAMEXDecodeQueue::Create();
  streamIndex = stream;
  pixelAspectRatio = aspect;
  frameWidth = width;
  frameHeight = height;
  nativePixelFormat = nativeFormat;
  frameDuration = duration;
  {
    tessel::threads::RecursiveMutexLock lock(*decodeLock);
    if (!decoderData->Open(id)) throw std::bad_alloc();
  }
  importerID = id;
}

bool AsyncQelvex::FrameOfTime(std::int64_t time, std::uint32_t& frame) const {
  if (frameDuration <= 0 || time < 0 || !mediaFiles) return false;
  const std::int64_t number = time / frameDuration;
  if (number > std::int64_t(UINT32_MAX)) return false;
  frame = std::uint32_t(number);
  return FileHoldingClipFrame(*mediaFiles, frame) != nullptr;
}

DecodeRequest AsyncQelvex::MakeRequest(std::uint32_t frame, std::uint32_t pixelFormat) const {
  DecodeRequest request;
  request.mediaFiles = mediaFiles;
  request.frame = frame;
  request.importerID = importerID;
  request.streamIndex = streamIndex;
  request.pixelAspectRatio = pixelAspectRatio;
  request.width = frameWidth;
  request.height = frameHeight;
  request.pixelFormat = pixelFormat;
  request.decodeLock = decodeLock;
  request.decoderData = decoderData;
  return request;
}

int32_t AsyncQelvex::OnInitiateAsyncRead(SourceFrameRecord* source) {
  if (importerID == -1) return asyncResultNotSetUp;
  std::uint32_t frame = 0;
  // A time that names no frame of the clip is dropped here: nothing to
  // prepare, and OnGetFrame answers that the frame is not available.
  if (!source || !FrameOfTime(source->frameTime, frame)) return asyncResultDone;
  // The decoder writes the native format only; anything else asked for
  // (or nothing at all) is prepared in it.
  std::uint32_t pixelFormat = nativePixelFormat;
  if (source->formats && source->formatCount > 0) {
    const std::uint32_t wanted = source->formats[0].pixelFormat;
    if (wanted == PixelFormat_Compressed || wanted == PixelFormat_CompressedInfo) pixelFormat = wanted;
  }
  decodeQueue->Enqueue(MakeRequest(frame, pixelFormat));
  return asyncResultDone;
}

int32_t AsyncQelvex::OnCancelAsyncRead(SourceFrameRecord* source) {
  if (importerID == -1) return asyncResultNotSetUp;
  std::uint32_t frame = 0;
  if (!source || !FrameOfTime(source->frameTime, frame)) return asyncResultDone;
  decodeQueue->Cancel(MakeRequest(frame, nativePixelFormat));
  return asyncResultDone;
}

int32_t AsyncQelvex::OnFlush() {
  if (importerID == -1) return asyncResultNotSetUp;
  decodeQueue->CancelAll(importerID);
  return asyncResultDone;
}

int32_t AsyncQelvex::OnGetFrame(SourceFrameRecord* request) {
  if (importerID == -1) return asyncResultNotSetUp;
  if (!request || !request->outFrame) return asyncResultFrameUnavailable;
  if (OnlyFormat(*request, PixelFormat_CompressedInfo)) return BuildFormatDescription(*mediaFiles, request->outFrame);

  const FpixCacheSuite7* cache = Suites().fpixCache;
  std::uint32_t frame = 0;
  if (OnlyFormat(*request, PixelFormat_Compressed)) {
    if (!cache || !FrameOfTime(request->frameTime, frame)) return asyncResultFrameUnavailable;
    const RawFrameKey key = MakeRawFrameKey(std::uint32_t(importerID), std::uint32_t(streamIndex), frame);
    *request->outFrame = nullptr;
    if (cache->GetRawFrameFromCache(FormatKeyText(key).data(), request->outFrame) < 0) *request->outFrame = nullptr;
    if (!*request->outFrame) return asyncResultFrameUnavailable;
    if (gCompressedTrace.Enabled())
      gCompressedTrace.Send("OnGetFrame() returning compressed frame: " + std::to_string(frame) +
                            ", guid: " + tessel::utility::GuidToString(key));
    return asyncResultDone;
  }

  // Full-size frames in the native format only.
  if (request->formatCount < 0 || (request->formatCount > 0 && !request->formats)) return asyncResultFrameUnavailable;
  bool supplied = request->formatCount == 0;
  for (std::int32_t i = 0; i < request->formatCount && !supplied; ++i) {
    const FrameFormat& format = request->formats[i];
    supplied = (format.pixelFormat == 0 || format.pixelFormat == nativePixelFormat) &&
               (format.width == 0 || format.width == frameWidth) &&
               (format.height == 0 || format.height == frameHeight);
  }
  if (!supplied || !cache || !FrameOfTime(request->frameTime, frame)) return asyncResultFrameUnavailable;
  return cache->GetFrameFromCache(importerID, streamIndex, std::int32_t(frame), request->formatCount,
                                  request->formats, request->outFrame, nullptr, 0) < 0
             ? asyncResultFrameUnavailable
             : asyncResultDone;
}

}  // namespace Qelvex
