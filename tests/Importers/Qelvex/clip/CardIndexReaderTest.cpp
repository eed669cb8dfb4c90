#include "clip/CardIndex.h"

#include <cstdio>

#include "ClipTestSupport.h"

namespace {

using namespace Qelvex;

class CardIndexReaderTest : public ClipTestDir {
 protected:
  CardMaterialList Read(const std::u16string& path) {
    CardMaterialList m;
    ReadCardIndex(path, m);
    return m;
  }
};

TEST_F(CardIndexReaderTest, ReadsClipsTakesAndOtherMaterials) {
  const auto path = Write(
      "card/BPAV/MEDIAPRO.XML",
      CardIndex("<Material uri=\"./CLPR/C0001/C0001.MP4\" umid=\"U1\">"
                "  <Component uri=\"./CLPR/C0001/C0001.MP4\" dur=\"300\"/>"
                "  <Component uri=\"./CLPR/C0001/SECOND.MP4\" dur=\"7\"/>"
                "  <RelevantInfo uri=\"./CLPR/C0001/C0001M01.XML\" type=\"XML\"/>"
                "  <RelevantInfo uri=\"./CLPR/C0001/C0001R01.BIM\" type=\"BiM\" offset=\"12\"/>"
                "  <RelevantInfo uri=\"./CLPR/C0001/C0001I01.PPN\" type=\"PPN\"/>"
                "  <RelevantInfo uri=\"./CLPR/C0001/LATER.PPN\" type=\"PPN\"/>"
                "  <RelevantInfo uri=\"./CLPR/C0001/C0001.SMI\" type=\"MDI\"/>"
                "</Material>"
                "<Material uri=\"./CLPR/C0002/C0002.MP4\" umid=\"U2\">"
                "  <Component uri=\"./CLPR/C0002/C0002.MP4\" dur=\"abc\"/>"
                "</Material>"
                "<Material uri=\"./TAKR/T0001/T0001.SMI\" umid=\"T1\">"
                "  <RelevantInfo uri=\"./TAKR/T0001/T0001M01.XML\" type=\"XML\"/>"
                "  <RelevantInfo uri=\"./TAKR/T0001/OTHER.XML\" type=\"XML\"/>"
                "  <Component umid=\"U2\"/><Component umid=\"U1\"/><Component/>"
                "</Material>"
                "<Material uri=\"./GENERAL/notes.txt\" umid=\"G1\"><Component uri=\"./x\" dur=\"5\"/></Material>"
                "<Other uri=\"./CLPR/C9/C9.MP4\"/>"
                "<Material umid=\"NOURI\"/>"));
  const CardMaterialList m = Read(path);
  ASSERT_EQ(m.size(), 5u);
  const std::u16string root = Path("card/BPAV/");

  EXPECT_EQ(m[0].umid, u"U1");
  EXPECT_EQ(m[0].kind, kMaterialClip);
  EXPECT_EQ(m[0].materialPath, root + u"CLPR/C0001/C0001.MP4");
  EXPECT_EQ(m[0].essencePath, root + u"CLPR/C0001/C0001.MP4");  // first Component only
  EXPECT_EQ(m[0].duration, 300u);
  EXPECT_EQ(m[0].xmlPath, root + u"CLPR/C0001/C0001M01.XML");
  EXPECT_EQ(m[0].bimPath, root + u"CLPR/C0001/C0001R01.BIM");
  EXPECT_EQ(m[0].frameOffset, 12u);
  EXPECT_EQ(m[0].ppnPath, root + u"CLPR/C0001/LATER.PPN");  // a later one of a type wins
  EXPECT_TRUE(m[0].componentUmids.empty());

  EXPECT_EQ(m[1].kind, kMaterialClip);
  EXPECT_EQ(m[1].duration, 0u);  // not a number
  EXPECT_EQ(m[1].ppnPath, u"");

  EXPECT_EQ(m[2].kind, kMaterialTake);
  EXPECT_EQ(m[2].materialPath, root + u"TAKR/T0001/T0001.SMI");
  EXPECT_EQ(m[2].xmlPath, root + u"TAKR/T0001/T0001M01.XML");  // first RelevantInfo only
  EXPECT_EQ(m[2].componentUmids, (std::vector<std::u16string>{u"U2", u"U1", u""}));
  EXPECT_EQ(m[2].essencePath, u"");
  EXPECT_EQ(m[2].duration, 0u);

  CardMaterial other;
  other.umid = u"G1";
  other.materialPath = root + u"GENERAL/notes.txt";
  EXPECT_EQ(m[3], other);  // kind 2 with only its path and umid

  EXPECT_EQ(m[4].umid, u"NOURI");  // missing attributes give empty fields
  EXPECT_EQ(m[4].kind, kMaterialOther);
  EXPECT_EQ(m[4].materialPath, u"");
}

TEST_F(CardIndexReaderTest, MaterialsWhoseUrisLeaveTheCardAreNotListed) {
  const auto path = Write(
      "card/BPAV/MEDIAPRO.XML",
      CardIndex(ClipMaterial("C0001", "U1", 10) +
                "<Material uri=\"./CLPR/C2/C2.MP4\" umid=\"BAD1\"><Component uri=\"./../../outside.MP4\" dur=\"9\"/>"
                "</Material>"
                "<Material uri=\"./CLPR/C3/C3.MP4\" umid=\"BAD2\"><Component uri=\"./CLPR/C3/C3.MP4\" dur=\"9\"/>"
                "<RelevantInfo uri=\"./CLPR/../../../etc/passwd\" type=\"PPN\"/></Material>"
                "<Material uri=\"./TAKR/../../x.SMI\" umid=\"BAD3\"/>"
                "<Material uri=\"./TAKR/T1/T1.SMI\" umid=\"BAD4\"><RelevantInfo uri=\"/etc/hosts\"/></Material>"
                "<Material uri=\"x\" umid=\"BAD5\"/>" +
                ClipMaterial("C0004", "U4", 20)));
  const CardMaterialList m = Read(path);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].umid, u"U1");
  EXPECT_EQ(m[1].umid, u"U4");
}

TEST_F(CardIndexReaderTest, IndexesWithNothingToReadAreEmpty) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"childless root", "<MediaProfile/>"},
      {"no Contents", "<MediaProfile><Other><Material uri=\"./CLPR/C1/C1.MP4\"/></Other></MediaProfile>"},
      {"Contents only as grandchild", "<A><B><Contents>" + ClipMaterial("C1", "U", 1) + "</Contents></B></A>"},
      {"not well-formed", "<MediaProfile><Contents>" + ClipMaterial("C1", "U", 1)},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    const auto path = Write(std::string("card-") + std::to_string(&c - cases) + "/BPAV/MEDIAPRO.XML", c.text);
    EXPECT_TRUE(Read(path).empty()) << c.what;
  }
  EXPECT_TRUE(Read(Path("nowhere/BPAV/MEDIAPRO.XML")).empty());
}

TEST_F(CardIndexReaderTest, CacheFollowsTheModificationTime) {
  const std::string rel = "card/BPAV/MEDIAPRO.XML";
  const auto path = Write(rel, CardIndex(ClipMaterial("C0001", "U1", 10)));
  SetTime(rel, 1700000000, 500);
  ASSERT_EQ(Read(path).size(), 1u);

  // Rewritten but with the same time: the cached list answers, so the file
  // was not parsed again.
  Write(rel, CardIndex(ClipMaterial("C0001", "U1", 10) + ClipMaterial("C0002", "U2", 20)));
  SetTime(rel, 1700000000, 500);
  EXPECT_EQ(Read(path).size(), 1u);

  // One nanosecond later: read again.
  SetTime(rel, 1700000000, 501);
  EXPECT_EQ(Read(path).size(), 2u);
}

TEST_F(CardIndexReaderTest, FailedParseIsCachedAsEmptyUntilTheFileChanges) {
  const std::string rel = "card/BPAV/MEDIAPRO.XML";
  const auto path = Write(rel, "<MediaProfile><Contents>");
  SetTime(rel, 1700000100, 0);
  EXPECT_TRUE(Read(path).empty());
  Write(rel, CardIndex(ClipMaterial("C0001", "U1", 10)));
  SetTime(rel, 1700000100, 0);
  EXPECT_TRUE(Read(path).empty());
  SetTime(rel, 1700000101, 0);
  EXPECT_EQ(Read(path).size(), 1u);
}

TEST_F(CardIndexReaderTest, RereadingIntoOneListAddsTheMaterialsOnce) {
  // The index itself names one clip twice; first and later reads agree.
  const auto path =
      Write("card/BPAV/MEDIAPRO.XML", CardIndex(ClipMaterial("C0001", "U1", 10) + ClipMaterial("C0002", "U2", 20) +
                                                ClipMaterial("C0001", "U1", 10)));
  const auto other = Write("card2/BPAV/MEDIAPRO.XML", CardIndex(ClipMaterial("C0009", "U9", 5)));
  CardMaterialList list;
  ReadCardIndex(path, list);
  ASSERT_EQ(list.size(), 3u);
  ReadCardIndex(other, list);
  ReadCardIndex(path, list);  // from the cache: all already there
  ReadCardIndex(other, list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].umid, u"U9");
  EXPECT_EQ(Read(path).size(), 3u);  // a fresh list gets the whole index again

  // An equal umid alone does not make a material a duplicate.
  CardMaterialList changed = {list[0]};
  changed[0].duration = 11;
  ReadCardIndex(path, changed);
  EXPECT_EQ(changed.size(), 4u);
}

TEST_F(CardIndexReaderTest, LargeCardIndexIsReadInFull) {
  // Far more clips than a card holds; the parser's memory limit must not cut it short.
  std::string materials;
  for (int i = 1; i <= 5000; ++i) {
    char name[8], umid[8];
    std::snprintf(name, sizeof name, "C%04d", i);
    std::snprintf(umid, sizeof umid, "U%d", i);
    materials += ClipMaterial(name, umid, i);
  }
  const CardMaterialList m = Read(Write("card/BPAV/MEDIAPRO.XML", CardIndex(materials)));
  ASSERT_EQ(m.size(), 5000u);
  EXPECT_EQ(m.back().duration, 5000u);
  EXPECT_EQ(m.back().ppnPath, Path("card/BPAV/CLPR/C5000/C5000I01.PPN"));
}

}  // namespace
