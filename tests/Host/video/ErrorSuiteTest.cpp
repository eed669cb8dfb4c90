#include <gtest/gtest.h>

#include "Host/ErrorLog.h"
#include "Host/MediaAccelerator.h"
#include "Host/VideoSuites.h"

namespace {

TEST(ErrorSuite, CollectsReportsInOrderWithTheirPaths) {
  Host::ErrorLog::Instance().Clear();
  const ErrorSuite3& errors = *Host::GetErrorSuite();
  EXPECT_EQ(errors.ReportStreamError(ErrorKindError, u": MPEG decode error around frame 12", u"/cards/A/clip.MP4"),
            0);
  EXPECT_EQ(errors.ReportStreamErrorUTF8(ErrorKindWarning, "caf\xc3\xa9", nullptr), 0);
  EXPECT_LT(errors.ReportStreamError(ErrorKindError, nullptr, u"/x"), 0);
  const auto reports = Host::ErrorLog::Instance().Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, ErrorKindError);
  EXPECT_EQ(reports[0].text, u": MPEG decode error around frame 12");
  EXPECT_EQ(reports[0].displayPath, u"/cards/A/clip.MP4");
  EXPECT_EQ(reports[1].text, u"caf\u00e9");
  EXPECT_EQ(reports[1].displayPath, u"");
  Host::ErrorLog::Instance().Clear();
  EXPECT_EQ(Host::ErrorLog::Instance().Count(), 0u);
}

TEST(MediaAcceleratorSuite, OffersNothingUntilTheHostSaysSo) {
  const MediaAcceleratorSuite4& accel = *Host::GetMediaAcceleratorSuite();
  int32_t available = -1, enabled = -1;
  EXPECT_EQ(accel.IsAccelerationAvailable(0x3247504D, &available), 0);
  EXPECT_EQ(available, 0);
  EXPECT_EQ(accel.IsAccelerationEnabled(&enabled), 0);
  EXPECT_EQ(enabled, 0);
  Host::MediaAcceleratorSettings::SetEnabled(true);
  Host::MediaAcceleratorSettings::SetAcceleratedCodec(0x3247504D);
  EXPECT_EQ(accel.IsAccelerationAvailable(0x3247504D, &available), 0);
  EXPECT_EQ(available, 1);
  EXPECT_EQ(accel.IsAccelerationAvailable(0x12345678, &available), 0);
  EXPECT_EQ(available, 0);
  Host::MediaAcceleratorSettings::SetAcceleratedCodec(0);
  Host::MediaAcceleratorSettings::SetEnabled(false);
  EXPECT_LT(accel.IsAccelerationEnabled(nullptr), 0);
}

}  // namespace
