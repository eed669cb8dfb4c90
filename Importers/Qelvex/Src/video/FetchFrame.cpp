#include <string>

#include "Qelvex.h"
#include "Suites.h"
#include "clip/ClipFrames.h"
#include "index/PictureIndex.h"
#include "video/FetchFrame.h"
#include "video/ReadVideoFrame.h"
#include "video/StreamError.h"

namespace Qelvex {
namespace {

struct FetchSuites {
  const FpixSuite1* fpix;
  const FpixCreatorSuite3* creator;
  const FpixCacheSuite7* cache;
};

bool GetSuites(FetchSuites& suites) {
  const HostSuites& host = Suites();
  suites = {host.fpix, host.fpixCreator, host.fpixCache};
  return suites.fpix && suites.creator && suites.cache;
}

std::int32_t Fetch(const FetchContext& context, const FetchSuites& suites, const MediaFileDescriptor& descriptor,
                   std::uint32_t entryIndex, FpixHandle* outTarget, std::int32_t hShift, std::int32_t vShift,
                   int depth);

// A picture outside the clip's own entries has no clip frame: its number
// would be another file's frame (or wrap below 0), so it is cached by a text
// naming the instance, size, file and entry instead.
std::string OutsideClipKey(const FetchContext& context, const MediaFileDescriptor& descriptor,
                           std::uint32_t entryIndex, const FrameFormat& format) {
  return "Qelvex reference " + std::to_string(context.importerID) + "/" + std::to_string(context.streamIndex) + " " +
         std::to_string(format.width) + "x" + std::to_string(format.height) + " " +
         std::to_string(format.pixelFormat) + " entry " + std::to_string(entryIndex) + " of " +
         tessel::utility::UTF16to8(descriptor.mediaPath);
}

FpixHandle LookUp(const FetchContext& context, const FetchSuites& suites, const MediaFileDescriptor& descriptor,
                  std::uint32_t entryIndex, const FrameFormat& format) {
  FpixHandle buffer = nullptr;
  const std::int32_t result =
      EntryInClip(descriptor, entryIndex)
          ? suites.cache->GetFrameFromCache(context.importerID, context.streamIndex,
                                            std::int32_t(ClipFrameOfEntry(descriptor, entryIndex)), 1, &format,
                                            &buffer, nullptr, 0)
          : suites.cache->GetRawFrameFromCache(OutsideClipKey(context, descriptor, entryIndex, format).c_str(),
                                               &buffer);
  return result >= 0 ? buffer : nullptr;
}

void Store(const FetchContext& context, const FetchSuites& suites, const MediaFileDescriptor& descriptor,
           std::uint32_t entryIndex, const FrameFormat& format, FpixHandle buffer) {
  if (EntryInClip(descriptor, entryIndex))
    suites.cache->AddFrameToCache(context.importerID, context.streamIndex, buffer,
                                  std::int32_t(ClipFrameOfEntry(descriptor, entryIndex)), nullptr, 0);
  else
    suites.cache->AddRawFrameToCache(OutsideClipKey(context, descriptor, entryIndex, format).c_str(), buffer);
}

// The clip frame a stream error names: the entry's own, or for a picture
// outside the clip the nearest clip frame.
std::uint32_t ReportedFrame(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex) {
  if (EntryInClip(descriptor, entryIndex) || descriptor.frameCount == 0)
    return ClipFrameOfEntry(descriptor, entryIndex);
  return entryIndex < descriptor.frameOffset ? descriptor.startFrame
                                             : descriptor.startFrame + descriptor.frameCount - 1;
}

// A reference picture: from the cache when it is there, fetched otherwise.
std::int32_t GetReference(const FetchContext& context, const FetchSuites& suites,
                          const MediaFileDescriptor& descriptor, std::uint32_t entryIndex, const FrameFormat& format,
                          FpixHandle* outReference, std::int32_t hShift, std::int32_t vShift, int depth) {
  *outReference = LookUp(context, suites, descriptor, entryIndex, format);
  if (*outReference) return 0;
  return Fetch(context, suites, descriptor, entryIndex, outReference, hShift, vShift, depth + 1);
}

std::int32_t Fetch(const FetchContext& context, const FetchSuites& suites, const MediaFileDescriptor& descriptor,
                   std::uint32_t entryIndex, FpixHandle* outTarget, std::int32_t hShift, std::int32_t vShift,
                   int depth) {
  *outTarget = nullptr;
  DecoderInstanceData& decoder = *context.decoder;
  if (!decoder.mDataBuffer || depth > kMaxReferenceDepth) return kFetchFailed;

  const FrameFormat format{context.frameWidth >> hShift, context.frameHeight >> vShift, context.pixelFormat};
  const RK_PixelFormat layout = PlanarLayoutOf(context.pixelFormat);
  FpixHandle target = nullptr;
  if (suites.creator->CreatePixelBuffer(&target, FpixAccessReadWrite, format.pixelFormat, format.width, format.height,
                                        0, 0, context.aspectNumerator, context.aspectDenominator) < 0 ||
      !target)
    return kFetchFailed;

  std::uint32_t past = index::kNoReference, future = index::kNoReference;
  ReferencePair(descriptor, entryIndex, past, future);

  if (!decoder.mPrimed) {
    // The decoder learns the sequence from the clip's first I picture. A
    // damaged one does not stop decoding, as every later I picture carries
    // the sequence again. It is reported here only when it is the frame
    // asked for; otherwise it is reported once, when a reference chain or a
    // request decodes it into a buffer of its own.
    const std::uint32_t first = FirstIntraEntry(descriptor);
    if (!ReadVideoFrame(decoder, descriptor, first, nullptr, nullptr, target, layout, hShift, vShift) &&
        entryIndex == first)
      ReportStreamError(descriptor, ReportedFrame(descriptor, first));
    decoder.mPrimed = true;
    if (entryIndex == first) {
      Store(context, suites, descriptor, entryIndex, format, target);
      *outTarget = target;
      return 0;
    }
  }

  FpixHandle pastBuffer = nullptr, futureBuffer = nullptr;
  if (past != index::kNoReference) {
    const std::int32_t result =
        GetReference(context, suites, descriptor, past, format, &pastBuffer, hShift, vShift, depth);
    if (result != 0) {
      suites.fpix->Dispose(target);
      return result;
    }
  }
  if (future != index::kNoReference) {
    const std::int32_t result =
        GetReference(context, suites, descriptor, future, format, &futureBuffer, hShift, vShift, depth);
    if (result != 0) {
      suites.fpix->Dispose(target);
      suites.fpix->Dispose(pastBuffer);
      return result;
    }
  }

  if (!ReadVideoFrame(decoder, descriptor, entryIndex, pastBuffer, futureBuffer, target, layout, hShift, vShift))
    ReportStreamError(descriptor, ReportedFrame(descriptor, entryIndex));
  // Cached even when it failed, so the host does not ask for it again.
  Store(context, suites, descriptor, entryIndex, format, target);
  suites.fpix->Dispose(pastBuffer);
  suites.fpix->Dispose(futureBuffer);
  *outTarget = target;
  return 0;
}

}  // namespace

std::int32_t FetchFrame(const FetchContext& context, const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                        FpixHandle* outTarget, std::int32_t hShift, std::int32_t vShift) {
  if (!outTarget) return kFetchFailed;
  *outTarget = nullptr;
  FetchSuites suites;
  if (!context.decoder || !GetSuites(suites) || hShift < 0 || hShift > 2 || vShift < 0 || vShift > 1)
    return kFetchFailed;
  return Fetch(context, suites, descriptor, entryIndex, outTarget, hShift, vShift, 0);
}

std::int32_t FetchFrame(Qelvex& module, const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                        FpixHandle* outTarget, std::int32_t hShift, std::int32_t vShift) {
  FetchContext context;
  context.decoder = &module.mDecoder;
  context.importerID = module.mImporterID;
  context.streamIndex = module.mStreamIndex;
  context.pixelFormat = module.NativePixelFormat();
  context.frameWidth = std::uint32_t(module.mFrameWidth);
  context.frameHeight = std::uint32_t(module.mFrameHeight);
  context.aspectNumerator = module.mPixelAspectNumerator;
  context.aspectDenominator = module.mPixelAspectDenominator;
  return FetchFrame(context, descriptor, entryIndex, outTarget, hShift, vShift);
}

}  // namespace Qelvex
