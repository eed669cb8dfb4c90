// The raw-frame key: the same three numbers give the same key wherever it is
// made, the bytes mixed are the text and the numbers in little-endian order,
// and its text has the fixed layout the host's cache is keyed by.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "async/RawFrameKey.h"
#include "tessel/Guid.h"
#include "tessel/Murmur3Mixer.h"

namespace {

using Qelvex::FormatKeyText;
using Qelvex::MakeRawFrameKey;

TEST(RawFrameKey, IsTheHashOfTheTextAndTheThreeNumbersInLittleEndianOrder) {
  struct Case {
    uint32_t importer, stream, frame;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1000, 2, 215999}, {0xFFFFFFFF, 0x80000000, 7}};
  for (const Case& c : cases) {
    const uint8_t bytes[24] = {'R',
                               'a',
                               'w',
                               'M',
                               'P',
                               'E',
                               'G',
                               'F',
                               'r',
                               'a',
                               'm',
                               'e',
                               uint8_t(c.importer),
                               uint8_t(c.importer >> 8),
                               uint8_t(c.importer >> 16),
                               uint8_t(c.importer >> 24),
                               uint8_t(c.stream),
                               uint8_t(c.stream >> 8),
                               uint8_t(c.stream >> 16),
                               uint8_t(c.stream >> 24),
                               uint8_t(c.frame),
                               uint8_t(c.frame >> 8),
                               uint8_t(c.frame >> 16),
                               uint8_t(c.frame >> 24)};
    tessel::utility::Murmur3Mixer mixer(0xC29DE5B8264CD69Eull, 0xC29DE5B8264CD69Eull);
    mixer.Mix(bytes, sizeof bytes);
    EXPECT_EQ(MakeRawFrameKey(c.importer, c.stream, c.frame), mixer.ToGuid())
        << c.importer << "/" << c.stream << "/" << c.frame;
  }
}

TEST(RawFrameKey, EachNumberTellsKeysApart) {
  std::set<std::string> texts;
  for (uint32_t importer : {1u, 2u})
    for (uint32_t stream : {0u, 1u})
      for (uint32_t frame : {0u, 1u, 256u, 65536u})
        texts.insert(FormatKeyText(MakeRawFrameKey(importer, stream, frame)).data());
  EXPECT_EQ(texts.size(), 16u);
  // Swapping two numbers gives another key: the order of mixing counts.
  EXPECT_NE(MakeRawFrameKey(1, 2, 3), MakeRawFrameKey(2, 1, 3));
}

TEST(RawFrameKey, TextHasTheFixedLayoutAndByteOrder) {
  Qelvex::RawFrameKey key;
  for (int i = 0; i < 16; ++i) key.bytes[i] = uint8_t(0x10 * i + 0x0A + (i % 6));
  const auto text = FormatKeyText(key);
  const std::string s = text.data();
  ASSERT_EQ(s.size(), 36u);
  EXPECT_EQ(text[36], '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(s[i], '-') << i;
    else
      EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(s[i])) && !std::isupper(static_cast<unsigned char>(s[i])))
          << i;
  }
  // Bytes 3 2 1 0 - 5 4 - 7 6 - 8 9 - 10..15, high digit first.
  Qelvex::RawFrameKey ordered;
  for (int i = 0; i < 16; ++i) ordered.bytes[i] = uint8_t(i * 0x11);
  EXPECT_STREQ(FormatKeyText(ordered).data(), "33221100-5544-7766-8899-aabbccddeeff");
  // The core library's text of a GUID has the same layout.
  for (uint32_t frame : {0u, 9u, 123456u}) {
    const auto made = MakeRawFrameKey(5, 1, frame);
    EXPECT_EQ(std::string(FormatKeyText(made).data()), tessel::utility::GuidToString(made));
  }
}

}  // namespace
