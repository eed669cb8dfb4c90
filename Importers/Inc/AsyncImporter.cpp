#include "AsyncImporter.h"

#include <cstring>

namespace Importer {
namespace {

// Records are byte-packed: the importer at byte 0 is read without assuming
// alignment.
AsyncImporter* ImporterAtStart(void* record) {
  void* importer = nullptr;
  std::memcpy(&importer, record, sizeof importer);
  return static_cast<AsyncImporter*>(importer);
}

SourceFrameRecord* SourceOf(void* record) {
  return reinterpret_cast<SourceFrameRecord*>(static_cast<char*>(record) + offsetof(AsyncReadRecord, source));
}

}  // namespace

int32_t AsyncImporter::AsyncImporterEntry(int32_t selector, void* record) {
  if (static_cast<uint32_t>(selector) > 6) return asyncResultDone;
  if (selector == asyncSelDelete) {
    delete static_cast<AsyncImporter*>(record);
    return asyncResultDone;
  }
  if (!record) return asyncResultDone;
  AsyncImporter* importer = selector == asyncSelFlush ? static_cast<AsyncImporter*>(record) : ImporterAtStart(record);
  if (!importer) return asyncResultDone;
  switch (selector) {
    case asyncSelInitiateRead: return importer->OnInitiateAsyncRead(SourceOf(record));
    case asyncSelCancelRead: return importer->OnCancelAsyncRead(SourceOf(record));
    case 5: return importer->OnAsyncSelector5(SourceOf(record));
    case asyncSelFlush: return importer->OnFlush();
    case 6: return importer->OnAsyncSelector6(record);
    case asyncSelGetFrame: return importer->OnGetFrame(static_cast<SourceFrameRecord*>(record));
  }
  return asyncResultDone;
}

int32_t AsyncImporter::OnInitiateAsyncRead(SourceFrameRecord*) { return asyncResultUnsupported; }
int32_t AsyncImporter::OnCancelAsyncRead(SourceFrameRecord*) { return asyncResultUnsupported; }
int32_t AsyncImporter::OnAsyncSelector5(SourceFrameRecord*) { return asyncResultUnsupported; }
int32_t AsyncImporter::OnFlush() { return asyncResultUnsupported; }
int32_t AsyncImporter::OnAsyncSelector6(void*) { return asyncResultUnsupported; }
int32_t AsyncImporter::OnGetFrame(SourceFrameRecord*) { return asyncResultFrameUnavailable; }

}  // namespace Importer
