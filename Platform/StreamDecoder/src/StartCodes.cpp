#include "StartCodes.h"

#include <cstring>

namespace StreamDecoder {

size_t NextStartCode(const uint8_t* data, size_t size, size_t pos) {
  while (pos + 3 <= size) {
    const void* hit = std::memchr(data + pos + 2, 1, size - pos - 2);
    if (!hit) return size;
    size_t one = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
    if (data[one - 1] == 0 && data[one - 2] == 0) return one + 1;
    pos = one - 1;
  }
  return size;
}

}  // namespace StreamDecoder
