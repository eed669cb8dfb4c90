#include <gtest/gtest.h>

#include <string>

#include "metadata/BimTimecode.h"

namespace {

using namespace Qelvex;

std::string Text(std::uint8_t f, std::uint8_t s, std::uint8_t m, std::uint8_t h, bool halfStep) {
  const std::uint8_t bytes[4] = {f, s, m, h};
  TimecodeText t = FormatBimTimecode(bytes, halfStep);
  EXPECT_EQ(t[11], '\0');
  return std::string(t.data());
}

TEST(BimTimecode, TextOfTheTimecodeBytes) {
  struct Case {
    std::uint8_t f, s, m, h;
    bool halfStep;
    const char* text;
  } cases[] = {
      {0x15, 0x30, 0x59, 0x23, false, "23:59:30:15"},
      {0x15, 0x30, 0x59, 0x23, true, "23:59:30:30"},
      {0x52, 0x00, 0x00, 0x10, false, "10;00;00;12"},
      {0x52, 0x00, 0x00, 0x10, true, "10;00;00;24"},
      {0x00, 0x00, 0x00, 0x10, false, "10:00:00:00"},
      {0x40, 0x00, 0x00, 0x10, false, "10;00;00;00"},
      {0x29, 0x59, 0x59, 0x23, true, "23:59:59:58"},
      {0x69, 0x01, 0x02, 0x03, false, "03;02;01;29"},
      {0x24, 0x45, 0x30, 0x01, false, "01:30:45:24"},
      // Frame tens of 3 (frames 30-39 of a 50 or 60 frame count), with and
      // without the drop-frame mark.
      {0x37, 0x00, 0x00, 0x10, false, "10:00:00:37"},
      {0x75, 0x00, 0x00, 0x00, false, "00;00;00;35"},
      // A flag in the top bit leaves the number alone.
      {0x92, 0x00, 0x00, 0x00, false, "00:00:00:12"},
      {0xFF, 0x00, 0x00, 0x00, true, "00;00;00;90"},
      {0x0F, 0x00, 0x00, 0x00, false, "00:00:00:15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(c.f, c.s, c.m, c.h, c.halfStep), c.text);
  }
}

// The frames field: nibbles 0-2 (without dropping) and 4-6 (with) give frame
// tens 0-2; every byte gives two digits and a separator that follows the
// drop-frame bit.
TEST(BimTimecode, EveryFramesByteGivesTwoDigits) {
  for (int b = 0; b < 256; ++b) {
    const int u = b >> 4, low = b & 15;
    for (bool half : {false, true}) {
      SCOPED_TRACE(testing::Message() << "byte " << b << (half ? " half-step" : ""));
      const std::string t = Text(std::uint8_t(b), 0, 0, 0, half);
      ASSERT_EQ(t.size(), 11u);
      ASSERT_TRUE(t[9] >= '0' && t[9] <= '9' && t[10] >= '0' && t[10] <= '9') << t;
      EXPECT_EQ(t[8], (u & 4) ? ';' : ':');
      for (int i : {2, 5}) EXPECT_EQ(t[i], t[8]);
      if (u <= 2 || (u >= 4 && u <= 6)) {
        EXPECT_EQ(t[8], u < 3 ? ':' : ';');
        const int f = low + 10 * (u < 3 ? u : u - 4);
        EXPECT_EQ(FrameNumberOfBimTimecode(std::uint8_t(b), half), half ? 2 * f : f);
      }
    }
  }
}

// Every nibble but the frame tens (which the frames byte's flags share) must
// be a decimal digit.
TEST(BimTimecode, DecimalDigitsOnly) {
  struct Case {
    std::uint8_t bytes[4];
    bool decimal;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, true},  {{0x29, 0x59, 0x59, 0x23}, true},
      {{0xF9, 0x99, 0x99, 0x99}, true},  // flags and tens in the high nibble
      {{0x0A, 0x00, 0x00, 0x00}, false}, {{0x4F, 0x00, 0x00, 0x00}, false},
      {{0x00, 0xA0, 0x00, 0x00}, false}, {{0x00, 0x0A, 0x00, 0x00}, false},
      {{0x00, 0x00, 0xB0, 0x00}, false}, {{0x00, 0x00, 0x0C, 0x00}, false},
      {{0x00, 0x00, 0x00, 0xD0}, false}, {{0x00, 0x00, 0x00, 0x0E}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]) << " " << int(c.bytes[2])
                                    << " " << int(c.bytes[3]));
    EXPECT_EQ(IsDecimalBimTimecode(c.bytes), c.decimal);
  }
}

TEST(BimTimecode, OffsetOfTheClipsBlock) {
  EXPECT_EQ(BimTimecodeOffset(0), 65548u);
  EXPECT_EQ(BimTimecodeOffset(3), 3u * 1024 + 65548);
  // Large offsets do not wrap in 32 bits.
  EXPECT_EQ(BimTimecodeOffset(0xFFFFFFFFu), 0xFFFFFFFFull * 1024 + 65548);
}

}  // namespace
