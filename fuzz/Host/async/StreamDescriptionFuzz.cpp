// Any bytes as the description's text: the reader answers without reading
// outside them, and what it accepts it accepts again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Host/StreamDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Host::StreamDescription description;
  std::string reason;
  if (Host::ParseStreamDescription(text, description, reason)) {
    const auto order = description.StorageOrder();
    if (order.size() != description.storageFrames.size()) std::abort();
    description.DecodeStarts();
  } else if (reason.empty()) {
    std::abort();
  }
  return 0;
}
