#include "DestinationSnapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "CardCatalog.h"

namespace QelvexCli {
namespace {

namespace fs = std::filesystem;

bool IsCardIndexName(const fs::path& name) { return SameCardName(name.filename().string(), "MEDIAPRO.XML"); }

bool ReadAll(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

// Replaces path's bytes whole: through a file of a new name beside it
// (created exclusively, never through a link), renamed over it.
bool PutBack(const fs::path& path, const std::string& bytes) {
  for (int n = 0; n < 100; ++n) {
    const fs::path partial = path.string() + ".restore" + (n ? std::to_string(n) : "");
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      done += size_t(wrote);
    }
    const bool ok = ::close(fd) == 0 && done == bytes.size() && std::rename(partial.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(partial.c_str());
    return ok;
  }
  return false;
}

}  // namespace

DestinationSnapshot::DestinationSnapshot(const fs::path& root) : mRoot(root) {
  std::error_code error;
  mRootExisted = fs::exists(fs::symlink_status(root, error));
  if (!mRootExisted || !fs::is_directory(root, error)) return;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path relative = it->path().lexically_relative(root);
    mEntries.insert(relative);
    std::string bytes;
    if (IsCardIndexName(relative) && it->is_regular_file(error) && !it->is_symlink(error) &&
        ReadAll(it->path(), bytes)) {
      mIndexes[relative] = std::move(bytes);
    }
  }
}

std::vector<fs::path> DestinationSnapshot::NewFiles(const fs::path& folder) const {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return files;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_symlink(error) || !it->is_regular_file(error)) continue;
    if (mEntries.count(it->path().lexically_relative(mRoot))) continue;
    files.push_back(it->path().lexically_relative(folder));
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool DestinationSnapshot::Restore() const {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(mRoot, error))) return true;
  if (mRootExisted && !fs::is_directory(fs::symlink_status(mRoot, error))) return true;
  bool ok = true;
  std::vector<fs::path> folders;
  std::vector<fs::path> others;
  for (auto it = fs::recursive_directory_iterator(mRoot, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (mEntries.count(it->path().lexically_relative(mRoot))) continue;
    if (!it->is_symlink(error) && it->is_directory(error))
      folders.push_back(it->path());
    else
      others.push_back(it->path());
  }
  if (error) ok = false;
  // Only what a copy writes (files of a card's BPAV folder) goes: a file
  // someone else put in the destination meanwhile stays.
  for (const fs::path& path : others) {
    bool inCard = false;
    for (const fs::path& part : path.lexically_relative(mRoot))
      inCard = inCard || SameCardName(part.string(), "BPAV");
    if (inCard) ok = fs::remove(path, error) && ok;
  }
  // Deepest first; a folder something else has put files in stays.
  std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  for (const fs::path& folder : folders) fs::remove(folder, error);
  for (const auto& [relative, bytes] : mIndexes) {
    const fs::path path = mRoot / relative;
    std::string now;
    if (fs::is_symlink(path, error)) {
      ok = false;
      continue;
    }
    if (ReadAll(path, now) && now == bytes) continue;
    ok = PutBack(path, bytes) && ok;
  }
  if (!mRootExisted) fs::remove(mRoot, error);
  return ok;
}

}  // namespace QelvexCli
