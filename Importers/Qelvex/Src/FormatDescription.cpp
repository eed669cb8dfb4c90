#include <cstring>

#include "LocalizedText.h"
#include "Qelvex.h"
#include "tessel/Localizer.h"

namespace Qelvex {

namespace {
constexpr uint32_t kFileTypeMP4 = 0x4D503420;  // "MP4 "
constexpr uint32_t kFormatFlags = 0xE608;
constexpr char kExtensions[5] = {'m', 'p', '4', '\0', '\0'};
}  // namespace

int32_t Qelvex::GetIndexedFormat(ImportStdParms*, int32_t index, ImportFormatRec* format) {
  if (index != 0) return resultNoMoreEntries;
  if (!format) return resultUnsupported;

  const tessel::config::Localizer& localizer = tessel::config::Localizer::Get();
  char* rec = reinterpret_cast<char*>(format);
  std::memcpy(rec + offsetof(ImportFormatRec, fileType), &kFileTypeMP4, sizeof kFileTypeMP4);
  CopyToField(tessel::utility::UTF16toStdString(localizer.GetLocalizedString(kFormatNameKey)),
              rec + offsetof(ImportFormatRec, name), sizeof format->name);
  CopyToField(tessel::utility::UTF16toStdString(localizer.GetLocalizedString(kFormatShortNameKey)),
              rec + offsetof(ImportFormatRec, shortName), sizeof format->shortName);
  std::memcpy(rec + offsetof(ImportFormatRec, extensions), kExtensions, sizeof kExtensions);
  std::memcpy(rec + offsetof(ImportFormatRec, flags), &kFormatFlags, sizeof kFormatFlags);
  return resultSuccess;
}

}  // namespace Qelvex
