#include "Qelvex.h"
#include "metadata/ClipMetadata.h"
#include "metadata/HostText.h"

namespace Qelvex {

int32_t Qelvex::GetCreationDate(ImportParam param1) {
  auto* record = reinterpret_cast<ImportTextRec*>(param1);
  if (!record) return resultBadRecord;
  if (!mMediaFiles || mMediaFiles->empty()) return resultNoMetadata;
  ClipMetadataDocument document;
  tessel::UTF16String date;
  if (!LoadClipMetadata(mMediaFiles->front().xmlPath, document) || !FindCreationDate(document.root, date))
    return resultNoMetadata;
  return CopyTextToHost(tessel::utility::UTF16to8(date), *record);
}

}  // namespace Qelvex
