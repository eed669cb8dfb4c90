// Process-wide timing marks (start-up profiling).
#pragma once

#include <cstdint>

namespace tessel {
namespace debug {

class GlobalTimeMeasurement {
 public:
  // The trace level timing marks are sent at.
  static constexpr int kTraceLevel = 1;

  // Sends "<text> at <ms> ms" as a trace line of `category` (level kTraceLevel),
  // the time counted from the first mark of the process.
  static void IntermediateMeasurementWithLogging(const char* category, const char* text);

  // Microseconds since the first mark (0 before any).
  static int64_t ElapsedMicroseconds();
};

}  // namespace debug
}  // namespace tessel
