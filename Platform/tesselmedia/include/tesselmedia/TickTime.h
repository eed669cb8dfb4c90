// Host time: signed 64-bit ticks at a fixed rate.
//
// The rate divides evenly by every video rate the system meets (23.976, 24,
// 25, 29.97, 30, 50, 59.94, 60) and by the audio sample rates 32, 44.1, 48
// and 96 kHz, so frame and sample durations are whole tick counts.
#pragma once

#include <cstdint>

namespace tesselmedia {

using TickTime = int64_t;

inline constexpr TickTime kTicksPerSecond = 705600000;

}  // namespace tesselmedia
