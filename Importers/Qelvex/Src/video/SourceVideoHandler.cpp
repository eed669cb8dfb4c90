#include "Qelvex.h"

namespace Qelvex {

// Not offered yet: source video.
int32_t Qelvex::GetSourceVideo(ImportParam, ImportParam) { return resultUnsupported; }

}  // namespace Qelvex
