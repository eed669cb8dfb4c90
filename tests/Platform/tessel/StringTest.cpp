#include "tessel/String.h"

#include <gtest/gtest.h>

using namespace tessel::utility;

TEST(UTF16Conversions, RoundTripThroughUTF8) {
  const std::u16string samples[] = {u"", u"C0001.MP4", u"Caf\u00e9 \u65e5\u672c", u"\U0001F3AC clip"};
  for (const auto& s : samples) {
    EXPECT_EQ(UTF8to16(UTF16to8(s)), s);
  }
  EXPECT_EQ(UTF16to8(u"\u00e9"), "\xC3\xA9");
  EXPECT_EQ(UTF16to8(u"\U0001F3AC"), "\xF0\x9F\x8E\xAC");
}

TEST(UTF16Conversions, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"\xC3", u"\uFFFD"},                                // truncated sequence
      {"a\x80z", u"a\uFFFDz"},                            // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UTF8to16(c.in), c.out) << c.in;
  }
  EXPECT_EQ(UTF16to8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(UTF16Conversions, AsciiWidensByteForByte) {
  EXPECT_EQ(AsciiToUTF16("MEDIAPRO"), u"MEDIAPRO");
  EXPECT_EQ(AsciiToUTF16("\xFF"), u"\uFFFD");
}
