#include "FileProblem.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>

namespace QelvexCli {
namespace {

namespace fs = std::filesystem;

fs::path FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The nearest folder up the path that exists.
fs::path ExistingAncestor(fs::path path) {
  std::error_code error;
  while (!path.empty() && !fs::exists(path, error)) {
    if (path == path.parent_path()) break;
    path = path.parent_path();
  }
  return path.empty() ? fs::path(".") : path;
}

std::string WhyNotHere(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(folder, error))
    return "the folder " + folder.string() + " does not exist; create it or choose another place";
  if (!fs::is_directory(folder, error)) return folder.string() + " is not a folder; choose another place";
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "there is no permission to write in " + folder.string() + "; choose a folder you can write to";
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0)
    return "the disk holding " + folder.string() + " is full; free some space or choose another disk";
  return "";
}

}  // namespace

std::string WriteProblem(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return "is a folder; give a file name";
  std::string why = WhyNotHere(FolderOf(path));
  if (!why.empty()) return why;
  if (fs::exists(path, error) && ::access(path.c_str(), W_OK) != 0)
    return "the file exists and may not be written; remove it or choose another name";
  return "the file could not be written (is the disk full?)";
}

std::string FolderProblem(const std::string& folder) {
  std::error_code error;
  if (fs::exists(folder, error) && !fs::is_directory(folder, error))
    return "is a file, not a folder; choose another place";
  const fs::path existing = ExistingAncestor(fs::path(folder).parent_path());
  std::string why = WhyNotHere(existing);
  if (!why.empty()) return why;
  return "the folder could not be created; choose another place";
}

}  // namespace QelvexCli
