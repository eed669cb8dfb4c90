#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/Assert.h"
#include "tessel/Contract.h"
#include "tessel/Localizer.h"

namespace {

using namespace tessel::debug;

TEST(Assert, HandlerSeesTheReportAndMaySetIgnore) {
  std::vector<std::string> seen;
  SetAssertHandler([&](const AssertReport& r, bool& ignore) {
    seen.push_back(std::string(r.condition) + "|" + r.message + "|" + r.file + "|" + std::to_string(r.line) + "|" +
                   r.function + "|" + (r.offerBreak ? "break" : "nobreak"));
    ignore = true;
    return true;
  });
  bool ignore = false;
  EXPECT_TRUE(BreakAfterAssertDialog(ignore, "false", "msg\r\n", "src/File", 12, "Fn", true));
  EXPECT_TRUE(ignore);
  // Once ignored, the handler is not asked again.
  EXPECT_FALSE(BreakAfterAssertDialog(ignore, "false", "again", "src/File", 13, "Fn", false));
  SetAssertHandler({});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "false|msg\r\n|src/File|12|Fn|break");
}

TEST(Assert, DebuggerQueryCanBeReplaced) {
  SetDebuggerQuery([] { return true; });
  EXPECT_TRUE(IsDebuggerAttached());
  SetDebuggerQuery([] { return false; });
  EXPECT_FALSE(IsDebuggerAttached());
  SetDebuggerQuery({});
}

TEST(Contract, ViolationRaisesTheLocalisedText) {
  SetAssertHandler([](const AssertReport&, bool&) { return false; });  // debug builds report first
  auto check = [](const void* p) { TESSEL_INPUT_CONTRACT(p != nullptr); };
  EXPECT_NO_THROW(check(&check));
  try {
    check(nullptr);
    ADD_FAILURE() << "no violation raised";
  } catch (const tessel::error::ContractViolation& e) {
    EXPECT_STREQ(e.what(), "An input contract violation has occurred!");
  }
  tessel::config::Localizer::Get().SetTranslation("$$$/tessel/utility/Error/Contract/InputContractViolation",
                                                  u"Vertrag verletzt");
  EXPECT_THROW(
      {
        try {
          check(nullptr);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Vertrag verletzt");
          throw;
        }
      },
      tessel::error::ContractViolation);
  tessel::config::Localizer::Get().ClearTranslations();
  SetAssertHandler({});
}

}  // namespace
