#include "metadata/HostText.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace Qelvex {

int32_t CopyTextToHost(std::string_view utf8, ImportTextRec& record) {
  // The record counts in 32 bits; a longer text is reported as that long.
  constexpr std::size_t kMax = std::numeric_limits<uint32_t>::max() - 1;
  const std::size_t full = utf8.size() < kMax ? utf8.size() : kMax;
  record.fullSize = uint32_t(full);
  record.textSize = 0;
  if (!record.buffer || record.bufferSize == 0) return utf8.empty() ? resultSuccess : resultTextTruncated;

  std::size_t n = utf8.size();
  const std::size_t room = std::size_t(record.bufferSize) - 1;
  const bool cut = n > room;
  if (cut) {
    n = room;
    // Step back over continuation bytes to the start of the character that
    // did not fit whole.
    while (n > 0 && (uint8_t(utf8[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(record.buffer, utf8.data(), n);
  record.buffer[n] = '\0';
  record.textSize = uint32_t(n);
  return cut ? resultTextTruncated : resultSuccess;
}

}  // namespace Qelvex
