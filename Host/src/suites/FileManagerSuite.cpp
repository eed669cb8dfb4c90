// "Importer File Manager Suite" version 4.
#include "Host/FileManager.h"
#include "Host/SuiteRegistry.h"
#include "ImporterFileSuites.h"

namespace Host {
namespace {

int32_t SetMediaFileCount(uint64_t fileRef, uint32_t count) {
  FileManager::Global().SetMediaFileCount(fileRef, count);
  return 0;
}

const ImporterFileManagerSuite4 kFileManagerSuite{{nullptr, nullptr, nullptr}, &SetMediaFileCount};
const SuiteRegistration kRegistration(kImporterFileManagerSuiteName, kImporterFileManagerSuiteVersion,
                                      &kFileManagerSuite);

}  // namespace

FileManager& FileManager::Global() {
  static FileManager manager;
  return manager;
}

void FileManager::SetMediaFileCount(uint64_t fileRef, uint32_t count) {
  std::lock_guard<std::mutex> lock(mMutex);
  mCounts[fileRef] = count;
  ++mReports;
}

std::optional<uint32_t> FileManager::MediaFileCount(uint64_t fileRef) const {
  std::lock_guard<std::mutex> lock(mMutex);
  auto it = mCounts.find(fileRef);
  if (it == mCounts.end()) return std::nullopt;
  return it->second;
}

uint32_t FileManager::ReportCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mReports;
}

void FileManager::Reset() {
  std::lock_guard<std::mutex> lock(mMutex);
  mCounts.clear();
  mReports = 0;
}

}  // namespace Host
