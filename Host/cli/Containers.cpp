#include "Containers.h"

#include <cctype>

namespace QelvexCli {

std::optional<Container> ContainerForPath(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "mov") return Container::Mov;
  if (extension == "mxf") return Container::Mxf;
  if (extension == "mkv") return Container::Matroska;
  if (extension == "mp4") return Container::Mp4;
  return std::nullopt;
}

const char* ContainerName(Container container) {
  switch (container) {
    case Container::Mov: return "MOV";
    case Container::Mxf: return "MXF";
    case Container::Matroska: return "Matroska";
    case Container::Mp4: return "MP4";
  }
  return "";
}

bool LittleEndianSound(Container container) {
  return container == Container::Mxf || container == Container::Matroska;
}

std::optional<int64_t> WrappedSoundSamples(Container container, int32_t rateNumerator, int32_t rateDenominator,
                                           int32_t sampleRate, int64_t frames) {
  if (container != Container::Mxf || rateNumerator <= 0 || rateDenominator <= 0 || frames <= 0) return std::nullopt;
  const int64_t perSecond = int64_t(sampleRate) * rateDenominator;
  if (perSecond % rateNumerator == 0) return frames * (perSecond / rateNumerator);
  // The runs of five for 48 kHz at 30000/1001 and 60000/1001.
  static constexpr int64_t k2997[5] = {1602, 1601, 1602, 1601, 1602};
  static constexpr int64_t k5994[5] = {801, 801, 800, 801, 801};
  const int64_t* run = nullptr;
  if (sampleRate == 48000 && rateDenominator == 1001 && rateNumerator == 30000) run = k2997;
  if (sampleRate == 48000 && rateDenominator == 1001 && rateNumerator == 60000) run = k5994;
  if (!run) return frames * perSecond / rateNumerator;
  int64_t samples = frames / 5 * (run[0] + run[1] + run[2] + run[3] + run[4]);
  for (int64_t i = 0; i < frames % 5; ++i) samples += run[i];
  return samples;
}

}  // namespace QelvexCli
