#include "tessel/TimeMeasurement.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "tessel/Threads.h"
#include "tessel/Trace.h"

namespace tessel {
namespace debug {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point Origin() {
  static const Clock::time_point origin = Clock::now();
  return origin;
}

}  // namespace

int64_t GlobalTimeMeasurement::ElapsedMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Origin()).count();
}

void GlobalTimeMeasurement::IntermediateMeasurementWithLogging(const char* category, const char* text) {
  const int64_t us = ElapsedMicroseconds();
  if (!TraceEnabled(category, kTraceLevel)) return;
  char ms[32];
  std::snprintf(ms, sizeof ms, "%lld.%03lld", static_cast<long long>(us / 1000), static_cast<long long>(us % 1000));
  std::string message = text ? text : "";
  message += " at ";
  message += ms;
  message += " ms";
  Trace(category, kTraceLevel, FormatTraceLine(threads::GetCurrentThreadID(), category, kTraceLevel, message));
}

}  // namespace debug
}  // namespace tessel
