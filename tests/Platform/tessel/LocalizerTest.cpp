#include <gtest/gtest.h>

#include "tessel/Localizer.h"

namespace {

using tessel::config::Localizer;

class LocalizerTest : public ::testing::Test {
 protected:
  void TearDown() override { Localizer::Get().ClearTranslations(); }
};

TEST_F(LocalizerTest, DefaultTextIsEverythingAfterTheFirstEquals) {
  struct {
    const char* key;
    std::u16string expected;
  } cases[] = {
      {"$$$/Halcyne/Compilers/Qelvex/Name=XDCAM-EX Movie", u"XDCAM-EX Movie"},
      {"$$$/A/B=x=y", u"x=y"},
      {"$$$/A/Empty=", u""},
      {"$$$/A/NoDefault", u"$$$/A/NoDefault"},
      {"$$$/A/Accent=caf\xC3\xA9", u"caf\u00E9"},
  };
  for (const auto& c : cases) EXPECT_EQ(Localizer::Get().GetLocalizedString(c.key), c.expected) << c.key;
}

TEST_F(LocalizerTest, TranslationTableOverridesByPath) {
  const size_t taken = Localizer::Get().LoadTranslationTable(
      "# comment\r\n"
      "$$$/A/Name=Film XDCAM-EX\r\n"
      "\n"
      "not a translation line\n"
      "=no path\n"
      "$$$/A/Name=Film XDCAM-EX (2)\n"
      "$$$/A/Other=\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(taken, 3u);
  EXPECT_EQ(Localizer::Get().GetLocalizedString("$$$/A/Name=XDCAM-EX Movie"), u"Film XDCAM-EX (2)");
  EXPECT_EQ(Localizer::Get().GetLocalizedUTF8("$$$/A/Other=summer"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Localizer::Get().GetLocalizedString("$$$/A/Missing=fallback"), u"fallback");
  Localizer::Get().ClearTranslations();
  EXPECT_EQ(Localizer::Get().GetLocalizedString("$$$/A/Name=XDCAM-EX Movie"), u"XDCAM-EX Movie");
}

}  // namespace
