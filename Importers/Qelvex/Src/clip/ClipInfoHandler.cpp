#include "Qelvex.h"

namespace Qelvex {

// Not offered yet: clip properties.
int32_t Qelvex::GetClipInfo(ImportParam, ImportParam) { return resultUnsupported; }

}  // namespace Qelvex
