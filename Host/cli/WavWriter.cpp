#include "WavWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "FileProblem.h"

#include "CommandError.h"

namespace QelvexCli {

int32_t FloatToSample(float value, int32_t bits) {
  const int32_t full = int32_t(1) << (bits - 1);
  if (!(value == value)) return 0;  // NaN
  const double scaled = std::nearbyint(double(value) * double(full));
  return int32_t(std::clamp(scaled, -double(full), double(full - 1)));
}

WavWriter::WavWriter(const std::string& path, int32_t channels, int32_t sampleRate, int32_t bits,
                     std::optional<int64_t> timeReference)
    : mPath(path), mChannels(channels), mBits(bits) {
  if (channels < 1 || (bits != 16 && bits != 24) || sampleRate <= 0)
    throw Failure(path + ": cannot write audio of " + std::to_string(channels) + " channels at " +
                  std::to_string(bits) + " bits");
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
  mFile = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!mFile) throw Failure(path + ": " + WriteProblem(path));
  if (timeReference) {
    // Set before any sample: the chunk goes ahead of the data.
    SF_BROADCAST_INFO bext{};
    const uint64_t reference = uint64_t(std::max<int64_t>(*timeReference, 0));
    bext.time_reference_low = uint32_t(reference & 0xffffffffu);
    bext.time_reference_high = uint32_t(reference >> 32);
    bext.version = 1;
    std::snprintf(bext.originator, sizeof bext.originator, "%s", "qelvex");
    if (sf_command(mFile, SFC_SET_BROADCAST_INFO, &bext, sizeof bext) != SF_TRUE) {
      sf_close(mFile);
      mFile = nullptr;
      throw Failure(path + ": the time reference could not be written");
    }
  }
}

WavWriter::~WavWriter() {
  if (mFile) sf_close(mFile);
}

void WavWriter::Write(const std::vector<std::vector<float>>& channels, size_t frames) {
  if (!mFile) throw Failure(mPath + ": already closed");
  mInterleaved.resize(frames * size_t(mChannels));
  // libsndfile takes ints as the top bits of a 32-bit word.
  const int shift = 32 - mBits;
  for (size_t c = 0; c < size_t(mChannels); ++c) {
    const float* in = c < channels.size() ? channels[c].data() : nullptr;
    for (size_t i = 0; i < frames; ++i)
      mInterleaved[i * size_t(mChannels) + c] = int32_t(uint32_t(in ? FloatToSample(in[i], mBits) : 0) << shift);
  }
  if (sf_writef_int(mFile, mInterleaved.data(), sf_count_t(frames)) != sf_count_t(frames))
    throw Failure(mPath + ": the audio could not be written (is the disk full?)");
}

void WavWriter::Close() {
  if (!mFile) return;
  SNDFILE* file = mFile;
  mFile = nullptr;
  if (sf_close(file) != 0) throw Failure(mPath + ": the file could not be finished");
}

}  // namespace QelvexCli
