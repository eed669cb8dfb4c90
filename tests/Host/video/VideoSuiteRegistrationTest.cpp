#include <gtest/gtest.h>

#include "Host/SuiteRegistry.h"
#include "Host/VideoSuites.h"

namespace {

TEST(VideoSuiteRegistration, EachSuiteIsServedUnderItsNameAndVersionOnly) {
  struct Case {
    const char* name;
    int32_t version;
    const void* table;
  };
  const Case cases[] = {
      {"Vistrel Fpix Suite", 1, Host::GetFpixSuite()},
      {"Vistrel Fpix Cache Suite", 7, Host::GetFpixCacheSuite()},
      {"Vistrel Fpix Creator 2 Suite", 3, Host::GetFpixCreatorSuite()},
      {"Vistrel Error Suite", 3, Host::GetErrorSuite()},
      {"Vistrel Media Accelerator Suite", 4, Host::GetMediaAcceleratorSuite()},
  };
  const BasicSuite* basic = Host::SuiteRegistry::GetBasicSuite();
  ASSERT_NE(basic, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const void* suite = nullptr;
    EXPECT_EQ(basic->AcquireSuite(c.name, c.version, &suite), 0);
    EXPECT_EQ(suite, c.table);
    const void* other = nullptr;
    EXPECT_NE(basic->AcquireSuite(c.name, c.version + 1, &other), 0);
    EXPECT_EQ(other, nullptr);
  }
}

}  // namespace
