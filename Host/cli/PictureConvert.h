// Picture conversions for writing files: 4:2:0 to RGB with BT.709
// coefficients, and a further halving of the height for small previews.
#pragma once

#include <cstdint>
#include <vector>

#include "Host/Clip.h"

namespace QelvexCli {

// 8-bit RGB, rows of width * 3 bytes, from limited-range BT.709 Y'CbCr.
// Chroma is upsampled from where MPEG-2 4:2:0 sites it: horizontally on the
// even luma columns, vertically halfway between the two luma rows of a
// frame picture's pair; for interlaced frames each field's chroma rows are
// interpolated within that field (a quarter and three quarters of the way
// between its luma rows), never across fields.
std::vector<uint8_t> ToRgb709(const Host::Clip::Picture& picture, bool interlaced);

// Halves the height by averaging pairs of rows (luma and chroma alike).
void HalveHeight(Host::Clip::Picture& picture);

}  // namespace QelvexCli
