// "Vistrel Time Suite" version 1: the host's tick rate.
#include "Host/SuiteRegistry.h"
#include "ImporterFileSuites.h"
#include "tesselmedia/FrameRate.h"
#include "tesselmedia/TickTime.h"

namespace Host {
namespace {

int32_t GetTicksPerSecond(int64_t* outTicks) {
  if (!outTicks) return -1;
  *outTicks = tesselmedia::kTicksPerSecond;
  return 0;
}

int32_t GetTicksPerFrame(uint32_t numerator, uint32_t denominator, int64_t* outTicks) {
  if (!outTicks || numerator == 0 || denominator == 0) return -1;
  *outTicks = tesselmedia::FrameDuration(tesselmedia::FrameRate{numerator, denominator});
  return 0;
}

const VistrelTimeSuite1 kTimeSuite{&GetTicksPerSecond, &GetTicksPerFrame};
const SuiteRegistration kRegistration(kVistrelTimeSuiteName, kVistrelTimeSuiteVersion, &kTimeSuite);

}  // namespace
}  // namespace Host
