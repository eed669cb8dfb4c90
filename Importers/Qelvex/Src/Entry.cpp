// The plug-in's only export.
#include "ImporterSDK.h"
#include "Qelvex.h"

extern "C" __attribute__((visibility("default"))) int32_t xImportEntry(int32_t selector, ImportStdParms* stdParms,
                                                                       ImportParam param1, ImportParam param2) {
  return VxImportModule<Qelvex::Qelvex>::ImportEntry(selector, stdParms, param1, param2);
}
