#include "video/DecoderInstanceData.h"

#include "ImporterSuites.h"
#include "Suites.h"
#include "index/PictureIndex.h"
#include "video/DecoderServices.h"

namespace Qelvex {

bool DecoderInstanceData::Open(std::int32_t importerID) {
  Close();
  static SuiteSlot sFpix(kFpixSuite);
  static SuiteSlot sFpixCreator(kFpixCreator2Suite);
  static SuiteSlot sFpixCache(kFpixCacheSuite);
  static SuiteSlot sTime(kTimeSuite);
  static SuiteSlot sAccelerator(kMediaAcceleratorSuite);
  DecoderServices services;
  services.fpixCacheSuite = sFpixCache.Get();
  services.fpixCreator2Suite = sFpixCreator.Get();
  services.fpixSuite = sFpix.Get();
  services.timeSuite = sTime.Get();
  services.mediaAcceleratorSuite = sAccelerator.Get();
  services.importerID = importerID;

  StreamDecoder_Handle handle = nullptr;
  std::uint8_t* buffer = nullptr;
  StreamDecoder_OpenBufferInstance(&services, index::kMaxPictureSize, &handle, &buffer);
  if (!buffer) {
    if (handle) StreamDecoder_CloseFile(handle);
    return false;
  }
  mHandle = handle;
  mDataBuffer = buffer;
  return true;
}

void DecoderInstanceData::Close() {
  if (mHandle) StreamDecoder_CloseFile(mHandle);
  mHandle = nullptr;
  mDataBuffer = nullptr;
  mPrimed = false;
}

}  // namespace Qelvex
