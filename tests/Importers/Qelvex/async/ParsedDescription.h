// A compressed-stream description as Python's json module reads it
// (DescriptionFields.py), for tests that check the plug-in's text with a
// parser of its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace asynctest {

struct ParsedDescription {
  std::string error;                           // the parser's complaint; empty when it read the text
  std::vector<std::string> members;            // names in text order
  std::map<std::string, std::string> scalars;  // name -> "type value", e.g. "int 808734016"
  std::vector<std::pair<int64_t, int64_t>> storageFrames;
};

// bytes: the JSON text as UTF-16 little-endian.
ParsedDescription ParseDescription(const std::string& utf16Bytes);

}  // namespace asynctest
