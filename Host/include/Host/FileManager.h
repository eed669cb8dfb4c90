// What the reference host's file manager suite has been told: the media
// file count the plug-in reported for each opened file's reference.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace Host {

class FileManager {
 public:
  static FileManager& Global();

  void SetMediaFileCount(uint64_t fileRef, uint32_t count);
  // The last count reported for fileRef; empty when none was.
  std::optional<uint32_t> MediaFileCount(uint64_t fileRef) const;
  // How many reports arrived, for all references.
  uint32_t ReportCount() const;
  void Reset();

 private:
  mutable std::mutex mMutex;
  std::map<uint64_t, uint32_t> mCounts;
  uint32_t mReports = 0;
};

}  // namespace Host
