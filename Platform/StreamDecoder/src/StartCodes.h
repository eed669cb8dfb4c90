// The units of a coded buffer: each start code with the bytes that follow it
// up to the next start code's prefix (or the end of the buffer).
#pragma once

#include <cstddef>
#include <cstdint>

namespace StreamDecoder {

// Position just past the next 00 00 01 prefix at or after pos, or size when
// there is none.
size_t NextStartCode(const uint8_t* data, size_t size, size_t pos);

struct StartCodeUnit {
  uint8_t code;
  const uint8_t* body;  // the bytes after the code
  size_t size;
};

class StartCodeWalker {
 public:
  StartCodeWalker(const uint8_t* data, size_t size) : mData(data), mSize(size), mPos(NextStartCode(data, size, 0)) {}

  // The next unit; false after the last.
  bool Next(StartCodeUnit& unit) {
    if (mPos >= mSize) return false;
    const size_t body = mPos + 1;
    const size_t next = NextStartCode(mData, mSize, body);
    const size_t end = next >= mSize ? mSize : next - 3;
    unit = StartCodeUnit{mData[mPos], mData + body, end > body ? end - body : 0};
    mPos = next;
    return true;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos;  // the code byte of the next unit
};

}  // namespace StreamDecoder
