// Selector 47: a decoded frame of the clip for a host time.
#include "Qelvex.h"
#include "Suites.h"
#include "async/RawFrame.h"
#include "clip/ClipFrames.h"
#include "video/FailureFill.h"
#include "video/FetchFrame.h"
#include "video/OutputFormat.h"

namespace Qelvex {

int32_t Qelvex::GetSourceVideo(ImportParam, ImportParam param2) {
  auto* request = reinterpret_cast<SourceFrameRecord*>(param2);
  if (!request || !request->outFrame) return resultBadRecord;
  if (mClosed) return resultFileClosed;
  // Nothing to deliver before the clip's properties are known, or for a clip
  // without media.
  if (mFrameDuration <= 0 || mFrameWidth <= 0 || mFrameHeight <= 0 || !mMediaFiles || mMediaFiles->empty())
    return resultNoMatchingFormat;

  // A time before the clip's start is its first frame.
  const int64_t time = request->frameTime < 0 ? 0 : request->frameTime;
  const int64_t frameNumber = time / mFrameDuration;
  uint32_t clipFrame = frameNumber > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(frameNumber);
  // Past the clip's end is the last file's last frame.
  const MediaFileDescriptor& lastFile = mMediaFiles->back();
  const MediaFileDescriptor* descriptor = uint64_t(clipFrame) >= uint64_t(lastFile.startFrame) + lastFile.frameCount
                                              ? &lastFile
                                              : FileHoldingClipFrame(*mMediaFiles, clipFrame);
  if (!descriptor || descriptor->frameCount == 0) return resultNoMatchingFormat;
  const uint32_t lastFrame = descriptor->startFrame + descriptor->frameCount - 1;
  if (clipFrame > lastFrame) clipFrame = lastFrame;

  const uint32_t native = NativePixelFormat();
  const OutputChoice choice = ChooseOutputFormat(request->formats, request->formatCount, native,
                                                 uint32_t(mFrameWidth), uint32_t(mFrameHeight));
  if (choice.kind == OutputChoice::kCompressed)
    return GetCompressedFrame(*this, *descriptor, clipFrame, request->outFrame);
  if (choice.kind == OutputChoice::kNone) return resultNoMatchingFormat;

  const FrameFormat format{uint32_t(mFrameWidth) >> choice.hShift, uint32_t(mFrameHeight) >> choice.vShift, native};
  if (const FpixCacheSuite7* cache = Suites().fpixCache) {
    FpixHandle cached = nullptr;
    if (cache->GetFrameFromCache(mImporterID, mStreamIndex, int32_t(clipFrame), 1, &format, &cached, nullptr, 0) >=
            0 &&
        cached) {
      *request->outFrame = cached;
      return resultSuccess;
    }
  }

  FpixHandle frame = nullptr;
  if (FetchFrame(*this, *descriptor, EntryOfClipFrame(*descriptor, clipFrame), &frame, choice.hShift,
                 choice.vShift) == 0 &&
      frame) {
    *request->outFrame = frame;
    return resultSuccess;
  }
  frame = CreateFailureFrame(native, format.width, format.height, mPixelAspectNumerator, mPixelAspectDenominator);
  if (!frame) return resultOutOfMemory;
  *request->outFrame = frame;
  return resultSuccess;
}

}  // namespace Qelvex
