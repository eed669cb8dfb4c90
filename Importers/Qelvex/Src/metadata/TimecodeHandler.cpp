#include <cstring>

#include "Qelvex.h"
#include "metadata/BimTimecode.h"
#include "metadata/HalfStep.h"

namespace Qelvex {

int32_t Qelvex::GetTimecode(ImportParam, ImportParam param2) {
  auto* record = reinterpret_cast<ImportTimecodeRec*>(param2);
  if (!record) return resultBadRecord;
  if (!mMediaFiles || mMediaFiles->empty()) return resultNoTimecode;
  const MediaFileDescriptor& first = mMediaFiles->front();

  std::uint8_t bytes[kBimTimecodeSize];
  if (!ReadBimTimecode(first, bytes) || !IsDecimalBimTimecode(bytes)) return resultNoTimecode;

  const bool halfStep = IsHalfStepClip(first.mediaPath, mFrameRateNumerator, mFrameRateDenominator);
  const TimecodeText text = FormatBimTimecode(bytes, halfStep);

  std::memset(record->timecode, 0, sizeof record->timecode);
  std::memcpy(record->timecode, text.data(), text.size());
  record->timeScale = mFrameRateNumerator;
  record->sampleSize = mFrameRateDenominator;
  std::memcpy(record->altTimecode, record->timecode, sizeof record->altTimecode);
  record->altTimeScale = record->timeScale;
  record->altSampleSize = record->sampleSize;
  return resultSuccess;
}

}  // namespace Qelvex
