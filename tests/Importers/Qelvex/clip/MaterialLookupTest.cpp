#include "clip/MaterialLookup.h"

#include <gtest/gtest.h>

namespace {

using namespace Qelvex;

CardMaterial Clip(const std::u16string& umid, const std::u16string& essence) {
  CardMaterial m;
  m.kind = kMaterialClip;
  m.umid = umid;
  m.essencePath = essence;
  m.materialPath = essence;
  return m;
}

TEST(MaterialLookup, FileNamesMatchAsSubstringsOfClipEssencePaths) {
  CardMaterial take;
  take.kind = kMaterialTake;
  take.umid = u"T";
  take.essencePath = u"/c/BPAV/TAKR/T1/C0001.MP4";  // not a clip: never matched
  const CardMaterialList materials = {take, Clip(u"X", u"/c/BPAV/CLPR/XC0001/XC0001.MP4"),
                                      Clip(u"A", u"/c/BPAV/CLPR/C0001/C0001.MP4"),
                                      Clip(u"B", u"/c/BPAV/CLPR/C0002/C0002.MP4")};
  const struct {
    std::u16string name;
    bool found;
    std::u16string umid;
  } cases[] = {
      {u"C0001.MP4", true, u"X"},  // the earlier XC0001 contains it
      {u"C0002.MP4", true, u"B"}, {u"c0002.mp4", false, u""},
      {u"C0003.MP4", false, u""}, {u"", true, u"X"},  // an empty name matches the first clip
  };
  for (const auto& c : cases) {
    CardMaterial found = Clip(u"preset", u"");
    EXPECT_EQ(FindMaterialByFileName(materials, c.name, found), c.found) << tessel::utility::UTF16to8(c.name);
    EXPECT_EQ(found.umid, c.found ? c.umid : u"preset");
  }
  CardMaterial found;
  EXPECT_FALSE(FindMaterialByFileName({take}, u"", found));
}

TEST(MaterialLookup, UmidsMatchExactlyAndTakesCheckEveryComponent) {
  CardMaterial take;
  take.kind = kMaterialTake;
  take.umid = u"T";
  const CardMaterialList materials = {Clip(u"A", u"/a"), Clip(u"B", u"/b"), Clip(u"A", u"/second-a"), take};
  CardMaterial found;
  ASSERT_TRUE(FindMaterialByUmid(u"A", materials, found));
  EXPECT_EQ(found.essencePath, u"/a");
  EXPECT_TRUE(FindMaterialByUmid(u"T", materials, found));  // any kind
  EXPECT_FALSE(FindMaterialByUmid(u"a", materials, found));
  EXPECT_FALSE(FindMaterialByUmid(u"A ", materials, found));

  const struct {
    std::vector<std::u16string> components;
    bool present;
  } cases[] = {
      {{u"A", u"B"}, true}, {{}, true}, {{u"B", u"C"}, false}, {{u"C"}, false}, {{u"T"}, true},
  };
  for (const auto& c : cases) {
    take.componentUmids = c.components;
    EXPECT_EQ(TakeComponentsPresent(take, materials), c.present);
  }
}

}  // namespace
