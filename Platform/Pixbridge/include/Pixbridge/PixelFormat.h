// Pixbridge: maps the host SDK's four-character pixel formats onto the
// platform's own formats.
#pragma once

#include <cstdint>

#include "tessel/PixelFormat.h"

namespace PB {

// Four-character codes as the SDK writes them (first character in the low byte).
constexpr uint32_t kSDKPixelFormatYUV420Progressive = 0x37317679;  // "yv17"
constexpr uint32_t kSDKPixelFormatYUV420Interlaced = 0x37697679;   // "yvi7"
constexpr uint32_t kSDKPixelFormatCompressedMPEG = 0x30344D40;     // "@M40"
constexpr uint32_t kSDKPixelFormatMPEGDescription = 0x58494D40;    // "@MIX"

// The platform format for an SDK format; tessel::PixelFormat::Invalid for
// codes it does not know.
__attribute__((visibility("default"))) tessel::PixelFormat SDKToBEPixelFormat(uint32_t sdkPixelFormat);

}  // namespace PB
