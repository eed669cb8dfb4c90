// The trace line that tells a host why a file was rejected (Rejection.h).
#pragma once

#include "Rejection.h"
#include "tessel/String.h"

namespace Qelvex {

// Sends the line when the host enables it; costs a cached check otherwise.
void TraceRejection(Rejection reason, const tessel::UTF16String& path);

}  // namespace Qelvex
