#include "xml/XMLElements.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "xml/XMLParse.h"

namespace {

namespace fs = std::filesystem;
using namespace Qelvex;

// Parses one document for the navigation tests.
class XMLElementsTest : public testing::Test {
 protected:
  void SetUp() override {
    mPath = fs::temp_directory_path() / ("qelvex-xmlnav-" + std::to_string(::getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml");
    std::ofstream(mPath, std::ios::binary)
        << "<Root>\n"
           "  <!-- a comment --><?pi data?>\n"
           "  <Item id=\"1\"/> text <Other id=\"x\"><Item id=\"grandchild\"/></Other>\n"
           "  <Item id=\"2\"/><Another/><Item id=\"3\"/>\n"
           "  <lib:Alias value=\"v\"/>\n"
           "  <Numbers two=\"2\" eight=\" 8\" rate=\"25p\" word=\"abc\" empty=\"\" big=\"4294967295\"\n"
           "           over=\"4294967296\" minus=\"-5\" plus=\"+7\" tab=\"\t9\" hex=\"0x10\"/>\n"
           "</Root>\n";
    mParser = MakeXMLParser();
    xercesc::DOMDocument* doc = nullptr;
    const auto path = tessel::utility::UTF8to16(mPath.string());
    ASSERT_TRUE(ParseXMLFile(*mParser, path.c_str(), doc));
    mRoot = doc->getDocumentElement();
  }
  void TearDown() override {
    mParser.reset();
    fs::remove(mPath);
  }

  static std::u16string Id(const xercesc::DOMElement* e) {
    std::u16string id = u"(none)";
    GetAttributeValue(e, u"id", id);
    return id;
  }

  fs::path mPath;
  XMLParserPtr mParser;
  xercesc::DOMElement* mRoot = nullptr;
};

TEST_F(XMLElementsTest, ChildLookupIsExactAndOneLevelDeep) {
  EXPECT_EQ(Id(FindChildElement(mRoot, u"Item")), u"1");
  EXPECT_EQ(FindChildElement(mRoot, u"item"), nullptr);   // case differs
  EXPECT_EQ(FindChildElement(mRoot, u"Item "), nullptr);  // no trimming
  EXPECT_EQ(FindChildElement(mRoot, u"Ite"), nullptr);    // no prefix match
  EXPECT_EQ(FindChildElement(mRoot, u"Missing"), nullptr);
  EXPECT_EQ(FindChildElement(nullptr, u"Item"), nullptr);
  // The grandchild is found only from its own parent.
  const auto* other = FindChildElement(mRoot, u"Other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Id(FindChildElement(other, u"Item")), u"grandchild");
  EXPECT_EQ(FindChildElement(FindChildElement(mRoot, u"Another"), u"Item"), nullptr);
  // A prefix is part of the name.
  EXPECT_NE(FindChildElement(mRoot, u"lib:Alias"), nullptr);
  EXPECT_EQ(FindChildElement(mRoot, u"Alias"), nullptr);
}

TEST_F(XMLElementsTest, SiblingIterationVisitsEachSameNamedChildInOrder) {
  std::u16string seen;
  for (auto* item = FindChildElement(mRoot, u"Item"); item; item = FindNextSiblingElement(item, u"Item")) {
    seen += Id(item) + u",";
  }
  EXPECT_EQ(seen, u"1,2,3,");
  const auto* last = FindNextSiblingElement(FindChildElement(mRoot, u"Item"), u"Item");
  last = FindNextSiblingElement(last, u"Item");
  EXPECT_EQ(FindNextSiblingElement(last, u"Item"), nullptr);
  EXPECT_EQ(FindNextSiblingElement(nullptr, u"Item"), nullptr);
  EXPECT_EQ(Id(FindNextSiblingElement(FindChildElement(mRoot, u"Item"), u"Other")), u"x");
}

// A child after a long run of other nodes is found in one pass over them: a
// lookup that asks the child list for item i walks from the first child
// each time and takes minutes here, past the test's time limit.
TEST_F(XMLElementsTest, ChildLookupPastManySiblingsIsOnePass) {
  constexpr int kSiblings = 200000;
  std::string text = "<Root>";
  for (int i = 0; i < kSiblings; ++i) text += i % 2 ? "<!---->" : "<x/>";
  text += "<Item id=\"far\"/><Item id=\"next\"/></Root>";
  const fs::path path = mPath.string() + ".long.xml";
  std::ofstream(path, std::ios::binary) << text;
  auto parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  const auto native = tessel::utility::UTF8to16(path.string());
  ASSERT_TRUE(ParseXMLFile(*parser, native.c_str(), doc));
  fs::remove(path);
  const auto* far = FindChildElement(doc->getDocumentElement(), u"Item");
  EXPECT_EQ(Id(far), u"far");
  EXPECT_EQ(Id(FindNextSiblingElement(far, u"Item")), u"next");
  EXPECT_EQ(FindChildElement(doc->getDocumentElement(), u"Missing"), nullptr);
}

TEST_F(XMLElementsTest, AttributeTextReplacesThePresetOnlyWhenPresent) {
  const auto* numbers = FindChildElement(mRoot, u"Numbers");
  std::u16string value = u"previous";
  GetAttributeValue(numbers, u"absent", value);
  EXPECT_EQ(value, u"previous");
  GetAttributeValue(numbers, u"Two", value);  // case differs
  EXPECT_EQ(value, u"previous");
  GetAttributeValue(nullptr, u"two", value);
  EXPECT_EQ(value, u"previous");
  GetAttributeValue(numbers, u"empty", value);
  EXPECT_EQ(value, u"");
  GetAttributeValue(numbers, u"rate", value);
  EXPECT_EQ(value, u"25p");
  // A text node has no attributes.
  value = u"kept";
  GetAttributeValue(numbers->getPreviousSibling(), u"two", value);
  EXPECT_EQ(value, u"kept");
}

TEST_F(XMLElementsTest, AttributeNumbers) {
  const auto* numbers = FindChildElement(mRoot, u"Numbers");
  const struct {
    const char16_t* attribute;
    std::uint32_t expected;
  } cases[] = {
      {u"two", 2},   {u"eight", 8}, {u"rate", 25}, {u"word", 0}, {u"empty", 0},   {u"big", 4294967295u}, {u"over", 0},
      {u"minus", 0}, {u"plus", 7},  {u"tab", 9},   {u"hex", 0},  {u"absent", 77},  // absent keeps the preset
  };
  for (const auto& c : cases) {
    std::uint32_t value = 77;
    GetAttributeUnsigned(numbers, c.attribute, value);
    EXPECT_EQ(value, c.expected) << tessel::utility::UTF16to8(c.attribute);
  }
  std::uint32_t value = 5;
  GetAttributeUnsigned(nullptr, u"two", value);
  EXPECT_EQ(value, 5u);
}

}  // namespace
