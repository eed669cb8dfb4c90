// WAV files of the clip's audio (libsndfile), at the bit depth the clip
// stores. The importer delivers 16-bit samples as s / 32768 and 24-bit ones
// as s / 8388608, so scaling back gives the stored integers exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace QelvexCli {

// The stored sample of a delivered one: round(value * 2^(bits-1)), clamped
// to the bit depth's range.
int32_t FloatToSample(float value, int32_t bits);

class WavWriter {
 public:
  // channels 1 or more, bits 16 or 24. With a time reference (sample
  // frames since midnight of the first sample) the file is a broadcast
  // wave: a bext chunk carries it. Throws Failure.
  WavWriter(const std::string& path, int32_t channels, int32_t sampleRate, int32_t bits,
            std::optional<int64_t> timeReference = std::nullopt);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // frames sample frames, one array per channel. Throws Failure.
  void Write(const std::vector<std::vector<float>>& channels, size_t frames);
  void Close();

 private:
  std::string mPath;
  int32_t mChannels;
  int32_t mBits;
  SNDFILE* mFile = nullptr;
  std::vector<int32_t> mInterleaved;
};

}  // namespace QelvexCli
