// Reading a take's playlist (a SMIL file in the take's TAKR folder).
#pragma once

#include <vector>

#include "tessel/String.h"

namespace Qelvex {

// Appends the umid of every ref of the playlist's smil/body/par, in order
// (the text after the last colon of its src; a src without a colon adds
// nothing). complete starts true and ends false when any ref has an empty or
// absent clipEnd: the recording goes on in a take on another card, named by
// the last ref. A playlist that cannot be read adds nothing and leaves
// complete true.
void ReadTakePlaylist(const tessel::UTF16String& path, std::vector<tessel::UTF16String>& umids, bool& complete);

}  // namespace Qelvex
