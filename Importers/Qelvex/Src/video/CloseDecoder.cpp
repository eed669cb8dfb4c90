#include "Gantri/File.h"
#include "Qelvex.h"
#include "video/FrameFetch.h"

namespace Qelvex {

void CloseDecoder(DecoderInstanceData& decoder) {
  if (decoder.mShared)
    return;
  if (decoder.mHandle)
    StreamDecoder_CloseFile(decoder.mHandle);
  decoder.mHandle = nullptr;
  decoder.mDataBuffer = nullptr;
  decoder.mPrimed = false;
}

void CloseDecoder(Qelvex& module) {
  if (module.mMediaFiles) {
    for (MediaFileDescriptor& descriptor : *module.mMediaFiles) {
      tessel::threads::RecursiveMutexLock lock(*descriptor.readLock);
      if (descriptor.file && descriptor.file->IsOpen())
        descriptor.file->Close();
    }
  }
  DecoderInstanceData decoder{module.mDecoderHandle, module.mDecoderBuffer, module.mDecoderPrimed, false};
  CloseDecoder(decoder);
  module.mDecoderHandle = decoder.mHandle;
  module.mDecoderBuffer = decoder.mDataBuffer;
  module.mDecoderPrimed = decoder.mPrimed;
}

}  // namespace Qelvex
