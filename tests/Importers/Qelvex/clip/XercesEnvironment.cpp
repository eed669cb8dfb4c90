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
