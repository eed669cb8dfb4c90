// What a destination folder held before a copy wrote into it, so that a
// copy that fails afterwards (its check finds a difference, or the user
// stops it) can be taken back and the folder left as it was.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace QelvexCli {

class DestinationSnapshot {
 public:
  // Notes every entry under root (links are noted, never followed) and the
  // bytes of each card index there, the one file a copy replaces.
  explicit DestinationSnapshot(const std::filesystem::path& root);

  // Regular files under `folder` (inside the root) that were not there,
  // as paths relative to `folder`, sorted.
  std::vector<std::filesystem::path> NewFiles(const std::filesystem::path& folder) const;

  // Removes every entry of a card's BPAV folder that was not there, then
  // the folders that were not there once empty (the root itself too when it
  // was not there), and puts back each card index that changed. False when
  // something could not be put back.
  bool Restore() const;

 private:
  std::filesystem::path mRoot;
  bool mRootExisted = false;
  std::set<std::filesystem::path> mEntries;               // relative to mRoot
  std::map<std::filesystem::path, std::string> mIndexes;  // relative path, bytes
};

}  // namespace QelvexCli
