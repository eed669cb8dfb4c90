#include <atomic>
#include <mutex>
#include <set>

#include "Host/MediaAccelerator.h"
#include "Host/SuiteRegistry.h"
#include "Host/VideoSuites.h"

namespace Host {
namespace {

std::atomic<bool> gEnabled{false};
std::mutex gMutex;
std::set<uint32_t>& AcceleratedCodecs() {
  static std::set<uint32_t>* codecs = new std::set<uint32_t>;
  return *codecs;
}

int32_t IsAccelerationAvailable(uint32_t codecFourCC, int32_t* outAvailable) {
  if (!outAvailable) return FpixErrorArgument;
  *outAvailable = MediaAcceleratorSettings::Enabled() && MediaAcceleratorSettings::Accelerated(codecFourCC);
  return FpixSuccess;
}

int32_t IsAccelerationEnabled(int32_t* outEnabled) {
  if (!outEnabled) return FpixErrorArgument;
  *outEnabled = MediaAcceleratorSettings::Enabled();
  return FpixSuccess;
}

const MediaAcceleratorSuite4 kSuite = {IsAccelerationAvailable, IsAccelerationEnabled};
const SuiteRegistration kRegistration(kMediaAcceleratorSuiteName, kMediaAcceleratorSuiteVersion, &kSuite);

}  // namespace

void MediaAcceleratorSettings::SetEnabled(bool enabled) { gEnabled = enabled; }

void MediaAcceleratorSettings::SetAcceleratedCodec(uint32_t codecFourCC) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (codecFourCC)
    AcceleratedCodecs().insert(codecFourCC);
  else
    AcceleratedCodecs().clear();
}

bool MediaAcceleratorSettings::Enabled() { return gEnabled; }

bool MediaAcceleratorSettings::Accelerated(uint32_t codecFourCC) {
  std::lock_guard<std::mutex> lock(gMutex);
  return AcceleratedCodecs().count(codecFourCC) != 0;
}

const MediaAcceleratorSuite4* GetMediaAcceleratorSuite() { return &kSuite; }

}  // namespace Host
