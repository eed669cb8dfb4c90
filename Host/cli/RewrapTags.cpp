#include "RewrapTags.h"

#include <cstdio>
#include <ctime>

#include "Timecode.h"

namespace QelvexCli {

std::string ContainerTimecode(const std::string& start, uint32_t timeScale, uint32_t sampleSize, int64_t offset) {
  const TimecodeRate rate{timeScale, sampleSize, start.find(';') != std::string::npos};
  const auto frames = TimecodeFrames(start, rate);
  if (!frames) return "";
  // Readers take ';' before the frames as the mark of drop-frame counting.
  return TimecodeText(*frames + offset, rate, rate.dropFrame ? "00:00:00;00" : "00:00:00:00");
}

std::optional<std::string> UtcDateTime(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) !=
          6 ||
      used != 19)
    return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  size_t at = size_t(used);
  // Fractions of a second are dropped.
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  }
  long zone = 0;  // seconds east of UTC
  if (at < text.size()) {
    const std::string rest = text.substr(at);
    int zh = 0, zm = 0, zoneUsed = 0;
    if (rest == "Z") {
    } else if ((rest[0] == '+' || rest[0] == '-') &&
               std::sscanf(rest.c_str() + 1, "%2d:%2d%n", &zh, &zm, &zoneUsed) == 2 &&
               size_t(zoneUsed) + 1 == rest.size() && zh <= 23 && zm <= 59) {
      zone = (rest[0] == '+' ? 1 : -1) * (zh * 3600L + zm * 60L);
    } else {
      return std::nullopt;
    }
  }
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  const time_t utc = timegm(&local) - zone;
  std::tm out{};
  if (!gmtime_r(&utc, &out)) return std::nullopt;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", out.tm_year + 1900, out.tm_mon + 1,
                out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec);
  return std::string(buffer);
}

}  // namespace QelvexCli
