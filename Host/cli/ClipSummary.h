// What the host learns about an open clip from the plug-in, as text for a
// person and as JSON for programs. Properties the plug-in does not serve are
// left out.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "Host/Clip.h"

namespace QelvexCli {

struct ClipSummary {
  std::string file;
  ImportFileInfoRec info{};
  std::optional<uint32_t> mediaFiles;
  std::optional<std::pair<int32_t, int32_t>> frameSize;
  std::optional<Host::Clip::Timecode> startTimecode;
  std::optional<std::string> creationDate;
  std::optional<std::string> analysisDetails;
};

ClipSummary Summarize(Host::Clip& clip, const std::string& file);
std::string SummaryText(const ClipSummary& summary);
std::string SummaryJson(const ClipSummary& summary);

// "29.97", "25", "23.976": frames per second for people.
std::string RateText(uint32_t timeScale, uint32_t sampleSize);
// The four-character code as its letters ("yvi7").
std::string FourCCText(uint32_t code);
const char* FieldOrderName(int32_t fieldOrder);

}  // namespace QelvexCli
