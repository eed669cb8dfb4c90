// Pixbridge: maps four-character pixel format codes onto the platform's own
// formats. The codes' names and meanings belong to whoever hands them in.
#pragma once

#include <cstdint>

#include "tessel/PixelFormat.h"

namespace PB {

// The platform format for a four-character code (first character in the low
// byte); tessel::PixelFormat::Invalid for codes it does not know.
__attribute__((visibility("default"))) tessel::PixelFormat SDKToBEPixelFormat(uint32_t sdkPixelFormat);

}  // namespace PB
