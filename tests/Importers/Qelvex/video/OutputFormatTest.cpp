#include <gtest/gtest.h>

#include <vector>

#include "video/OutputFormat.h"

namespace {

using Qelvex::ChooseOutputFormat;
using Qelvex::OutputChoice;

constexpr uint32_t kYVI7 = 0x37697679;
constexpr uint32_t kYV17 = 0x37317679;
constexpr uint32_t kM40 = 0x30344D40;

TEST(ChooseOutputFormat, TakesTheFirstFormatTheClipCanSupply) {
  struct Case {
    const char* what;
    std::vector<FrameFormat> formats;
    OutputChoice::Kind kind;
    int32_t hShift, vShift;
  };
  const Case cases[] = {
      {"no formats: full size", {}, OutputChoice::kDecoded, 0, 0},
      {"exact", {{1920, 1080, kYVI7}}, OutputChoice::kDecoded, 0, 0},
      {"all wildcards", {{0, 0, 0}}, OutputChoice::kDecoded, 0, 0},
      {"half", {{960, 540, kYVI7}}, OutputChoice::kDecoded, 1, 1},
      {"quarter width, half height", {{480, 540, kYVI7}}, OutputChoice::kDecoded, 2, 1},
      {"quarter width, full height", {{480, 0, 0}}, OutputChoice::kDecoded, 2, 0},
      {"quarter height is not offered", {{480, 270, kYVI7}}, OutputChoice::kNone, 0, 0},
      {"other pixel format", {{1920, 1080, kYV17}}, OutputChoice::kNone, 0, 0},
      {"other width", {{1280, 1080, kYVI7}}, OutputChoice::kNone, 0, 0},
      {"first unusable, second half", {{1280, 720, kYVI7}, {960, 540, 0}}, OutputChoice::kDecoded, 1, 1},
      {"order wins over size", {{480, 540, kYVI7}, {1920, 1080, kYVI7}}, OutputChoice::kDecoded, 2, 1},
      {"compressed first", {{0, 0, kM40}, {1920, 1080, kYVI7}}, OutputChoice::kCompressed, 0, 0},
      {"compressed second is just unusable", {{1920, 1080, kYV17}, {0, 0, kM40}}, OutputChoice::kNone, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OutputChoice choice = ChooseOutputFormat(c.formats.empty() ? nullptr : c.formats.data(),
                                                   int32_t(c.formats.size()), kYVI7, 1920, 1080);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.hShift, c.hShift);
    EXPECT_EQ(choice.vShift, c.vShift);
  }
  const FrameFormat one{1920, 1080, kYVI7};
  EXPECT_EQ(ChooseOutputFormat(&one, -1, kYVI7, 1920, 1080).kind, OutputChoice::kDecoded) << "negative count: none";
}

}  // namespace
