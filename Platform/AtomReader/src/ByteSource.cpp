#include "ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace AR {

namespace {

class FileSource final : public ByteSource {
 public:
  FileSource(int fd, uint64_t size) : mFd(fd), mSize(size) {}
  ~FileSource() override { ::close(mFd); }

  uint64_t Size() const override { return mSize; }

  bool ReadAt(uint64_t offset, void* dst, size_t size) override {
    auto* out = static_cast<uint8_t*>(dst);
    while (size > 0) {
      ssize_t n = ::pread(mFd, out, size, off_t(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      offset += uint64_t(n);
      size -= size_t(n);
    }
    return true;
  }

 private:
  int mFd;
  uint64_t mSize;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  uint64_t Size() const override { return mSize; }
  bool ReadAt(uint64_t offset, void* dst, size_t size) override {
    if (offset > mSize || size > mSize - offset) return false;
    if (size) std::memcpy(dst, mData + offset, size);
    return true;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const tessel::UTF16String& path) {
  std::string utf8 = tessel::utility::UTF16to8(path);
  if (utf8.empty() || utf8.find('\0') != std::string::npos) return nullptr;
  int fd = ::open(utf8.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FileSource>(fd, uint64_t(st.st_size));
}

std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size) {
  if (!data && size) return nullptr;
  return std::make_unique<MemorySource>(data, size);
}

}  // namespace AR
