// The importer's description of a clip's compressed stream (the JSON text
// it hands over in the "@MIX" pixel format): the stream's bit rate and, per
// frame in display order, where the frame's picture is stored and where
// decoding has to start for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "RewrapPlan.h"

namespace QelvexCli {

struct StreamDescription {
  int64_t pixelFormat = 0;
  int64_t bitRate = 0;
  bool intraOnly = false;
  StorageOrder storageOrder;
  uint64_t estimatedStreamSize = 0;
};

// Nothing when the text is not JSON, is nested deeper than the description
// ever is, or lacks the frame table.
std::optional<StreamDescription> ParseStreamDescription(const std::string& text);

}  // namespace QelvexCli
