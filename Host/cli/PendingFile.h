// An output written under a temporary name beside its final one and put in
// place only when complete: a failure or an interruption leaves no partial
// file, and a file it was to replace stays as it was.
#pragma once

#include <string>

namespace QelvexCli {

class PendingFile {
 public:
  // Throws Failure when `path` exists and `replace` is false, or names a
  // folder.
  PendingFile(std::string path, bool replace);
  // Removes the temporary file unless committed.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Where to write: ".NAME.partial" in the same folder.
  const std::string& TemporaryPath() const { return mTemporary; }
  // Moves the written file to its name. Throws Failure when, not replacing,
  // a file of that name appeared meanwhile.
  void Commit();

 private:
  std::string mPath;
  std::string mTemporary;
  bool mReplace;
  bool mCommitted = false;
};

}  // namespace QelvexCli
