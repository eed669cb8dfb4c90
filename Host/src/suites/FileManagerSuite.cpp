// "Importer File Manager Suite" version 4.
#include <map>
#include <mutex>

#include "Host/FileManager.h"
#include "Host/SuiteRegistry.h"
#include "ImporterFileSuites.h"

namespace Host {
namespace {

struct FileManagerState {
  mutable std::mutex mutex;
  std::map<uint64_t, uint32_t> counts;
  uint32_t reports = 0;
};

FileManagerState& State() {
  static FileManagerState state;
  return state;
}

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
  std::lock_guard<std::mutex> lock(State().mutex);
  State().counts[fileRef] = count;
  ++State().reports;
}

std::optional<uint32_t> FileManager::MediaFileCount(uint64_t fileRef) const {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto it = State().counts.find(fileRef);
  if (it == State().counts.end()) return std::nullopt;
  return it->second;
}

uint32_t FileManager::ReportCount() const {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().reports;
}

void FileManager::Reset() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().counts.clear();
  State().reports = 0;
}

}  // namespace Host
