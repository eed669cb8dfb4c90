#include <gtest/gtest.h>

#include "Hostlib/Hostlib.h"

TEST(Hostlib, ApplicationTypeIsWhatTheHostSetAndQueriesAreCounted) {
  const uint64_t before = Hostlib::GetApplicationTypeQueryCount();
  EXPECT_EQ(Hostlib::GetApplicationType(), Hostlib::ApplicationType::Unknown);
  Hostlib::SetApplicationType(Hostlib::ApplicationType::Editor);
  EXPECT_EQ(Hostlib::GetApplicationType(), Hostlib::ApplicationType::Editor);
  EXPECT_EQ(Hostlib::GetApplicationTypeQueryCount(), before + 2);
}
