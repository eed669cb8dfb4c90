// The whole clip or take as DIR/video.y4m, DIR/audio.wav (when it has sound)
// and DIR/info.json.
#pragma once

#include <string>
#include <vector>

#include "ClipExport.h"
#include "Host/Clip.h"

namespace QelvexCli {

struct ExportResult {
  std::vector<std::string> files;  // written, in order
  int64_t frames = 0;
  int64_t audioSampleFrames = 0;
  Warnings warnings;
};

// Throws Failure; files already finished stay, a partly written one goes.
ExportResult ExportClip(Host::Clip& clip, const std::string& file, const std::string& folder);

}  // namespace QelvexCli
