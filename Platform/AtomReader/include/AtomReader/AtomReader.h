// A small reader of ISO base media files (MP4): it walks the box tree of a
// file or of a block of memory and hands back the contents of chosen boxes.
//
// Every read is checked against the enclosing box and the end of the input:
// a box that claims more bytes than its parent or the file holds, a size
// smaller than its own header, or a header cut short makes the operation
// answer kErrMalformed. No operation throws for bad input.
//
// Box sizes of 32 bits, 64 bits (size 1 followed by a 64-bit size) and 0
// ("runs to the end of the enclosing box") are understood, as are 'uuid'
// boxes with their 16-byte extended type. A 'meta' box is read in both forms
// cameras write: with the 4 version-and-flags bytes of the full-box form, or
// with its child boxes straight after the header.
//
// A parser is not thread-safe; use one per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tessel/String.h"

namespace AR {

using FourCC = uint32_t;

// 'moov' as a number: the first character in the most significant byte,
// as the four bytes stand in the file.
constexpr FourCC MakeFourCC(const char (&s)[5]) {
  return (FourCC(uint8_t(s[0])) << 24) | (FourCC(uint8_t(s[1])) << 16) | (FourCC(uint8_t(s[2])) << 8) |
         FourCC(uint8_t(s[3]));
}

// Results: 0 on success, negative on failure.
enum Result : int32_t {
  kOK = 0,
  kErrNotOpen = -1,    // no input opened
  kErrOpen = -2,       // the file could not be opened, or is not a regular file
  kErrRead = -3,       // the input gave fewer bytes than it holds
  kErrMalformed = -4,  // a box header or size that does not fit
  kErrNotFound = -5,   // no such box
  kErrTooLarge = -6,   // contents above kMaxContentsSize
};

// Largest box contents ReadContents will load into memory.
inline constexpr uint64_t kMaxContentsSize = 16u << 20;

// Where one box lies in the input.
struct BoxInfo {
  FourCC type = 0;
  uint64_t offset = 0;      // first byte of the box header
  uint64_t size = 0;        // whole box, header included
  uint32_t headerSize = 0;  // 8, 16 with a 64-bit size, +16 for 'uuid'
  // Where the child boxes start inside the box, counted from `offset`; equal
  // to headerSize but for a full-box 'meta', where it is headerSize + 4.
  uint32_t childrenStart = 0;

  uint64_t ContentsOffset() const { return offset + headerSize; }
  uint64_t ContentsSize() const { return size - headerSize; }
};

// The loaded contents of one box (the bytes after its header).
class IAtom {
 public:
  virtual ~IAtom() = default;
  virtual FourCC GetType() const = 0;
  virtual const uint8_t* GetData() const = 0;
  virtual size_t GetSize() const = 0;
};

class IAtomReader {
 public:
  virtual ~IAtomReader() = default;

  // Opens a file by path (UTF-16, this platform's separators). Closes any
  // earlier input first.
  virtual int32_t OpenFile(const tessel::UTF16String& path) = 0;
  // Reads from memory the caller keeps alive until Close or the next Open.
  virtual int32_t OpenMemory(const uint8_t* data, size_t size) = 0;
  virtual void Close() = 0;

  // The boxes directly inside `parent`, or at the top level of the input
  // when `parent` is null. kErrMalformed when any of them does not fit.
  virtual int32_t GetChildren(const BoxInfo* parent, std::vector<BoxInfo>& children) = 0;

  // The first box reached by following `path` (types, outermost first) from
  // the top level. Boxes after the one found are not looked at, so a box
  // found before a damaged one is still found.
  virtual int32_t FindBox(std::span<const FourCC> path, BoxInfo& box) = 0;

  // Loads the contents of a box found by this parser.
  virtual int32_t ReadContents(const BoxInfo& box, std::shared_ptr<IAtom>& atom) = 0;

  // The movie's metadata: the 'meta' box inside 'moov', else inside
  // 'moov/udta', else at the top level of the file. The contents handed back
  // start at the box's first child (its handler box), in either form of the
  // box. On success `meta` is never null.
  virtual int32_t GetMovieMetadata(std::shared_ptr<IAtom>& meta) = 0;
};

// A new parser with no input open.
std::unique_ptr<IAtomReader> MakeParser();

}  // namespace AR
