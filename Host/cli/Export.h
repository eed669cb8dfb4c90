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
  std::vector<std::string> notes;  // what each holds, for people ("180 frames, 1920x1080 upper field first")
  int64_t frames = 0;
  int64_t audioSampleFrames = 0;
  Warnings warnings;
};

// Throws Failure; files already finished stay, a partly written one goes.
// jobs: asynchronous importers decoding the video (1: the synchronous path).
ExportResult ExportClip(Host::Clip& clip, const std::string& file, const std::string& folder, int jobs = 1);

}  // namespace QelvexCli
