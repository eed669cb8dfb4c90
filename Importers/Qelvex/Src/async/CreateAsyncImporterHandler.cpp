// Selector 46: an asynchronous importer for the open clip.
#include <cstring>
#include <memory>
#include <new>

#include "Qelvex.h"
#include "async/AsyncQelvex.h"

namespace Qelvex {

int32_t Qelvex::CreateAsyncImporter(ImportParam param1) {
  char* record = reinterpret_cast<char*>(param1);
  // A closed file's media are closed: an importer would read nothing.
  if (mClosed) return resultFileClosed;
  std::unique_ptr<AsyncQelvex> importer;
  try {
    importer = std::make_unique<AsyncQelvex>();
    importer->Setup(mMediaFiles, mImporterID, mStreamIndex,
                    tesselmedia::PixelAspectRatio(std::int32_t(mPixelAspectNumerator),
                                                  std::int32_t(mPixelAspectDenominator)),
                    std::uint32_t(mFrameWidth), std::uint32_t(mFrameHeight), NativePixelFormat(), mFrameDuration);
  } catch (const std::bad_alloc&) {
    return resultAsyncOutOfMemory;
  }
  const AsyncImporterEntryFunc entry = &Importer::AsyncImporter::AsyncImporterEntry;
  void* handed = static_cast<Importer::AsyncImporter*>(importer.release());
  std::memcpy(record + offsetof(ImportCreateAsyncRec, entry), &entry, sizeof entry);
  std::memcpy(record + offsetof(ImportCreateAsyncRec, asyncImporter), &handed, sizeof handed);
  return resultSuccess;
}

}  // namespace Qelvex
