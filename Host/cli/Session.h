// The plug-in loaded through the reference host for one run of the program,
// and clips opened through it with plain messages on failure.
#pragma once

#include <memory>
#include <string>

#include "Host/Clip.h"
#include "Host/PluginHost.h"

namespace QelvexCli {

// The plug-in that sits beside this program: <bin>/../plugins/Qelvex.so.
std::string PluginPath();

class Session {
 public:
  // Loads and initialises the plug-in; throws Failure when it cannot.
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens a clip file (a native path). Throws Failure("PATH: reason") when
  // the file is missing or the plug-in does not open it.
  std::unique_ptr<Host::Clip> OpenClip(const std::string& path);

  Host::PluginHost& PluginHost() { return mHost; }

 private:
  Host::PluginHost mHost;
};

}  // namespace QelvexCli
