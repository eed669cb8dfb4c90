// The plug-in's localised texts and the copies into fixed host fields.
#pragma once

#include <cstddef>
#include <string_view>

#include "tessel/String.h"

namespace Qelvex {

inline constexpr const char* kFormatNameKey = "$$$/Halcyne/Compilers/Qelvex/Name=XDCAM-EX Movie";
inline constexpr const char* kFormatShortNameKey = "$$$/Halcyne/Compilers/Qelvex/ShortName=XDCAM-EX";
inline constexpr const char* kSubtypeNameKey = "$$$/Halcyne/Importers/Qelvex/XDCAMEXSubtype=XDCAM-EX";

// Copies 8-bit text into a field of `capacity` bytes with its NUL, cut at a
// whole UTF-8 character when it does not fit; answers the bytes copied before
// the NUL. capacity must be at least 1.
size_t CopyToField(std::string_view text, char* field, size_t capacity);

// The same for UTF-16 text into `capacity` code units, never splitting a
// surrogate pair.
void CopyToField(tessel::UTF16StringView text, char16_t* field, size_t capacity);

}  // namespace Qelvex
