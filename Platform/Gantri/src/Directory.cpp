#include "Gantri/Directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "Gantri/PathUtils.h"
#include "SystemError.h"

namespace Gantri::Directory {

using tessel::UTF16String;

bool IsDirectory(const UTF16String& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(PathUtils::ToNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result GetContainedFileAndDirectoryPaths(const UTF16String& path, std::vector<UTF16String>* files,
                                         std::vector<UTF16String>* directories) {
  if (files) files->clear();
  if (directories) directories->clear();
  if (path.empty()) return kErrFileNotFound;
  const std::string native = PathUtils::ToNativePath(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return detail::ResultFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return kErrNotDirectory;

  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(native.c_str()), &::closedir);
  if (!dir) return detail::ResultFromErrno(errno);
  std::string prefix = native;
  if (prefix.empty() || prefix.back() != static_cast<char>(PathUtils::kPathSeparator)) {
    prefix.push_back(static_cast<char>(PathUtils::kPathSeparator));
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = prefix + name;
    struct stat es {};
    if (::stat(full.c_str(), &es) != 0) continue;  // vanished, or a dangling link
    if (S_ISDIR(es.st_mode)) {
      if (directories) directories->push_back(PathUtils::FromNativePath(full));
    } else if (files) {
      files->push_back(PathUtils::FromNativePath(full));
    }
  }
  if (files) std::sort(files->begin(), files->end());
  if (directories) std::sort(directories->begin(), directories->end());
  return kSuccess;
}

Result GetContainedFilePaths(const UTF16String& path, std::vector<UTF16String>& files) {
  return GetContainedFileAndDirectoryPaths(path, &files, nullptr);
}

Result CreateOnDisk(const UTF16String& path) {
  if (path.empty()) return kErrInvalidArgument;
  const std::string native = PathUtils::ToNativePath(path);
  const char sep = static_cast<char>(PathUtils::kPathSeparator);
  // Create each missing parent in turn, from the top.
  for (std::size_t pos = native.find(sep, 1);; pos = native.find(sep, pos + 1)) {
    const std::string part = native.substr(0, pos);
    if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return detail::ResultFromErrno(errno);
    }
    if (pos == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return detail::ResultFromErrno(errno);
  return S_ISDIR(st.st_mode) ? kSuccess : kErrNotDirectory;
}

Result DeleteEmpty(const UTF16String& path) {
  if (path.empty()) return kErrInvalidArgument;
  const std::string native = PathUtils::ToNativePath(path);
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0) return detail::ResultFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return kErrNotDirectory;
  if (::rmdir(native.c_str()) != 0) return errno == ENOTEMPTY ? kErrGeneric : detail::ResultFromErrno(errno);
  return kSuccess;
}

}  // namespace Gantri::Directory
