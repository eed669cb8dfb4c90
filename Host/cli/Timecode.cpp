#include "Timecode.h"

#include <cstdio>

namespace QelvexCli {
namespace {

// Frames dropped at the start of each minute but every tenth.
int64_t DroppedPerMinute(const TimecodeRate& rate) { return rate.dropFrame ? rate.Nominal() / 15 : 0; }

}  // namespace

int64_t TimecodeRate::Nominal() const {
  if (sampleSize == 0) return 0;
  return (int64_t(timeScale) + sampleSize - 1) / sampleSize;
}

std::optional<int64_t> TimecodeFrames(const std::string& text, const TimecodeRate& rate) {
  int h = 0, m = 0, s = 0, f = 0;
  char a = 0, b = 0, c = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%2d%c%2d%c%2d%c%3d%n", &h, &a, &m, &b, &s, &c, &f, &used) != 7 ||
      size_t(used) != text.size())
    return std::nullopt;
  const int64_t nominal = rate.Nominal();
  if (nominal <= 0 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || f < 0 || f >= nominal)
    return std::nullopt;
  const int64_t minutes = int64_t(h) * 60 + m;
  const int64_t drop = DroppedPerMinute(rate);
  return (minutes * 60 + s) * nominal + f - drop * (minutes - minutes / 10);
}

std::string TimecodeText(int64_t frames, const TimecodeRate& rate, const std::string& like) {
  const int64_t nominal = rate.Nominal();
  if (nominal <= 0) return "";
  const int64_t drop = DroppedPerMinute(rate);
  const int64_t perDay = 24 * 3600 * nominal - drop * (24 * 60 - 24 * 6);
  frames %= perDay;
  if (frames < 0) frames += perDay;
  if (drop) {
    // Put back the frame numbers each minute skipped.
    const int64_t perTenMinutes = 600 * nominal - 9 * drop;
    const int64_t perMinute = 60 * nominal - drop;
    const int64_t tens = frames / perTenMinutes;
    const int64_t rest = frames % perTenMinutes;
    frames += 9 * drop * tens + (rest > drop ? drop * ((rest - drop) / perMinute) : 0);
  }
  const int64_t f = frames % nominal, seconds = frames / nominal;
  char sep[3];
  for (int i = 0; i < 3; ++i) {
    const size_t at = size_t(2 + 3 * i);
    sep[i] = like.size() == 11 && (like[at] == ':' || like[at] == ';') ? like[at] : rate.dropFrame ? ';' : ':';
  }
  char text[96];
  std::snprintf(text, sizeof text, "%02lld%c%02lld%c%02lld%c%02lld", static_cast<long long>(seconds / 3600), sep[0],
                static_cast<long long>(seconds / 60 % 60), sep[1], static_cast<long long>(seconds % 60), sep[2],
                static_cast<long long>(f));
  return text;
}

int64_t SamplesSinceMidnight(int64_t frames, const TimecodeRate& rate, int64_t sampleRate) {
  if (rate.timeScale == 0) return 0;
  const __int128 scaled = __int128(frames) * rate.sampleSize * sampleRate;
  return int64_t((scaled + rate.timeScale / 2) / rate.timeScale);
}

}  // namespace QelvexCli
