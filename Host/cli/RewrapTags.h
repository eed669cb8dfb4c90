// The timecode and date a rewrapped file carries, in the forms containers
// take, from what the importer reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace QelvexCli {

// The timecode `offset` frames after `start` (the importer's text, counting
// at timeScale / sampleSize), as "HH:MM:SS:FF", or "HH:MM:SS;FF" for drop-frame
// counting. Empty when the text does not parse.
std::string ContainerTimecode(const std::string& start, uint32_t timeScale, uint32_t sampleSize, int64_t offset);

// An ISO 8601 date and time with a zone ("2026-01-01T01:00:00+09:00", "...Z")
// as UTC, "2026-12-31T16:00:00Z". A date without a zone is taken as UTC.
// Nothing when it does not parse.
std::optional<std::string> UtcDateTime(const std::string& text);

}  // namespace QelvexCli
