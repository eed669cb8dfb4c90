#include "AudioHandler.h"

#include <algorithm>
#include <mutex>

#include "AudioKernels/AudioKernels.h"
#include "tessel/CodeProfiler.h"

namespace Importer {
namespace {

using tessel::debug::CodeProfiler;
using tessel::debug::CodeProfilerManager;
using tessel::debug::ProfileDataLog;

// A profiled scope's log: created once, and handed out only while
// conditional profiling runs at the default volume or above.
struct ScopeLog {
  const char* name;
  std::once_flag once{};
  ProfileDataLog* log = nullptr;

  ProfileDataLog* Get() {
    CodeProfilerManager& manager = CodeProfilerManager::Get();
    if (!manager.IsConditionalProfiling() || manager.GetProfilingVolume() < CodeProfilerManager::kDefaultVolume)
      return nullptr;
    std::call_once(once, [&] { log = manager.CreateNewProfileDataLog(name, CodeProfilerManager::kDefaultVolume); });
    return log;
  }
};

ScopeLog gTransferFromLog{"AudioHandler::TransferFromAudioBuffer"};
ScopeLog gTransferToLog{"AudioHandler::TransferToAudioBuffer"};

}  // namespace

uint32_t SampleTypeToFormat(uint32_t sampleType, uint32_t bytesPerSample) {
  using namespace AudioKernels;
  // Rows: sample type; columns: 1, 2, 3, 4, 8 bytes. 0 = unsupported.
  static const uint32_t kTable[6][5] = {
      {kSampleU8, kSampleS16LE, kSampleS24LE, kSampleS32LE, 0},  // integer, little-endian, 8-bit unsigned
      {0, 0, 0, kSampleF32LE, kSampleF64LE},                     // float, little-endian
      {kSampleNone, kSampleNone, kSampleNone, kSampleNone, kSampleNone},
      {kSampleS8, kSampleS16BE, kSampleS24BE, kSampleS32BE, 0},  // integer, big-endian, 8-bit signed
      {0, 0, 0, kSampleF32BE, 0},                                // float, big-endian
      {kSampleS8, kSampleS16LE, kSampleS24LE, kSampleS32LE, 0},  // signed integer, little-endian
  };
  int column = -1;
  switch (bytesPerSample) {
    case 1: column = 0; break;
    case 2: column = 1; break;
    case 3: column = 2; break;
    case 4: column = 3; break;
    case 8: column = 4; break;
    default: break;
  }
  if (sampleType > 5 || column < 0) return 0;
  return kTable[sampleType][column];
}

AudioHandler::AudioHandler() = default;
AudioHandler::~AudioHandler() = default;

void AudioHandler::SetChannelCounts(uint32_t source, uint32_t output) {
  mSourceChannels = source;
  // More outputs than stored channels would read past each frame.
  mOutputChannels = std::min(output, source);
}

void AudioHandler::SetRawBufferSize(uint32_t bytes) {
  mRawBuffer.assign(bytes, 0);
  const uint32_t frameBytes = mBytesPerSample * mSourceChannels;
  const uint32_t capacityFrames = frameBytes ? bytes / frameBytes : 0;
  mFramesHeld = capacityFrames;
  mCapacity = capacityFrames * mSourceChannels;
  mBufferStart = kNoWindow;
  mNextPosition = -1;
  // Allocated now so that refills do not allocate; it holds no frames until
  // the first refill.
  mNormalisedBuffer.clear();
  mNormalisedBuffer.reserve(mCapacity);
}

void AudioHandler::SetSampleType(uint32_t sampleType) {
  if (const uint32_t format = SampleTypeToFormat(sampleType, mBytesPerSample)) mSampleFormat = format;
}

bool AudioHandler::ClipRequestToEnd(uint32_t& count, int64_t position) const {
  // In 128 bits: the host's position may be anywhere in the 64-bit range.
  if (__int128(position) + count < mTotalFrames) return false;
  const __int128 left = __int128(mTotalFrames) - position;
  count = left < 0 ? 0 : uint32_t(left);
  return true;
}

uint32_t AudioHandler::HeldFrames() const {
  if (mSourceChannels == 0) return 0;
  return uint32_t(std::min<size_t>(mFramesHeld, mNormalisedBuffer.size() / mSourceChannels));
}

void AudioHandler::TransferFromAudioBuffer(float* const* channels, int64_t& position, uint32_t& remaining,
                                           uint32_t& written) {
  CodeProfiler scope(gTransferFromLog.Get());
  const int64_t end = mBufferStart + HeldFrames();
  if (position < mBufferStart || position >= end) return;

  uint32_t count = remaining;
  if (position + int64_t(count) > end) count = uint32_t(end - position);
  const uint32_t stride = mSourceChannels;
  const float* from = mNormalisedBuffer.data() + size_t(position - mBufferStart) * stride;

  if (mOutputChannels == stride) {
    const uint32_t block = count & ~(AudioKernels::DeinterleaveBlock(stride) - 1);  // a power of two
    if (block) {
      if (AudioKernels::HasPackedKernel(stride)) {
        AudioKernels::DeinterleavePacked(stride, channels, from, block, written);
      } else {
        for (uint32_t first = 0; first < stride;) {
          const uint32_t group = AudioKernels::StridedGroup(stride - first);
          AudioKernels::DeinterleaveStrided(group, channels + first, from + first, block, stride * 4, written);
          first += group;
        }
      }
      count -= block;
      remaining -= block;
      position += block;
      written += block;
      from += size_t(block) * stride;
    }
  }

  for (uint32_t c = 0; c < mOutputChannels; ++c) {
    float* out = channels[c] + written;
    for (uint32_t i = 0; i < count; ++i) out[i] = from[c + size_t(i) * stride];
  }
  remaining -= count;
  position += count;
  written += count;
}

int32_t AudioHandler::TransferToAudioBuffer(int64_t position, void* context) {
  CodeProfiler scope(gTransferToLog.Get());
  mBufferStart = position;
  const uint32_t capacityFrames = mSourceChannels ? mCapacity / mSourceChannels : 0;
  const size_t frameBytes = size_t(mBytesPerSample) * mSourceChannels;
  // An unconfigured handler has nowhere to read into: it holds nothing.
  if (!mReadFunction || capacityFrames == 0 || size_t(capacityFrames) * frameBytes > mRawBuffer.size()) {
    mFramesHeld = 0;
    mNormalisedBuffer.clear();
    return kAudioDataEnded;
  }
  // Within the reserved capacity: no allocation. What the conversion does
  // not overwrite is zeroed below, so the buffer is written once per refill.
  mNormalisedBuffer.resize(mCapacity);

  uint32_t framesRead = 0;
  const int32_t result = mReadFunction(context, this, position, capacityFrames, mRawBuffer.data(), &framesRead);
  if (result != 0 && result != kAudioDataEnded) {
    // Nothing is held, so a retry at this position reads again instead of
    // being served silence.
    mFramesHeld = 0;
    std::fill(mNormalisedBuffer.begin(), mNormalisedBuffer.end(), 0.0f);
    return result;
  }
  mFramesHeld = std::min(framesRead, capacityFrames);
  const uint32_t converted = Normalise(mFramesHeld * mSourceChannels);
  std::fill(mNormalisedBuffer.begin() + converted, mNormalisedBuffer.end(), 0.0f);
  if (result == 0 && mFramesHeld == 0) return kAudioDataEnded;
  return result;
}

uint32_t AudioHandler::Normalise(uint32_t samples) {
  const uint32_t format = mSampleFormat;
  const uint32_t width = AudioKernels::StoredSampleBytes(format);
  if (width == 0) return 0;  // no conversion: the held samples read as silence
  samples = uint32_t(std::min<size_t>(samples, mRawBuffer.size() / width));
  float* dst = mNormalisedBuffer.data();
  const uint8_t* src = mRawBuffer.data();
  const uint32_t block = samples - samples % AudioKernels::ConversionBlock(format);
  if (block) AudioKernels::Convert(format, dst, src, block);
  AudioKernels::ConvertSamplesScalar(format, dst + block, src + size_t(block) * width, samples - block);
  return samples;
}

}  // namespace Importer
