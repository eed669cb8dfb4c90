// Fixed-size text fields in host records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LocalizedText.h"

namespace {

TEST(CopyToField, FitsCutsAndKeepsTheTerminator) {
  struct Case {
    std::string text;
    size_t capacity;
    std::string expected;
  } cases[] = {
      {"XDCAM-EX", 32, "XDCAM-EX"},
      {"XDCAM-EX", 9, "XDCAM-EX"},  // exactly fits with its NUL
      {"XDCAM-EX", 8, "XDCAM-E"},
      {"", 4, ""},
      {"ab\xC3\xA9", 4, "ab"},    // a two-byte character is not split
      {"a\xE2\x82\xAC", 3, "a"},  // neither is a three-byte one
      {"a\xE2\x82\xAC", 5, "a\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    char field[40];
    std::memset(field, 'Z', sizeof field);
    Qelvex::CopyToField(c.text, field, c.capacity);
    EXPECT_EQ(std::string(field), c.expected) << c.text << " in " << c.capacity;
    EXPECT_EQ(field[c.capacity], 'Z') << "wrote past the field";
  }
}

TEST(CopyToField, Utf16NeverSplitsASurrogatePair) {
  char16_t field[4];
  std::u16string text = u"ab\U0001F600";  // a, b, high, low
  Qelvex::CopyToField(text, field, 4);
  EXPECT_EQ(std::u16string(field), u"ab");
  Qelvex::CopyToField(std::u16string(u"abc"), field, 4);
  EXPECT_EQ(std::u16string(field), u"abc");
  Qelvex::CopyToField(std::u16string(u"abcdef"), field, 4);
  EXPECT_EQ(std::u16string(field), u"abc");
}

}  // namespace
