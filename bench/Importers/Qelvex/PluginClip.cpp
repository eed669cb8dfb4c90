#include "PluginClip.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Host/VideoSuites.h"

namespace benchplugin {

Host::PluginHost& Plugin() {
  static Host::PluginHost* host = [] {
    auto* h = new Host::PluginHost;
    const std::string plugin = (std::filesystem::path(QELVEX_BUILD_DIR) / "plugins" / "Qelvex.so").string();
    if (!h->Load(plugin) || h->Initialize() != resultInitDone) {
      std::fprintf(stderr, "plug-in did not load: %s\n", h->LastError().c_str());
      std::exit(1);
    }
    return h;
  }();
  return *host;
}

OpenClip Open(const std::string& mp4) {
  static int32_t nextID = 1;
  OpenClip clip;
  auto open = Plugin().OpenFile(std::u16string(mp4.begin(), mp4.end()), nextID++);
  clip.instance = open.instance;
  ImportClipInfoRec clipInfo{};
  clipInfo.instance = clip.instance;
  if (open.result != resultSuccess ||
      Plugin().Call(selGetClipInfo, ImportParam(&clip.info), ImportParam(&clipInfo)) != resultSuccess) {
    std::fprintf(stderr, "cannot open %s\n", mp4.c_str());
    std::exit(1);
  }
  return clip;
}

bool RequestFrame(const OpenClip& clip, int frame) {
  FpixHandle buffer = nullptr;
  const FrameFormat format{uint32_t(clip.info.width), uint32_t(clip.info.height), clip.info.pixelFormat};
  SourceFrameRecord request{};
  request.privateData = clip.instance;
  request.frameTime = int64_t(frame) * clip.info.frameDuration;
  request.formats = &format;
  request.formatCount = 1;
  request.outFrame = &buffer;
  const bool ok = Plugin().Call(selGetSourceVideo, 0, ImportParam(&request)) == resultSuccess;
  Host::GetFpixSuite()->Dispose(buffer);
  return ok;
}

}  // namespace benchplugin
