#include "PendingFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "CommandError.h"
#include "FileProblem.h"

namespace QelvexCli {

namespace fs = std::filesystem;

PendingFile::PendingFile(std::string path, bool replace) : mPath(std::move(path)), mReplace(replace) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(mPath, error);
  if (fs::is_directory(status)) throw Failure(mPath + ": is a folder; give the name of the file to write");
  if (fs::exists(status) && !replace)
    throw Failure(mPath + ": the file exists; give another name, or add --force to replace it");
  const fs::path target(mPath);
  std::string name(1, '.');
  name.append(target.filename().string()).append(".partial");
  mTemporary = (target.parent_path() / name).string();
}

PendingFile::~PendingFile() {
  if (mCommitted) return;
  std::error_code ignored;
  fs::remove(mTemporary, ignored);
}

void PendingFile::Commit() {
  if (mReplace) {
    if (::rename(mTemporary.c_str(), mPath.c_str()) != 0) throw Failure(mPath + ": " + WriteProblem(mPath));
  } else {
    // Never over a file that appeared while this one was written.
    if (::renameat2(AT_FDCWD, mTemporary.c_str(), AT_FDCWD, mPath.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST)
        throw Failure(mPath + ": a file of that name appeared while it was written; nothing was replaced");
      throw Failure(mPath + ": " + WriteProblem(mPath));
    }
  }
  mCommitted = true;
}

}  // namespace QelvexCli
