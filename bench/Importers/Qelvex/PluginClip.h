// The plug-in loaded once through the reference host, a clip opened on it
// and single frames asked for through selector 47: how the playback
// benchmarks reach the plug-in. Failures to load or open end the program (a
// benchmark has nothing to measure then).
#pragma once

#include <string>

#include "Host/PluginHost.h"

namespace benchplugin {

Host::PluginHost& Plugin();

struct OpenClip {
  void* instance = nullptr;
  ImportFileInfoRec info{};
};
OpenClip Open(const std::string& mp4);

// One frame in the clip's own format; the host's buffer is released again.
bool RequestFrame(const OpenClip& clip, int frame);

}  // namespace benchplugin
