// The walker hands out every start code with exactly the bytes up to the
// next prefix, wherever the prefixes fall: after leading garbage, back to
// back, after extra zeros, and at the very end.
#include <gtest/gtest.h>

#include <random>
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

// The search passes over eight bytes at a time: prefixes at every offset
// within a word, straddling two words, in the last bytes, among runs of
// zeros and among bytes one bit from zero must all be found, and found
// first, as a byte-by-byte search finds them.
TEST(StartCodes, NextStartCodeFindsWhatAByteSearchFinds) {
  const auto byteSearch = [](const std::vector<uint8_t>& b, size_t pos) {
    for (; pos + 3 <= b.size(); ++pos)
      if (b[pos] == 0 && b[pos + 1] == 0 && b[pos + 2] == 1) return pos + 3;
    return b.size();
  };
  std::mt19937 rng(7);
  // Bytes mostly from a few that are easily confused with a prefix's.
  const uint8_t confusable[] = {0, 0, 0, 1, 1, 0x80, 0x81, 0xFF, 0x7F, 2};
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> b(rng() % 40);
    for (uint8_t& x : b) x = rng() % 3 ? confusable[rng() % std::size(confusable)] : uint8_t(rng());
    if (!b.empty() && rng() % 2) {
      const size_t at = rng() % b.size();
      const uint8_t prefix[] = {0, 0, 1};
      for (size_t k = 0; k < 3 && at + k < b.size(); ++k) b[at + k] = prefix[k];
    }
    for (size_t pos = 0; pos <= b.size(); ++pos)
      ASSERT_EQ(NextStartCode(b.data(), b.size(), pos), byteSearch(b, pos)) << "round " << round << " pos " << pos;
  }
}

}  // namespace
