#include "Qelvex.h"

namespace Qelvex {

// Not offered yet: copying and trimming.
int32_t Qelvex::CopyOrTrimClip(ImportParam) { return resultUnsupported; }

}  // namespace Qelvex
