#include "metadata/HostText.h"

#include <cstdint>
#include <limits>

#include "LocalizedText.h"

namespace Qelvex {

int32_t CopyTextToHost(std::string_view utf8, ImportTextRec& record) {
  // The record counts in 32 bits; a longer text is reported as that long.
  constexpr std::size_t kMax = std::numeric_limits<uint32_t>::max() - 1;
  const std::size_t full = utf8.size() < kMax ? utf8.size() : kMax;
  record.fullSize = uint32_t(full);
  record.textSize = 0;
  if (!record.buffer || record.bufferSize == 0) return utf8.empty() ? resultSuccess : resultTextTruncated;

  const std::size_t n = CopyToField(utf8, record.buffer, record.bufferSize);
  record.textSize = uint32_t(n);
  return n < utf8.size() ? resultTextTruncated : resultSuccess;
}

}  // namespace Qelvex
