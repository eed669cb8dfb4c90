// The QuickTime sample description code that names an MPEG-2 camera format
// (size, scan, rate to the nearest whole number, chroma) in a MOV or MP4
// file, so that editing applications recognise the stream as that format.
// libavformat picks these only for whole-number rates; the cards' 1001-based
// rates (29.97, 59.94, 23.976) would get the generic "m2v1".
#pragma once

#include <cstdint>

#include "MpegStreamHeaders.h"

namespace QelvexCli {

// The code as libavformat stores a tag (first letter in the low byte), or 0
// for a format without one.
uint32_t QuickTimeCodecTag(const MpegStreamHeaders& headers);

}  // namespace QelvexCli
