#include "clip/TakePlaylist.h"

#include "ClipTestSupport.h"

namespace {

using Qelvex::ReadTakePlaylist;
using Umids = std::vector<std::u16string>;

class TakePlaylistTest : public ClipTestDir {};

TEST_F(TakePlaylistTest, RefsAndCompleteness) {
  const struct {
    const char* what;
    std::string text;
    Umids umids;
    bool complete;
  } cases[] = {
      {"complete", TakePlaylist({{"A"}, {"B"}, {"C"}}), {u"A", u"B", u"C"}, true},
      {"continues elsewhere", TakePlaylist({{"A"}, {"B"}, {"NEXT", ""}}), {u"A", u"B", u"NEXT"}, false},
      {"empty clipEnd", "<smil><body><par><ref src=\"u:A\" clipEnd=\"\"/></par></body></smil>", {u"A"}, false},
      {"last colon counts",
       "<smil><body><par><ref src=\"urn:smpte:umid:06:0A\" clipEnd=\"1\"/></par></body></smil>",
       {u"0A"},
       true},
      {"src without colon adds nothing but clipEnd still counts",
       "<smil><body><par><ref src=\"plain\"/><ref src=\"u:B\" clipEnd=\"2\"/></par></body></smil>",
       {u"B"},
       false},
      {"colon at the end gives an empty umid",
       "<smil><body><par><ref src=\"u:\" clipEnd=\"1\"/></par></body></smil>",
       {u""},
       true},
      {"other children of par are ignored",
       "<smil><body><par><video src=\"u:X\"/><ref src=\"u:A\" clipEnd=\"1\"/></par></body></smil>",
       {u"A"},
       true},
      {"only the first par",
       "<smil><body><par><ref src=\"u:A\" clipEnd=\"1\"/></par><par><ref src=\"u:B\"/>"
       "</par></body></smil>",
       {u"A"},
       true},
      {"root named otherwise", "<SMIL><body><par><ref src=\"u:A\"/></par></body></SMIL>", {}, true},
      {"childless root", "<smil/>", {}, true},
      {"no body", "<smil><head/><par><ref src=\"u:A\"/></par></smil>", {}, true},
      {"no par", "<smil><body><seq><ref src=\"u:A\"/></seq></body></smil>", {}, true},
      {"not well-formed", "<smil><body><par><ref src=\"u:A\"/>", {}, true},
  };
  for (const auto& c : cases) {
    const auto path = Write("T.SMI", c.text);
    Umids umids = {u"kept"};
    bool complete = false;
    ReadTakePlaylist(path, umids, complete);
    Umids expected = {u"kept"};
    expected.insert(expected.end(), c.umids.begin(), c.umids.end());
    EXPECT_EQ(umids, expected) << c.what;
    EXPECT_EQ(complete, c.complete) << c.what;
  }
  Umids umids;
  bool complete = false;
  ReadTakePlaylist(Path("missing.SMI"), umids, complete);
  EXPECT_TRUE(umids.empty());
  EXPECT_TRUE(complete);
}

}  // namespace
