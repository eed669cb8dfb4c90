// Where a parser's bytes come from: a file read by position, or memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tessel/String.h"

namespace AR {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads `size` bytes at `offset`; false unless all of them were read.
  // The caller has checked that the range lies inside Size().
  virtual bool ReadAt(uint64_t offset, void* dst, size_t size) = 0;
};

// Null when the path does not name a regular file that can be opened.
std::unique_ptr<ByteSource> OpenFileSource(const tessel::UTF16String& path);
std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size);

}  // namespace AR
