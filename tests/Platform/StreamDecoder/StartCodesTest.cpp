// The walker hands out every start code with exactly the bytes up to the
// next prefix, wherever the prefixes fall: after leading garbage, back to
// back, after extra zeros, and at the very end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StartCodes.h"

namespace {

using namespace StreamDecoder;

struct Unit {
  uint8_t code;
  std::vector<uint8_t> body;
  bool operator==(const Unit&) const = default;
};

std::vector<Unit> Walk(const std::vector<uint8_t>& buffer) {
  std::vector<Unit> units;
  StartCodeWalker walker(buffer.data(), buffer.size());
  StartCodeUnit u;
  while (walker.Next(u)) units.push_back(Unit{u.code, std::vector<uint8_t>(u.body, u.body + u.size)});
  return units;
}

TEST(StartCodes, WalkerGivesEachCodeAndTheBytesBeforeTheNextPrefix) {
  struct Case {
    const char* what;
    std::vector<uint8_t> buffer;
    std::vector<Unit> units;
  } cases[] = {
      {"empty", {}, {}},
      {"no prefix", {1, 2, 3, 0, 0, 2}, {}},
      {"one unit to the end", {0, 0, 1, 0xB3, 7, 8}, {{0xB3, {7, 8}}}},
      {"garbage before the first prefix", {9, 0, 1, 0, 0, 0, 1, 0xB8, 5}, {{0xB8, {5}}}},
      {"two units", {0, 0, 1, 0xB3, 7, 0, 0, 1, 0xB5, 1, 2}, {{0xB3, {7}}, {0xB5, {1, 2}}}},
      {"back to back, empty body", {0, 0, 1, 0xB3, 0, 0, 1, 0x01, 4}, {{0xB3, {}}, {0x01, {4}}}},
      {"extra zeros before a prefix stay with the body",
       {0, 0, 1, 0x00, 6, 0, 0, 0, 0, 1, 0x01},
       {{0x00, {6, 0, 0}}, {0x01, {}}}},
      {"a code of zero", {0, 0, 1, 0, 0, 0, 1, 0xAF}, {{0x00, {}}, {0xAF, {}}}},
      // A prefix with no code after it starts no unit.
      {"prefix without a code at the end", {0, 0, 1, 0xB7, 3, 0, 0, 1}, {{0xB7, {3, 0, 0, 1}}}},
      {"prefix without its last byte", {0, 0, 1, 0xB7, 3, 0, 0}, {{0xB7, {3, 0, 0}}}},
  };
  for (const Case& c : cases) EXPECT_TRUE(Walk(c.buffer) == c.units) << c.what;
}

TEST(StartCodes, NextStartCodeFindsPrefixesPastTheGivenPosition) {
  const std::vector<uint8_t> b = {0, 0, 1, 0xB3, 0, 0, 1, 0xB5, 0, 0};
  EXPECT_EQ(NextStartCode(b.data(), b.size(), 0), 3u);
  EXPECT_EQ(NextStartCode(b.data(), b.size(), 1), 7u);
  EXPECT_EQ(NextStartCode(b.data(), b.size(), 7), b.size());
  EXPECT_EQ(NextStartCode(b.data(), 2, 0), 2u);
}

}  // namespace
