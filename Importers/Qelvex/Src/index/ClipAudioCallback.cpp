// The audio handler's read function for the module instance.
#include "ImporterSDK.h"
#include "Qelvex.h"
#include "index/ClipAudioReader.h"
#include "index/PictureIndex.h"

namespace Qelvex {

static_assert(kAudioReadFailed == resultAudioReadFailed, "the reader's failure is the request's answer");

std::int32_t ReadClipAudioCallback(void* context, Importer::AudioHandler* handler, std::int64_t position,
                                   std::uint32_t framesWanted, std::uint8_t* destination, std::uint32_t* framesRead) {
  auto* module = static_cast<Qelvex*>(context);
  if (!module || !handler || !framesRead) return resultNoInstance;
  if (!module->mMediaFiles) {
    *framesRead = 0;
    return 0;
  }
  return ReadClipAudio(*module->mMediaFiles, handler->TotalFrames(), handler->BytesPerSample(),
                       handler->SourceChannelCount(), position, framesWanted, destination, *framesRead);
}

}  // namespace Qelvex
