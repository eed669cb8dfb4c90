#include "Qelvex.h"

namespace Qelvex {

// Not offered yet: the asynchronous importer.
int32_t Qelvex::CreateAsyncImporter(ImportParam) { return resultUnsupported; }

}  // namespace Qelvex
