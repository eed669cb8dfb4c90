#include "video/DecoderInstanceData.h"

#include "Suites.h"
#include "index/PictureIndex.h"
#include "video/DecoderServices.h"

namespace Qelvex {

bool DecoderInstanceData::Open(std::int32_t importerID) {
  Close();
  const HostSuites& suites = Suites();
  DecoderServices services;
  services.fpixCacheSuite = suites.fpixCache;
  services.fpixCreator2Suite = suites.fpixCreator;
  services.fpixSuite = suites.fpix;
  services.timeSuite = suites.time;
  services.mediaAcceleratorSuite = suites.mediaAccelerator;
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
