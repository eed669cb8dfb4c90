// The host's audio request: `frameCount` sample frames of the clip's audio
// from `position` (or from where the previous request ended when the
// position is negative), one float array per output channel.
#include "Qelvex.h"

namespace Qelvex {

// No close or properties request runs beside it (the dispatcher's lock).
int32_t Qelvex::ImportAudio(ImportAudioRec* request) {
  if (mClosed) return resultFileClosed;
  AudioHandler& audio = mAudioHandler;
  float* const* channels = request->buffers;

  uint32_t remaining = request->frameCount;
  uint32_t written = 0;
  int64_t position = audio.ResolveStartPosition(request->position);
  const bool reachedEnd = audio.ClipRequestToEnd(remaining, position);

  if (position > audio.TotalFrames()) {
    audio.SetNextPosition(-1);
    return resultAudioPastEnd;
  }

  bool dataEnded = false;
  while (remaining > 0) {
    audio.TransferFromAudioBuffer(channels, position, remaining, written);
    if (dataEnded || remaining == 0) break;
    // The next refill starts exactly at the first frame not yet delivered.
    const int32_t r = audio.TransferToAudioBuffer(position, this);
    if (r == Importer::kAudioDataEnded) {
      dataEnded = true;
    } else if (r != 0) {
      audio.SetNextPosition(-1);
      return r;
    }
  }

  if (reachedEnd || dataEnded) {
    for (uint32_t c = 0; c < audio.OutputChannelCount(); ++c)
      for (uint32_t i = written; i < request->frameCount; ++i) channels[c][i] = 0.0f;
  }

  audio.SetNextPosition(position >= audio.TotalFrames() ? -1 : position);
  return resultSuccess;
}

}  // namespace Qelvex
