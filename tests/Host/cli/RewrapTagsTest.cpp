// The timecode and date a rewrapped file carries.
#include <gtest/gtest.h>

#include "RewrapTags.h"

namespace clitest {
namespace {

TEST(RewrapTags, TimecodeAtAnOffsetInTheContainersForm) {
  struct Case {
    const char* start;
    uint32_t scale, size;
    int64_t offset;
    const char* want;
  };
  const Case cases[] = {
      {"01:00:00:00", 30000, 1001, 0, "01:00:00:00"},
      // The importer's drop-frame texts, with either separators.
      {"00:00:59;28", 30000, 1001, 2, "00:01:00;02"},
      {"00;09;59;29", 30000, 1001, 1, "00:10:00;00"},  // every tenth minute keeps its numbers
      {"00:00:59;56", 60000, 1001, 4, "00:01:00;04"},  // 59.94 drops four
      {"10:00:00:24", 60000, 1001, 12, "10:00:00:36"},
      {"23:59:59:24", 25, 1, 1, "00:00:00:00"},  // past midnight
      {"not a timecode", 25, 1, 0, ""},
      {"10:00:00:25", 25, 1, 0, ""},  // no frame 25 at 25 fps
  };
  for (const Case& c : cases)
    EXPECT_EQ(QelvexCli::ContainerTimecode(c.start, c.scale, c.size, c.offset), c.want)
        << c.start << " + " << c.offset;
}

TEST(RewrapTags, DatesBecomeUtc) {
  struct Case {
    const char* text;
    const char* want;  // empty: refused
  };
  const Case cases[] = {
      {"2026-01-01T01:00:00+00:00", "2026-01-01T01:00:00Z"},
      {"2026-01-01T01:00:00+09:00", "2025-12-31T16:00:00Z"},
      {"2026-02-28T23:30:00-01:15", "2026-03-01T00:45:00Z"},
      {"2026-01-01T01:00:00.250Z", "2026-01-01T01:00:00Z"},
      {"2026-01-01T01:00:00", "2026-01-01T01:00:00Z"},
      {"2026-13-01T01:00:00Z", ""},
      {"2026-01-01 01:00:00", ""},
      {"2026-01-01T01:00:00+9", ""},
  };
  for (const Case& c : cases) {
    const auto utc = QelvexCli::UtcDateTime(c.text);
    EXPECT_EQ(utc.value_or(""), c.want) << c.text;
  }
}

}  // namespace
}  // namespace clitest
