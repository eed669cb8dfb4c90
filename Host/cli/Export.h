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

// The folder must be new or empty; with `replace` the files of these names
// in it are replaced (and an audio.wav the clip does not give is removed).
// Throws Failure; then every file it wrote is removed, and the folder too
// when it made it.
ExportResult ExportClip(Host::Clip& clip, const std::string& file, const std::string& folder, bool replace);

// "wrote PATH (what it holds)" for each file, on stdout.
void PrintWritten(const ExportResult& result);

}  // namespace QelvexCli
