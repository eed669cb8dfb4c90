// Feeds arbitrary bytes to rewrap's readers of what the importer hands
// over: as a coded picture (its sequence and picture headers) and as the
// stream description's JSON text, whose frame table is then planned for a
// range and a first usable picture taken from the input. Each must stay inside its input and fail only
// by its result (the planner by its Failure).
#include <cstddef>
#include <cstdint>
#include <string>

#include "CommandError.h"
#include "Host/StreamDescription.h"
#include "MpegStreamHeaders.h"
#include "RewrapPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const auto headers = QelvexCli::ReadMpegStreamHeaders(data, size)) {
    if (headers->sequenceHeaderBytes > size || headers->width <= 0 || headers->height <= 0) __builtin_trap();
    if (headers->sampleAspectNumerator <= 0 || headers->sampleAspectDenominator <= 0) __builtin_trap();
  }
  QelvexCli::ReadMpegPictureStart(data, size);

  const std::string text(reinterpret_cast<const char*>(data), size);
  Host::StreamDescription description;
  std::string reason;
  if (!Host::ParseStreamDescription(text, description, reason) || description.storageFrames.empty() ||
      description.storageFrames.size() > 4096)
    return 0;
  const int64_t n = int64_t(description.storageFrames.size());
  const int64_t first = size ? data[0] % n : 0;
  const int64_t end = first + 1 + (size > 1 ? data[1] % (n - first) : 0);
  const int64_t firstUsable = size > 2 && (data[2] & 1) ? data[2] % n : 0;
  try {
    const QelvexCli::RewrapPlan plan = QelvexCli::PlanRewrap(description.storageFrames, first, end, firstUsable);
    // The plan covers what was asked (less a front that needs unusable
    // pictures), in whole pictures, each once, none of them unusable.
    if ((firstUsable == 0 && plan.first > first) || plan.end < end ||
        int64_t(plan.pictures.size()) != plan.end - plan.first)
      __builtin_trap();
    for (const int64_t start : QelvexCli::DecodeStarts(description.storageFrames, plan))
      if (start < firstUsable) __builtin_trap();
    for (size_t i = 0; i < plan.pictures.size(); ++i)
      if (plan.pictures[i].dts > plan.pictures[i].pts || (i && plan.pictures[i].dts != plan.pictures[i - 1].dts + 1))
        __builtin_trap();
  } catch (const QelvexCli::Failure&) {
  }
  return 0;
}
