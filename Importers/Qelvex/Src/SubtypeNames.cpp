#include <cstring>

#include "LocalizedText.h"
#include "Qelvex.h"
#include "tessel/Localizer.h"

namespace Qelvex {

namespace {
constexpr uint32_t kSubtypeXDCAMEX = 0x58434558;  // "XECX" in memory
}  // namespace

// The record is built in a block of the host's, which the host owns
// afterwards. Without a block (or a place to hand it over) nothing is written.
int32_t Qelvex::GetSubtypeNames(ImportStdParms* stdParms, ImportParam slot) {
  if (!slot || !stdParms || !stdParms->funcs || !stdParms->funcs->memoryFuncs ||
      !stdParms->funcs->memoryFuncs->allocateBlock) {
    return resultOutOfMemory;
  }
  char* block = stdParms->funcs->memoryFuncs->allocateBlock(sizeof(ImportSubtypeNamesRec));
  if (!block) return resultOutOfMemory;

  std::memcpy(block + offsetof(ImportSubtypeNamesRec, subtype), &kSubtypeXDCAMEX, sizeof kSubtypeXDCAMEX);
  const tessel::UTF16String name = tessel::config::Localizer::Get().GetLocalizedString(kSubtypeNameKey);
  char16_t field[256];
  CopyToField(name, field, 256);
  std::memcpy(block + offsetof(ImportSubtypeNamesRec, name), field, sizeof field);
  std::memcpy(reinterpret_cast<void*>(slot), &block, sizeof block);
  return resultSuccess;
}

}  // namespace Qelvex
