#include "Qelvex.h"
#include "metadata/ClipMetadata.h"
#include "metadata/HostText.h"

namespace Qelvex {

int32_t Qelvex::GetAnalysisDetails(ImportParam, ImportParam param2) {
  auto* record = reinterpret_cast<ImportAnalysisDetailsRec*>(param2);
  if (!record) return resultBadRecord;
  if (!mMediaFiles || mMediaFiles->empty()) return resultNoMetadata;
  ClipMetadataDocument document;
  if (!LoadClipMetadata(mMediaFiles->front().xmlPath, document)) return resultNoMetadata;
  return CopyTextToHost(BuildAnalysisDetails(document.root), record->text);
}

}  // namespace Qelvex
