// 16-byte identifiers and their text.
#pragma once

#include <cstdint>
#include <string>

namespace tessel {
namespace utility {

struct Guid {
  uint8_t bytes[16] = {};

  friend bool operator==(const Guid&, const Guid&) = default;
};

// The identifier as 36 characters of lower-case hexadecimal in groups of 8,
// 4, 4, 4 and 12 separated by '-'. The first three groups read their bytes
// as little-endian numbers (bytes 3 2 1 0, 5 4, 7 6), the last two in order
// (8 9, 10 to 15): the customary layout of an identifier whose first fields
// are a 32-bit and two 16-bit numbers.
std::string GuidToString(const Guid& guid);

}  // namespace utility
}  // namespace tessel
