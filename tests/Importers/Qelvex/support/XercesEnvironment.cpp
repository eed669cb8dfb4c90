// The host initialises Xerces-C before it calls the plug-in; so do the tests.
#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

namespace {

class XercesEnvironment : public testing::Environment {
 public:
  void SetUp() override { xercesc::XMLPlatformUtils::Initialize(); }
  void TearDown() override { xercesc::XMLPlatformUtils::Terminate(); }
};

const testing::Environment* const kXerces = testing::AddGlobalTestEnvironment(new XercesEnvironment);

}  // namespace

// The XML library keeps a few bytes of every document whose DOCTYPE names an
// external subset, whatever resolves it; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:xercesc_3_2::XMLScanner::scanProlog\n"; }
