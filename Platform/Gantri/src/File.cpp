#include "Gantri/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "Gantri/PathUtils.h"
#include "SystemError.h"

namespace Gantri {

using tessel::UTF16String;

namespace {

// Large enough that a copy of an MP4 file is a few hundred system calls per
// gigabyte, small enough to sit on the heap without notice.
constexpr std::size_t kCopyBlock = 1 << 20;

Result StatPath(const UTF16String& path, struct stat& st) {
  if (path.empty()) return kErrFileNotFound;
  if (::stat(PathUtils::ToNativePath(path).c_str(), &st) != 0) return detail::ResultFromErrno(errno);
  return kSuccess;
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept
    : mDescriptor(other.mDescriptor), mPosition(other.mPosition), mPath(std::move(other.mPath)) {
  other.mDescriptor = -1;
  other.mPosition = 0;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    mDescriptor = other.mDescriptor;
    mPosition = other.mPosition;
    mPath = std::move(other.mPath);
    other.mDescriptor = -1;
    other.mPosition = 0;
  }
  return *this;
}

Result File::Open(const UTF16String& path, Access access) {
  Close();
  if (path.empty()) return kErrFileNotFound;
  const std::string native = PathUtils::ToNativePath(path);
  // Without O_NONBLOCK, opening a pipe waits for its other end: a card
  // with a pipe where a media file should be would hold the caller for ever.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (access == Access::kRead) {
    flags |= O_RDONLY;
  } else if (access == Access::kCreateNew) {
    flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  } else {
    flags |= O_WRONLY | O_CREAT | O_TRUNC;
  }
  const int fd = ::open(native.c_str(), flags, 0666);
  if (fd < 0) return detail::ResultFromErrno(errno);
  // open() succeeds on a folder for reading; reads would then fail with
  // EISDIR one by one, so refuse it here instead. Pipes, sockets and devices
  // have no size and no stable contents: they are not files to read from.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    return folder ? kErrIsDirectory : kErrNotRegularFile;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  mDescriptor = fd;
  mPosition = 0;
  mPath = path;
  return kSuccess;
}

void File::Close() {
  if (mDescriptor >= 0) ::close(mDescriptor);
  mDescriptor = -1;
  mPosition = 0;
  mPath.clear();
}

std::size_t File::Read(std::uint64_t offset, void* buffer, std::size_t count) const {
  if (mDescriptor < 0 || buffer == nullptr || count == 0) return 0;
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::uint64_t at = offset + done;
    if (at > static_cast<std::uint64_t>(INT64_MAX)) break;
    const ssize_t n =
        ::pread(mDescriptor, out + done, std::min<std::size_t>(count - done, 1u << 30), static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;  // end of file
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result File::Seek(std::uint64_t position) {
  if (mDescriptor < 0) return kErrNotOpen;
  if (position > static_cast<std::uint64_t>(INT64_MAX)) return kErrInvalidArgument;
  mPosition = position;
  return kSuccess;
}

std::size_t File::Read(void* buffer, std::size_t count) {
  const std::size_t n = Read(mPosition, buffer, count);
  mPosition += n;
  return n;
}

Result File::Write(const void* buffer, std::size_t count) {
  if (mDescriptor < 0) return kErrNotOpen;
  if (buffer == nullptr && count != 0) return kErrInvalidArgument;
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(mDescriptor, in + done, std::min<std::size_t>(count - done, 1u << 30),
                               static_cast<off_t>(mPosition + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      mPosition += done;
      return detail::ResultFromErrno(errno);
    }
    if (n == 0) {
      mPosition += done;
      return kErrDiskFull;
    }
    done += static_cast<std::size_t>(n);
  }
  mPosition += done;
  return kSuccess;
}

Result File::GetSize(std::uint64_t& size) const {
  if (mDescriptor < 0) return kErrNotOpen;
  struct stat st {};
  if (::fstat(mDescriptor, &st) != 0) return detail::ResultFromErrno(errno);
  size = static_cast<std::uint64_t>(st.st_size);
  return kSuccess;
}

Result File::SizeOnDisk(const UTF16String& path, std::uint64_t& size) {
  struct stat st {};
  const Result r = StatPath(path, st);
  if (r != kSuccess) return r;
  if (S_ISDIR(st.st_mode)) {
    size = 0;
    return kErrIsDirectory;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return kSuccess;
}

Result File::GetLastModificationTime(const UTF16String& path, std::int64_t& time) {
  struct stat st {};
  const Result r = StatPath(path, st);
  if (r != kSuccess) return r;
  time = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return kSuccess;
}

bool File::Exists(const UTF16String& path) {
  struct stat st {};
  return StatPath(path, st) == kSuccess;
}

bool File::IsRegularFile(const UTF16String& path) {
  struct stat st {};
  return StatPath(path, st) == kSuccess && S_ISREG(st.st_mode);
}

bool File::IsLink(const UTF16String& path) {
  struct stat st {};
  return !path.empty() && ::lstat(PathUtils::ToNativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Result File::Delete(const UTF16String& path) {
  if (path.empty()) return kErrFileNotFound;
  if (::unlink(PathUtils::ToNativePath(path).c_str()) != 0) return detail::ResultFromErrno(errno);
  return kSuccess;
}

Result File::Copy(const UTF16String& source, const UTF16String& destination, bool overwrite) {
  return CopyWithProgress(source, destination, overwrite, ProgressCallback());
}

Result File::CopyWithProgress(const UTF16String& source, const UTF16String& destination, bool overwrite,
                              const ProgressCallback& progress) {
  if (source.empty() || destination.empty()) return kErrInvalidArgument;
  File in;
  Result r = in.Open(source, Access::kRead);
  if (r != kSuccess) return r;
  std::uint64_t total = 0;
  r = in.GetSize(total);
  if (r != kSuccess) return r;

  // Copying a file onto itself would truncate it before the first read.
  struct stat srcStat {
  }, dstStat{};
  if (StatPath(destination, dstStat) == kSuccess) {
    if (!overwrite) return kErrAlreadyExists;
    if (S_ISDIR(dstStat.st_mode)) return kErrIsDirectory;
    if (StatPath(source, srcStat) == kSuccess && srcStat.st_dev == dstStat.st_dev &&
        srcStat.st_ino == dstStat.st_ino) {
      return kErrInvalidArgument;
    }
  }

  const std::string nativeDst = PathUtils::ToNativePath(destination);
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL | O_NOFOLLOW);
  const int fd = ::open(nativeDst.c_str(), flags, 0666);
  if (fd < 0) return detail::ResultFromErrno(errno);
  File out;
  out.mDescriptor = fd;
  out.mPath = destination;

  std::vector<unsigned char> block(kCopyBlock);
  std::uint64_t done = 0;
  r = kSuccess;
  for (;;) {
    const std::size_t n = in.Read(done, block.data(), block.size());
    if (n == 0) break;
    r = out.Write(block.data(), n);
    if (r != kSuccess) break;
    done += n;
    if (progress && done < total && !progress(done, total)) {
      r = kErrCancelled;
      break;
    }
  }
  // A source that shrank under us, or a read error, shows as a short copy.
  if (r == kSuccess && done < total) r = kErrGeneric;
  if (r == kSuccess && progress && !progress(done, done > total ? done : total)) r = kErrCancelled;
  out.Close();
  if (r != kSuccess) {
    ::unlink(nativeDst.c_str());
    return r;
  }
  return kSuccess;
}

}  // namespace Gantri
