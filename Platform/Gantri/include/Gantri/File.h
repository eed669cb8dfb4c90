// Files on disk.
//
// A File is an open descriptor. Positioned reads (Read with an offset) do not
// move a shared position and may be issued from several threads at once on
// the same File; Seek and the sequential Read/Write share one position and
// belong to one thread at a time. Close, Open and move-assignment must not
// race with any read.
//
// The static functions work on paths and need no open File.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "Gantri/Result.h"
#include "tessel/String.h"

namespace Gantri {

class File {
 public:
  enum class Access {
    kRead,   // existing file, reading only
    kWrite,  // created, or truncated when it exists; writing only
    // Created new, writing only: kErrAlreadyExists when anything (a file, a
    // folder, a symbolic link, even a dangling one) is at the path, so that
    // nothing is ever written through a link or over a file left there.
    kCreateNew,
  };

  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // Opens the file; an open File is closed first. kErrFileNotFound when the
  // path (or one of its folders) does not exist, kErrIsDirectory for a folder,
  // kErrNotRegularFile (without waiting) for a pipe, socket or device.
  Result Open(const tessel::UTF16String& path, Access access = Access::kRead);
  void Close();
  bool IsOpen() const { return mDescriptor >= 0; }
  const tessel::UTF16String& Path() const { return mPath; }

  // Reads up to count bytes at offset into buffer and answers the number of
  // bytes actually read: less than count at the end of the file, 0 at or
  // past the end, on error, or when the File is not open. Safe to call from
  // several threads at once.
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t count) const;

  // Sequential access from the File's own position.
  Result Seek(std::uint64_t position);
  std::uint64_t Tell() const { return mPosition; }
  std::size_t Read(void* buffer, std::size_t count);
  // Writes all count bytes or answers an error (kErrDiskFull, kErrGeneric).
  Result Write(const void* buffer, std::size_t count);

  // The open file's current size in bytes.
  Result GetSize(std::uint64_t& size) const;

  // The size of the file at path, without opening it. kErrFileNotFound when
  // nothing is there; kErrIsDirectory (size 0) for a folder.
  static Result SizeOnDisk(const tessel::UTF16String& path, std::uint64_t& size);

  // The file's last modification time in nanoseconds since 1970-01-01 UTC.
  // The resolution is the file system's (nanoseconds on the usual Linux file
  // systems), so a rewrite within the same second is still seen.
  static Result GetLastModificationTime(const tessel::UTF16String& path, std::int64_t& time);

  static bool Exists(const tessel::UTF16String& path);
  // True for a plain file (or a link to one); false for folders, devices,
  // pipes and sockets, which a reader of documents must not open.
  static bool IsRegularFile(const tessel::UTF16String& path);
  // True when the path's last component is a symbolic link, whether or not
  // it points anywhere; the link is not followed.
  static bool IsLink(const tessel::UTF16String& path);
  static Result Delete(const tessel::UTF16String& path);

  // Called during a copy with the bytes copied so far and the total; answer
  // false to stop the copy.
  using ProgressCallback = std::function<bool(std::uint64_t done, std::uint64_t total)>;

  // Copies the file's bytes to destination. Without overwrite an existing
  // destination is kErrAlreadyExists, and so is a link there: the copy is
  // created new, never written through a link. A copy that fails or is cancelled
  // removes the partial destination. The progress callback is called at
  // least once, after the last block (with done == total on success).
  static Result Copy(const tessel::UTF16String& source, const tessel::UTF16String& destination,
                     bool overwrite = false);
  static Result CopyWithProgress(const tessel::UTF16String& source, const tessel::UTF16String& destination,
                                 bool overwrite, const ProgressCallback& progress);

 private:
  int mDescriptor = -1;
  std::uint64_t mPosition = 0;
  tessel::UTF16String mPath;
};

}  // namespace Gantri
