// What the host learns about an open clip from the plug-in, as text for a
// person and as JSON for programs. Properties the plug-in does not serve are
// left out.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Host/Clip.h"

namespace QelvexCli {

// One media file of the clip or take, as the card index lists it.
struct MediaFileSummary {
  std::string clip;  // C0001
  std::string umid;
  std::string card;  // the card folder it is on
  std::string path;
  int64_t frames = 0;
};

struct ClipSummary {
  std::string file;
  std::string clipName, clipUmid;       // the opened clip (empty when the card index does not list it)
  std::string takeName, takeUmid;       // the take it belongs to (empty for a lone clip)
  std::vector<MediaFileSummary> files;  // in playing order
  std::vector<std::string> missing;     // what of the take is on no card here
  std::optional<std::string> cameraMaker, cameraModel, cameraSerial;
  std::optional<std::string> endTimecode;
  ImportFileInfoRec info{};
  std::optional<uint32_t> mediaFiles;
  std::optional<std::pair<int32_t, int32_t>> frameSize;
  std::optional<Host::Clip::Timecode> startTimecode;
  std::optional<std::string> creationDate;
  std::optional<std::string> analysisDetails;
};

// What the importer serves, with what the program reads itself from the
// card index and the clip's metadata.
ClipSummary Summarize(Host::Clip& clip, const std::string& file);
std::string SummaryText(const ClipSummary& summary);
std::string SummaryJson(const ClipSummary& summary);

// Running time of `frames` frames as H:MM:SS.mmm.
std::string DurationText(int64_t frames, uint32_t timeScale, uint32_t sampleSize);
// "29.97", "25", "23.976": frames per second for people.
std::string RateText(uint32_t timeScale, uint32_t sampleSize);
// The four-character code as its letters ("yvi7").
std::string FourCCText(uint32_t code);
const char* FieldOrderName(int32_t fieldOrder);

}  // namespace QelvexCli
