#include "async/RawFrame.h"

#include <string>

#include "Gantri/File.h"
#include "Qelvex.h"
#include "Suites.h"
#include "async/RawFrameKey.h"
#include "clip/ClipFrames.h"
#include "index/PictureIndex.h"
#include "tessel/Trace.h"

namespace Qelvex {
namespace {

tessel::debug::TraceGate gPushTrace("Torvane", 7);
tessel::debug::TraceGate gFoundTrace("Torvane", 7);

}  // namespace

bool PushRawFrame(const MediaFileDescriptor& file, std::uint32_t pixelFormat, std::int32_t importerID,
                  std::int32_t streamIndex, std::uint32_t clipFrame, FpixHandle* outFrame) {
  if (!outFrame) return false;
  *outFrame = nullptr;
  const HostSuites& suites = Suites();
  const FpixSuite1* fpix = suites.fpix;
  const FpixCreatorSuite3* creator = suites.fpixCreator;
  const FpixCacheSuite7* cache = suites.fpixCache;
  if (!fpix || !creator || !cache) return false;

  // Only the clip's own frames have a picture of their own to hand over.
  const std::uint32_t position = clipFrame - file.startFrame;
  if (clipFrame < file.startFrame || position >= file.frameCount) return false;
  const std::uint32_t entryIndex = EntryOfClipFrame(file, clipFrame);
  IndexEntry entry;
  if (!ReadIndexEntry(file, entryIndex, entry)) return false;
  const std::uint32_t size = entry.pictureSize;
  if (size == 0 || size > index::kMaxPictureSize || !file.readLock) return false;

  FpixHandle buffer = nullptr;
  if (creator->CreateCustomPixelBuffer(&buffer, FpixAccessReadWrite, pixelFormat, 1, 1, 1, 1, size) < 0 || !buffer)
    return false;
  char* data = nullptr;
  if (fpix->GetPixels(buffer, FpixAccessReadWrite, &data) < 0 || !data) {
    fpix->Dispose(buffer);
    return false;
  }

  // Held until the frame is back from the cache, so reads of one file never
  // interleave and a second push of the frame waits for this one.
  tessel::threads::RecursiveMutexLock lock(*file.readLock);
  const boost::shared_ptr<Gantri::File> media = file.file;
  if (!media || !media->IsOpen() || media->Read(entry.pictureOffset, data, size) != size) {
    fpix->Dispose(buffer);
    return false;
  }
  StampGopTimecode(file, entryIndex, reinterpret_cast<std::uint8_t*>(data), size);

  const RawFrameKey key = MakeRawFrameKey(std::uint32_t(importerID), std::uint32_t(streamIndex), clipFrame);
  const RawFrameKeyText text = FormatKeyText(key);
  cache->AddRawFrameToCache(text.data(), buffer);
  if (gPushTrace.Enabled())
    gPushTrace.Send("Pushed raw frame " + std::to_string(clipFrame) + " into cache, size: " + std::to_string(size) +
                    ", frame ID: " + tessel::utility::GuidToString(key));
  fpix->Dispose(buffer);  // the cache keeps its own reference

  return cache->GetRawFrameFromCache(text.data(), outFrame) >= 0 && *outFrame;
}

std::int32_t GetCompressedFrame(Qelvex& module, const MediaFileDescriptor& file, std::uint32_t clipFrame,
                                FpixHandle* outFrame) {
  if (!outFrame) return resultCompressedFrameUnavailable;
  *outFrame = nullptr;
  const FpixCacheSuite7* cache = Suites().fpixCache;
  if (!cache) return resultCompressedFrameUnavailable;
  const RawFrameKey key =
      MakeRawFrameKey(std::uint32_t(module.mImporterID), std::uint32_t(module.mStreamIndex), clipFrame);
  const RawFrameKeyText text = FormatKeyText(key);
  if (cache->GetRawFrameFromCache(text.data(), outFrame) < 0) *outFrame = nullptr;
  if (!*outFrame)
    return PushRawFrame(file, PixelFormat_Compressed, module.mImporterID, module.mStreamIndex, clipFrame, outFrame)
               ? resultSuccess
               : resultCompressedFrameUnavailable;
  if (gFoundTrace.Enabled())
    gFoundTrace.Send("Compressed frame found in cache, guid: " + tessel::utility::GuidToString(key));
  return resultSuccess;
}

}  // namespace Qelvex
