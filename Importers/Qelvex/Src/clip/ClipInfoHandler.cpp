// Clip properties (selector 37): the clip's format from its first media
// file's non-real-time XML and its audio from the picture index, into the
// host's file-information record, the instance and its audio handler.
#include <algorithm>

#include "LocalizedText.h"
#include "Qelvex.h"
#include "Suites.h"
#include "clip/ClipProperties.h"
#include "index/ClipAudioReader.h"
#include "index/PictureIndex.h"
#include "tesselmedia/TickTime.h"

namespace Qelvex {
namespace {

constexpr std::uint32_t kAudioRawBufferBytes = 32768;
constexpr std::int32_t kAudioSampleRate = 48000;
// Big-endian signed integer samples.
constexpr std::uint32_t kSampleTypeBigEndianInteger = 3;

std::int64_t TicksPerSecond() {
  std::int64_t ticks = 0;
  if (const VistrelTimeSuite1* time = Suites().time)
    if (time->GetTicksPerSecond && time->GetTicksPerSecond(&ticks) == 0 && ticks > 0) return ticks;
  return tesselmedia::kTicksPerSecond;
}

}  // namespace

int32_t Qelvex::GetClipInfo(ImportParam param1, ImportParam param2) {
  auto* info = reinterpret_cast<ImportFileInfoRec*>(param1);
  const auto* clip = reinterpret_cast<const ImportClipInfoRec*>(param2);
  if (!info) return resultBadRecord;
  if (!mMediaFiles || mMediaFiles->empty()) return resultNoClipInfo;
  MediaFileList& files = *mMediaFiles;

  ClipFormat format;
  switch (ReadClipFormat(files.front().xmlPath, format)) {
    case ClipFormatStatus::kOk: break;
    case ClipFormatStatus::kNoDocument:
    case ClipFormatStatus::kMissingElement: return resultNoClipInfo;
    default: return resultUnknownFormat;
  }

  // Audio as the first file stores it; every file of a clip is alike.
  IndexHeader header;
  std::uint32_t channels = 0;
  std::uint32_t bytesPerSample = 2;
  if (ReadIndexHeader(files.front(), header)) {
    channels = ClipAudioChannels(header.audioLayoutCode);
    bytesPerSample = AudioBytesPerSample(header.audioSampleSizeCode);
  }
  if (format.hasAudioFormat) channels = std::min(channels, format.audioChannels);
  std::int64_t audioFrames = 0;
  std::int64_t clipFrames = 0;
  for (MediaFileDescriptor& d : files) {
    audioFrames += d.audioFrameCount;
    clipFrames += d.frameCount;
    d.progressive = format.progressive;
    d.bitrate = format.bitrate;
    d.pictureRateNumerator = format.timeScale;
    d.pictureRateDenominator = format.sampleSize;
  }
  const bool hasAudio = channels > 0 && audioFrames > 0;

  mStreamIndex = clip ? clip->streamIndex : 0;
  mFrameWidth = std::int32_t(format.width);
  mFrameHeight = std::int32_t(format.height);
  mPixelAspectNumerator = std::uint32_t(format.pixelAspectNumerator);
  mPixelAspectDenominator = std::uint32_t(format.pixelAspectDenominator);
  mFrameRateNumerator = format.timeScale;
  mFrameRateDenominator = format.sampleSize;
  mFrameDuration = TicksPerSecond() * format.sampleSize / format.timeScale;

  // Without audio the handler still gets one channel and no frames, so an
  // audio request delivers silence instead of dividing by zero.
  mAudioHandler.SetChannelCounts(hasAudio ? channels : 1, hasAudio ? channels : 1);
  mAudioHandler.SetBytesPerSample(bytesPerSample);
  mAudioHandler.SetRawBufferSize(kAudioRawBufferBytes);
  mAudioHandler.SetSampleType(kSampleTypeBigEndianInteger);
  mAudioHandler.SetTotalFrames(hasAudio ? audioFrames : 0);
  mAudioHandler.SetReadFunction(&ReadClipAudioCallback);

  ImportFileInfoRec out{};
  out.hasVideo = 1;
  out.width = mFrameWidth;
  out.height = mFrameHeight;
  out.pixelAspectNumerator = format.pixelAspectNumerator;
  out.pixelAspectDenominator = format.pixelAspectDenominator;
  out.frameRateTimeScale = format.timeScale;
  out.frameRateSampleSize = format.sampleSize;
  out.frameDuration = mFrameDuration;
  out.fieldOrder = format.progressive ? fieldOrderProgressive : fieldOrderUpperFirst;
  out.pixelFormat = NativePixelFormat();
  out.durationFrames = clipFrames;
  out.videoBitrate = files.back().bitrate;
  CopyToField(tessel::utility::UTF16to8(format.codecName), out.codecName, sizeof out.codecName);
  out.hasAudio = hasAudio ? 1 : 0;
  out.audioSampleRate = hasAudio ? kAudioSampleRate : 0;
  out.audioChannels = hasAudio ? std::int32_t(channels) : 0;
  out.audioBitsPerSample = hasAudio ? std::int32_t(bytesPerSample * 8) : 0;
  out.audioSampleFrames = hasAudio ? audioFrames : 0;
  *info = out;
  return resultSuccess;
}

}  // namespace Qelvex
