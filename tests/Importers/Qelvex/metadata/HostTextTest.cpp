#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "metadata/HostText.h"

namespace {

// "A", then a 2-byte, a 3-byte and a 4-byte character: 1 + 2 + 3 + 4 bytes.
const std::string kText = "A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";

TEST(HostText, CutsAtAWholeCharacter) {
  struct Case {
    uint32_t bufferSize;
    int32_t result;
    uint32_t kept;
  } cases[] = {
      {11, resultSuccess, 10},     {20, resultSuccess, 10},     {10, resultTextTruncated, 6},
      {7, resultTextTruncated, 6}, {6, resultTextTruncated, 3}, {4, resultTextTruncated, 3},
      {3, resultTextTruncated, 1}, {2, resultTextTruncated, 1}, {1, resultTextTruncated, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bufferSize);
    std::vector<char> buffer(c.bufferSize + 4, '#');
    ImportTextRec rec{buffer.data(), c.bufferSize, 99, 99};
    EXPECT_EQ(Qelvex::CopyTextToHost(kText, rec), c.result);
    EXPECT_EQ(uint32_t{rec.textSize}, c.kept);
    EXPECT_EQ(uint32_t{rec.fullSize}, kText.size());
    EXPECT_EQ(std::string(buffer.data()), kText.substr(0, c.kept));
    // Nothing past the host's buffer is touched.
    EXPECT_EQ(std::string(buffer.data() + c.bufferSize, 4), "####");
  }
}

TEST(HostText, SizeQueryWithoutBuffer) {
  ImportTextRec rec{nullptr, 100, 7, 7};
  EXPECT_EQ(Qelvex::CopyTextToHost(kText, rec), resultTextTruncated);
  EXPECT_EQ(uint32_t{rec.fullSize}, kText.size());
  EXPECT_EQ(uint32_t{rec.textSize}, 0u);

  char one = '#';
  ImportTextRec zero{&one, 0, 7, 7};
  EXPECT_EQ(Qelvex::CopyTextToHost(kText, zero), resultTextTruncated);
  EXPECT_EQ(one, '#');

  ImportTextRec empty{nullptr, 0, 7, 7};
  EXPECT_EQ(Qelvex::CopyTextToHost("", empty), resultSuccess);
  EXPECT_EQ(uint32_t{empty.fullSize}, 0u);
}

}  // namespace
