// The rejection line as the plug-in writes it and a host reads it back,
// whatever the path holds.
#include <gtest/gtest.h>

#include "ClipTestSupport.h"
#include "Rejection.h"
#include "clip/RejectionTrace.h"

namespace Qelvex {
namespace {

TEST(RejectionTrace, EveryReasonReadsBackWithItsPath) {
  const Rejection reasons[] = {Rejection::kNotOnCard,      Rejection::kNoCardIndex,
                               Rejection::kNotListed,      Rejection::kMediaUnreadable,
                               Rejection::kNoPictureIndex, Rejection::kPictureIndexUnreadable};
  const std::string paths[] = {"/card/BPAV/MEDIAPRO.XML", "/with blanks/and ) parens/C0001I01.PPN",
                               "/a) b/Qelvex rejection (not-listed) x", ""};
  for (Rejection reason : reasons) {
    for (const std::string& path : paths) {
      const std::string line =
          tessel::debug::FormatTraceLine(12, "Qelvex", kRejectionTraceLevel, FormatRejection(reason, path));
      const auto report = ParseRejection(line);
      ASSERT_TRUE(report) << line;
      EXPECT_EQ(report->reason, reason) << line;
      EXPECT_EQ(report->path, path) << line;
    }
  }
}

TEST(RejectionTrace, OtherLinesCarryNoReport) {
  for (const char* line : {"<1> <Qelvex> <0> Qelvex missing support files for /x/C0001.MP4 rejecting this file so "
                           "another importer can try it.\r\n",
                           "<1> <Qelvex> <7> Qelvex rejection (no-such-reason) /x\r\n",
                           "<1> <Qelvex> <7> Qelvex rejection (not-listed)\r\n", ""})
    EXPECT_FALSE(ParseRejection(line)) << line;
}

// The line goes out only at its level, through the host's sink, once.
TEST(RejectionTrace, SentOnlyWhenTheLevelIsEnabled) {
  for (int level : {-1, 0, 6, kRejectionTraceLevel}) {
    TraceCapture trace(level);
    TraceRejection(Rejection::kNoCardIndex, u"/card/BPAV/MEDIAPRO.XML");
    ASSERT_EQ(trace.Lines().size(), level >= kRejectionTraceLevel ? 1u : 0u) << level;
    if (level >= kRejectionTraceLevel) {
      EXPECT_EQ(trace.Lines()[0].find("<Qelvex> <7> Qelvex rejection (no-card-index) /card/BPAV/MEDIAPRO.XML\r\n"),
                trace.Lines()[0].find("<Qelvex>"));
    }
  }
}

}  // namespace
}  // namespace Qelvex
