// What the reference host answers through the "Vistrel Media Accelerator
// Suite". It offers no acceleration unless a host program or a test says so.
#pragma once

#include <cstdint>

namespace Host {

struct MediaAcceleratorSettings {
  static void SetEnabled(bool enabled);
  // Codecs (four-character codes) reported as accelerated; 0 clears the list.
  static void SetAcceleratedCodec(uint32_t codecFourCC);
  static bool Enabled();
  static bool Accelerated(uint32_t codecFourCC);
};

}  // namespace Host
