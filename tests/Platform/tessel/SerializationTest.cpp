// JSON text of boost::any trees, read back by an independent parser
// (Python's json module through JsonTaggedForm.py) in both encodings and
// both layouts: value types, member order, string escapes and the
// replacement of text that is not well-formed.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include <vector>

#include "tessel/Serialization.h"

namespace {

using namespace tessel::serialization;
using tessel::UTF16String;

// What the independent parser makes of each text (bytes in an encoding):
// its tagged form, or "ERROR ..." when it does not take the text as strict
// JSON. One run of the parser for all of them.
std::vector<std::string> ParseBack(const std::vector<std::pair<std::string, const char*>>& texts) {
  std::vector<std::string> paths;
  std::string command = "python3 '" QELVEX_SOURCE_DIR "/tests/Platform/tessel/JsonTaggedForm.py'";
  for (const auto& [bytes, encoding] : texts) {
    char path[] = "/tmp/qelvex-json-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    ::close(fd);
    std::ofstream(path, std::ios::binary) << bytes;
    paths.push_back(path);
    command += std::string(" '") + path + "' " + encoding;
  }
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  for (const std::string& path : paths) std::remove(path.c_str());
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(output.substr(at, end - at));
  return lines;
}

std::string UTF16LEBytes(const UTF16String& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// The parser's view of each value, checked to be the same in both encodings
// and both layouts.
std::vector<std::string> ParsedEverywhere(const std::vector<boost::any>& values) {
  std::vector<std::pair<std::string, const char*>> texts;
  for (const boost::any& value : values) {
    texts.emplace_back(GetJSONUTF8String(value, false), "utf-8");
    texts.emplace_back(GetJSONUTF8String(value, true), "utf-8");
    texts.emplace_back(UTF16LEBytes(GetJSONString(value, false)), "utf-16-le");
    texts.emplace_back(UTF16LEBytes(GetJSONString(value, true)), "utf-16-le");
  }
  const std::vector<std::string> lines = ParseBack(texts);
  if (lines.size() != texts.size()) {
    ADD_FAILURE() << "the parser gave " << lines.size() << " answers for " << texts.size() << " texts";
    return std::vector<std::string>(values.size());
  }
  std::vector<std::string> parsed;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string& compact = lines[4 * i];
    EXPECT_EQ(lines[4 * i + 1], compact) << "indented UTF-8 of value " << i;
    EXPECT_EQ(lines[4 * i + 2], compact) << "UTF-16 of value " << i;
    EXPECT_EQ(lines[4 * i + 3], compact) << "indented UTF-16 of value " << i;
    parsed.push_back(compact);
  }
  return parsed;
}

std::string ParsedEverywhere(const boost::any& value) { return ParsedEverywhere(std::vector<boost::any>{value})[0]; }

TEST(Serialization, EveryValueTypeAndMemberOrder) {
  JSONObject inner;
  inner.Add("b", int64_t(2));
  inner.Add("a", int64_t(1));
  JSONObject root;
  root.Add("zeta", std::numeric_limits<int64_t>::min());
  root.Add("alpha", std::numeric_limits<uint64_t>::max());
  root.Add("int32", int32_t(-5));
  root.Add("uint32", uint32_t(4000000000u));
  root.Add("yes", true);
  root.Add("no", false);
  root.Add("nothing", boost::any());
  root.Add("tenth", 0.1);
  root.Add("whole", 3.0);
  root.Add("huge", 1e300);
  root.Add("tiny", 5e-324);
  root.Add("negative", -2.5);
  root.Add("nan", std::nan(""));
  root.Add("infinity", -std::numeric_limits<double>::infinity());
  root.Add("text", std::string("plain"));
  root.Add("pointer", "c text");
  root.Add("null pointer", static_cast<const char*>(nullptr));
  root.Add("wide", UTF16String(u"wide"));
  root.Add("mixed", JSONArray{int64_t(1), std::string("x"), JSONObject(), JSONArray(), inner});
  root.Add("ints", std::vector<int64_t>{-1, 0, std::numeric_limits<int64_t>::max()});
  root.Add("unsigned", std::vector<uint64_t>{});
  root.Add("pairs", std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {5, -2}, {7, -15}});
  root.Add("empty pairs", std::vector<std::pair<int64_t, int64_t>>{});
  root.Add("dup", int64_t(1));
  root.Add("dup", int64_t(2));

  EXPECT_EQ(ParsedEverywhere(root),
            "{s\"zeta\":i-9223372036854775808,s\"alpha\":i18446744073709551615,s\"int32\":i-5,"
            "s\"uint32\":i4000000000,s\"yes\":true,s\"no\":false,s\"nothing\":null,s\"tenth\":f0.1,"
            "s\"whole\":f3.0,s\"huge\":f1e+300,s\"tiny\":f5e-324,s\"negative\":f-2.5,s\"nan\":null,"
            "s\"infinity\":null,s\"text\":s\"plain\",s\"pointer\":s\"c text\",s\"null pointer\":null,"
            "s\"wide\":s\"wide\",s\"mixed\":[i1,s\"x\",{},[],{s\"b\":i2,s\"a\":i1}],"
            "s\"ints\":[i-1,i0,i9223372036854775807],s\"unsigned\":[],"
            "s\"pairs\":[[i0,i0],[i5,i-2],[i7,i-15]],s\"empty pairs\":[],s\"dup\":i1,s\"dup\":i2}");
}

TEST(Serialization, CompactTextHasNoWhiteSpace) {
  JSONObject object;
  object.Add("a", JSONArray{int64_t(1), uint64_t(2)});
  object.Add("b", JSONObject());
  object.Add("c", std::vector<std::pair<int64_t, int64_t>>{{3, -1}});
  EXPECT_EQ(GetJSONUTF8String(object, false), R"({"a":[1,2],"b":{},"c":[[3,-1]]})");
  EXPECT_EQ(GetJSONString(object, false), u"{\"a\":[1,2],\"b\":{},\"c\":[[3,-1]]}");
  EXPECT_EQ(GetJSONUTF8String(object, true),
            "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {},\n  \"c\": [\n    [3,-1]\n  ]\n}");
  EXPECT_EQ(GetJSONUTF8String(boost::any(), false), "null");
}

TEST(Serialization, StringsAreEscapedAndIllFormedTextIsReplaced) {
  struct Case {
    const char* what;
    boost::any value;
    const char* parsed;
  };
  const Case cases[] = {
      {"quote and backslash", std::string("a\"b\\c/d"), R"(s"a\"b\\c/d")"},
      {"named controls", std::string("\b\f\n\r\t"), R"(s"\b\f\n\r\t")"},
      {"other controls", std::string("\x01\x1f\x7f", 3), R"(s"\u0001\u001f\u007f")"},
      {"NUL inside", std::string("a\0b", 3), R"(s"a\u0000b")"},
      {"two-byte UTF-8", std::string("caf\xC3\xA9"), R"(s"caf\u00e9")"},
      {"four-byte UTF-8", std::string("\xF0\x9F\x98\x80"), R"(s"\ud83d\ude00")"},
      {"stray byte",
       std::string("a\xFF"
                   "b"),
       R"(s"a\ufffdb")"},
      {"cut sequence", std::string("a\xE2\x82"), R"(s"a\ufffd\ufffd")"},
      {"overlong", std::string("\xC0\xAF"), R"(s"\ufffd\ufffd")"},
      {"encoded surrogate", std::string("\xED\xA0\x80"), R"(s"\ufffd\ufffd\ufffd")"},
      {"UTF-16 pair", UTF16String(u"\U0001F600\u20AC"), R"(s"\ud83d\ude00\u20ac")"},
      {"UTF-16 controls", UTF16String(u"\u0000\u001b\"", 3), R"(s"\u0000\u001b\"")"},
      {"lone high at end", UTF16String{u'a', char16_t(0xD83D)}, R"(s"a\ufffd")"},
      {"lone high before text", UTF16String{char16_t(0xD83D), u'x'}, R"(s"\ufffdx")"},
      {"lone low", UTF16String{u'x', char16_t(0xDE00), u'y'}, R"(s"x\ufffdy")"},
      {"pair reversed", UTF16String{char16_t(0xDE00), char16_t(0xD83D)}, R"(s"\ufffd\ufffd")"},
      {"two highs then a low", UTF16String{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
       R"(s"\ufffd\ud83d\ude00")"},
  };
  // Each text as a value, and the UTF-8 ones also as a member name.
  std::vector<boost::any> values;
  for (const Case& c : cases) {
    values.push_back(c.value);
    JSONObject named;
    if (c.value.type() == typeid(std::string)) named.Add(boost::any_cast<std::string>(c.value), true);
    values.push_back(named);
  }
  const std::vector<std::string> parsed = ParsedEverywhere(values);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(parsed[2 * i], cases[i].parsed);
    if (cases[i].value.type() == typeid(std::string)) {
      EXPECT_EQ(parsed[2 * i + 1], std::string("{") + cases[i].parsed + ":true}");
    }
  }
}

TEST(Serialization, LongNumberTablesReadBackInOrder) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  JSONArray anys;
  std::string expected = "[";
  for (int64_t i = 0; i < 3000; ++i) {
    pairs.emplace_back(i * 1001, -(i % 16));
    anys.push_back(JSONArray{pairs.back().first, pairs.back().second});
    expected += (i ? ",[i" : "[i") + std::to_string(i * 1001) + ",i" + std::to_string(-(i % 16)) + "]";
  }
  expected += "]";
  EXPECT_EQ(ParsedEverywhere(pairs), expected);
  EXPECT_EQ(GetJSONString(anys, false), GetJSONString(pairs, false)) << "the typed table reads as the generic one";
}

TEST(Serialization, ValuesWithoutAJSONFormThrow) {
  const boost::any unsupported[] = {1.5f, std::vector<int>{1}, 'c', int16_t(1), std::u32string(U"x")};
  for (const boost::any& value : unsupported) {
    EXPECT_THROW(GetJSONString(value, false), UnsupportedValueError) << value.type().name();
    JSONObject nested;
    nested.Add("deep", JSONArray{value});
    EXPECT_THROW(GetJSONUTF8String(nested, true), std::invalid_argument);
  }
}

}  // namespace
