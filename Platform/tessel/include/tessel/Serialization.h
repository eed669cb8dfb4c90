// JSON text (RFC 8259) of a tree of boost::any values.
//
// A value is one of:
//   - empty (boost::any())                          null
//   - bool                                          true / false
//   - int64_t, int32_t                              a signed integer
//   - uint64_t, uint32_t                            an unsigned integer
//   - double                                        a number; NaN and the
//                                                   infinities, which JSON
//                                                   cannot hold, become null
//   - std::string (UTF-8), UTF16String              a string
//   - const char* (UTF-8, NUL-terminated)           a string; null for a
//                                                   null pointer
//   - JSONObject                                    an object, members in
//                                                   the order they were added
//   - JSONArray (std::vector<boost::any>)           an array
//   - std::vector<int64_t>, std::vector<uint64_t>   an array of integers
//   - std::vector<std::pair<int64_t, int64_t>>      an array of two-element
//                                                   arrays
// The typed vectors hold long number tables in a fraction of the memory of
// an array of boost::any.
//
// Strings are written with '"', '\' and the control characters below U+0020
// escaped and everything else as it is. Text that is not well-formed (an
// unpaired surrogate in UTF-16, a malformed sequence in UTF-8) is written
// with U+FFFD in its place, so the output is always valid Unicode. A value
// of any other type throws UnsupportedValueError.
#pragma once

#include <boost/any.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tessel/String.h"

namespace tessel {
namespace serialization {

using JSONArray = std::vector<boost::any>;

class JSONObject {
 public:
  using Member = std::pair<std::string, boost::any>;

  // Appends a member; names are not checked for repeats.
  void Add(std::string name, boost::any value) { mMembers.emplace_back(std::move(name), std::move(value)); }
  const std::vector<Member>& Members() const { return mMembers; }

 private:
  std::vector<Member> mMembers;
};

class UnsupportedValueError : public std::invalid_argument {
 public:
  explicit UnsupportedValueError(const std::string& typeName)
      : std::invalid_argument("no JSON form for a value of type " + typeName) {}
};

// The JSON text of value. indent false: no white space at all; true: one
// member or element per line, indented by two spaces per level.
UTF16String GetJSONString(const boost::any& value, bool indent);
std::string GetJSONUTF8String(const boost::any& value, bool indent);

}  // namespace serialization
}  // namespace tessel
