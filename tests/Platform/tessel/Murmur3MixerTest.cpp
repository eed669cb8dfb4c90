// The 128-bit MurmurHash3 mixer against published hashes, split input, the
// seeded state words, and the identifier text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tessel/Guid.h"
#include "tessel/Murmur3Mixer.h"

namespace {

using tessel::utility::Guid;
using tessel::utility::GuidToString;
using tessel::utility::Murmur3Mixer;

std::string Hex(const Guid& guid) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : guid.bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

Guid Hash(std::string_view bytes, uint64_t seed1, uint64_t seed2) {
  Murmur3Mixer mixer(seed1, seed2);
  mixer.Mix(bytes);
  return mixer.ToGuid();
}

TEST(Murmur3Mixer, PublishedHashes) {
  struct Case {
    const char* input;
    const char* hash;  // the 16 output bytes, seed 0
  } cases[] = {
      {"", "00000000000000000000000000000000"},
      {"The quick brown fox jumps over the lazy dog", "6c1b07bc7bbc4be347939ac4a93c437a"},
      {"The quick brown fox jumps over the lazy dog.", "c902e99e1f4899cde7b68789a3a15d69"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Hash(c.input, 0, 0)), c.hash) << '"' << c.input << '"';
}

TEST(Murmur3Mixer, ReferenceVerificationValue) {
  // The reference test suite's check of the 128-bit x64 hash: key i is the
  // bytes 0 .. i-1 hashed with seed 256 - i; the 256 hashes, concatenated,
  // hashed with seed 0; the first four bytes of that, little-endian.
  // This covers every tail length and seeds in both state words.
  std::string keys;
  std::string all;
  for (int i = 0; i < 256; ++i) {
    const Guid hash = Hash(keys, 256 - i, 256 - i);
    all.append(reinterpret_cast<const char*>(hash.bytes), 16);
    keys.push_back(static_cast<char>(i));
  }
  const Guid final = Hash(all, 0, 0);
  const uint32_t verification =
      final.bytes[0] | (final.bytes[1] << 8) | (final.bytes[2] << 16) | (uint32_t(final.bytes[3]) << 24);
  EXPECT_EQ(verification, 0x6384BA69u);
}

TEST(Murmur3Mixer, PiecesGiveTheHashOfTheWhole) {
  std::mt19937 random(7);
  std::string input(300, '\0');
  for (char& c : input) c = static_cast<char>(random());
  const Guid whole = Hash(input, 0xC29DE5B8264CD69Eull, 0x0123456789ABCDEFull);
  for (int trial = 0; trial < 200; ++trial) {
    Murmur3Mixer mixer(0xC29DE5B8264CD69Eull, 0x0123456789ABCDEFull);
    size_t at = 0;
    while (at < input.size()) {
      const size_t piece = std::min<size_t>(random() % 40, input.size() - at);  // empty pieces too
      mixer.Mix(input.data() + at, piece);
      at += piece;
      if (trial % 3 == 0) (void)mixer.ToGuid();  // asking midway changes nothing
    }
    ASSERT_EQ(mixer.ByteCount(), input.size());
    ASSERT_EQ(mixer.ToGuid(), whole) << "trial " << trial;
  }

  Murmur3Mixer numbers(1, 2);
  numbers.Mix("key");
  numbers.MixUInt32(0x04030201u);
  EXPECT_EQ(numbers.ToGuid(), Hash(std::string("key\x01\x02\x03\x04", 7), 1, 2)) << "numbers go in little-endian";
}

TEST(Murmur3Mixer, EachStateWordSeedsTheHash) {
  const std::string input = "RawMPEGFrame";
  const Guid results[] = {Hash(input, 0, 0), Hash(input, 1, 0), Hash(input, 0, 1), Hash(input, 1, 1),
                          Hash(input, 0xC29DE5B8264CD69Eull, 0xC29DE5B8264CD69Eull)};
  for (size_t i = 0; i < std::size(results); ++i)
    for (size_t j = i + 1; j < std::size(results); ++j) EXPECT_NE(results[i], results[j]) << i << " " << j;
  EXPECT_EQ(Hash(input, 5, 9), Hash(input, 5, 9));
  Murmur3Mixer byDefault;
  byDefault.Mix(input);
  EXPECT_EQ(byDefault.ToGuid(), results[4]) << "the default state is kDefaultState in both words";
  EXPECT_EQ(Murmur3Mixer::kDefaultState, 0xC29DE5B8264CD69Eull);
}

TEST(Guid, TextGroupsTheBytesAsLittleEndianFields) {
  Guid counting;
  for (int i = 0; i < 16; ++i) counting.bytes[i] = static_cast<uint8_t>(i);
  Guid high;
  for (uint8_t& byte : high.bytes) byte = 0xAB;
  struct Case {
    Guid guid;
    const char* text;
  } cases[] = {
      {counting, "03020100-0504-0706-0809-0a0b0c0d0e0f"},
      {high, "abababab-abab-abab-abab-abababababab"},
      {Guid{}, "00000000-0000-0000-0000-000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(GuidToString(c.guid), c.text);

  std::mt19937 random(3);
  for (int trial = 0; trial < 100; ++trial) {
    Guid guid;
    for (uint8_t& byte : guid.bytes) byte = static_cast<uint8_t>(random());
    const std::string text = GuidToString(guid);
    ASSERT_EQ(text.size(), 36u);
    for (size_t i = 0; i < text.size(); ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23)
        ASSERT_EQ(text[i], '-') << text;
      else
        ASSERT_TRUE((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')) << text;
    }
  }
}

}  // namespace
