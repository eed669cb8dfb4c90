// The audio handler: turns stored audio (interleaved frames of fixed-width
// integer or float samples, either byte order) into the host's form, one
// array of 32-bit floats per channel, integers scaled so that their full
// range maps onto -1.0 .. +1.0.
//
// It owns a raw buffer (samples as read) and a normalised buffer
// (interleaved floats), refills both through the owner's read function and
// serves requests from the normalised buffer. Positions count sample frames
// from the start of the clip. The handler has no lock: its owner sends one
// request at a time through it.
//
// Configuration, in this order: SetChannelCounts, SetBytesPerSample,
// SetRawBufferSize, SetSampleType, SetTotalFrames, SetReadFunction.
#pragma once

#include <cstdint>
#include <vector>

#include "AudioKernels/SampleRules.h"

namespace Importer {

class AudioHandler;

// Fills `dst` with up to `framesWanted` interleaved frames in the stored
// format, starting at clip frame `position`. Returns 0 on success, 38 when
// the audio data ended before `framesWanted` frames, any other value for an
// error. On 0 and 38 it has set *framesRead (0 when nothing was read).
// `context` is the one given to TransferToAudioBuffer.
using AudioReadFunction = int32_t (*)(void* context, AudioHandler* handler, int64_t position, uint32_t framesWanted,
                                      uint8_t* dst, uint32_t* framesRead);

// Result of a refill that found no frames at the position.
constexpr int32_t kAudioDataEnded = 38;

class AudioHandler {
 public:
  // Held window value that no realistic position lies in.
  static constexpr int64_t kNoWindow = 2147483647;

  AudioHandler();
  ~AudioHandler();
  AudioHandler(const AudioHandler&) = delete;
  AudioHandler& operator=(const AudioHandler&) = delete;

  // Channels in the stored frames, and channels delivered to the host (the
  // first `output` of them). An output count above the source count is cut
  // to the source count.
  void SetChannelCounts(uint32_t source, uint32_t output);
  // Width of one stored sample: 1, 2, 3, 4 or 8 bytes.
  void SetBytesPerSample(uint32_t bytes) { mBytesPerSample = bytes; }
  // Sizes the raw buffer and derives the refill capacity from it; empties
  // the held window and the continuation position.
  void SetRawBufferSize(uint32_t bytes);
  // Sample type 0..5 (see SampleTypeToFormat) with the bytes per sample
  // already set; an unsupported combination leaves the format unchanged.
  void SetSampleType(uint32_t sampleType);
  void SetTotalFrames(int64_t frames) { mTotalFrames = frames; }
  void SetReadFunction(AudioReadFunction fn) { mReadFunction = fn; }

  int64_t TotalFrames() const { return mTotalFrames; }
  uint32_t SourceChannelCount() const { return mSourceChannels; }
  uint32_t OutputChannelCount() const { return mOutputChannels; }
  uint32_t BytesPerSample() const { return mBytesPerSample; }
  uint32_t SampleFormat() const { return mSampleFormat; }
  uint32_t FramesHeld() const { return mFramesHeld; }
  uint32_t Capacity() const { return mCapacity; }  // samples per refill
  int64_t BufferStart() const { return mBufferStart; }
  int64_t NextPosition() const { return mNextPosition; }
  void SetNextPosition(int64_t position) { mNextPosition = position; }
  AudioReadFunction ReadFunction() const { return mReadFunction; }
  size_t RawBufferSize() const { return mRawBuffer.size(); }

  // A negative request continues the previous one: the next position.
  int64_t ResolveStartPosition(int64_t requested) const { return requested < 0 ? mNextPosition : requested; }

  // Shortens `count` so that the request ends at the total frames (never
  // below 0). True when the request reaches the end, also exactly.
  bool ClipRequestToEnd(uint32_t& count, int64_t position) const;

  // Copies what the normalised buffer holds of the request [position,
  // position + remaining) into the host's arrays (one per output channel) at
  // index `written`, and advances all three. Outside the held window it
  // moves nothing.
  void TransferFromAudioBuffer(float* const* channels, int64_t& position, uint32_t& remaining, uint32_t& written);

  // Refills both buffers with the frames from `position` on. Returns the
  // read function's result when it is not 0 (the window is then empty, so a
  // later request reads again), and 38 when it reports success with no
  // frames. When the data ended part way (38), the frames that were read are
  // converted and held.
  int32_t TransferToAudioBuffer(int64_t position, void* context);

 private:
  // Converts the first `samples` raw samples (fewer when the raw buffer is
  // shorter) and answers how many it wrote.
  uint32_t Normalise(uint32_t samples);
  // Frames the held window really covers (never more than the buffer holds).
  uint32_t HeldFrames() const;

  int64_t mTotalFrames = -1;
  uint32_t mSourceChannels = 0;
  uint32_t mOutputChannels = 0;
  uint32_t mBytesPerSample = 2;
  uint32_t mSampleFormat = AudioKernels::kSampleS16LE;
  uint32_t mFramesHeld = 0xFFFFFFFFu;
  uint32_t mCapacity = 0xFFFFFFFFu;
  int64_t mBufferStart = -1;
  int64_t mNextPosition = -1;
  AudioReadFunction mReadFunction = nullptr;
  std::vector<uint8_t> mRawBuffer;
  std::vector<float> mNormalisedBuffer;
};

// The sample format for a sample type (0..5) and a sample width, or 0 when
// the pair is not supported.
uint32_t SampleTypeToFormat(uint32_t sampleType, uint32_t bytesPerSample);

}  // namespace Importer

using Importer::AudioHandler;
