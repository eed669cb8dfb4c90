// qelvex-host-formats PLUGIN.so: loads an importer through the reference
// host, initialises it and prints every format it registers.
#include <cstdio>

#include "Host/PluginHost.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PLUGIN.so\n", argv[0]);
    return 2;
  }
  Host::PluginHost host;
  if (!host.Load(argv[1])) {
    std::fprintf(stderr, "%s: %s\n", argv[1], host.LastError().c_str());
    return 1;
  }
  const int32_t init = host.Initialize();
  if (init != resultInitDone) {
    std::fprintf(stderr, "%s: initialisation answered %d\n", argv[1], init);
    return 1;
  }
  const auto formats = host.Formats();
  for (const auto& f : formats) {
    std::printf("name: %s\nshort name: %s\nextension:", f.name.c_str(), f.shortName.c_str());
    for (const auto& e : f.extensions) std::printf(" %s", e.c_str());
    std::printf("\n");
  }
  host.Shutdown();
  return formats.empty() ? 1 : 0;
}
