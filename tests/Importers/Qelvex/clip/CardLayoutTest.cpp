#include "clip/CardLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace Qelvex;
using tessel::utility::UTF16to8;

TEST(CardLayout, CardRootIndexAndContainer) {
  const struct {
    std::u16string path, root, index, container;
  } cases[] = {
      {u"/x/BPAV/CLPR/C0001/C0001.MP4", u"/x/BPAV/", u"/x/BPAV/MEDIAPRO.XML", u""},
      {u"/cards/card1/BPAV/CLPR/C0001/C0001.MP4", u"/cards/card1/BPAV/", u"/cards/card1/BPAV/MEDIAPRO.XML",
       u"/cards"},
      {u"//server/share/card/BPAV/CLPR/C0001/C0001.MP4", u"//server/share/card/BPAV/",
       u"//server/share/card/BPAV/MEDIAPRO.XML", u"//server/share"},
      // At the top of the file system: nothing above the card is searched.
      {u"/BPAV/CLPR/C0001/C0001.MP4", u"/BPAV/", u"/BPAV/MEDIAPRO.XML", u""},
      // No BPAV folder: the index is looked for beside the file.
      {u"/media/loose/C0001.MP4", u"/media/loose/", u"/media/loose/MEDIAPRO.XML", u""},
      {u"C0001.MP4", u"", u"MEDIAPRO.XML", u""},
      // Ending exactly in /BPAV: the whole path, and no separator before the name.
      {u"/m/card/BPAV", u"/m/card/BPAV", u"/m/card/BPAVMEDIAPRO.XML", u"/m"},
      // The first BPAV counts; a name that merely starts with BPAV is taken too.
      {u"/a/BPAV/CLPR/BPAV/C0001.MP4", u"/a/BPAV/", u"/a/BPAV/MEDIAPRO.XML", u""},
      {u"/a/b/BPAVX/C1.MP4", u"/a/b/BPAVX", u"/a/b/BPAVXMEDIAPRO.XML", u"/a"},
      // Case matters.
      {u"/a/b/bpav/CLPR/C1/C1.MP4", u"/a/b/bpav/CLPR/C1/", u"/a/b/bpav/CLPR/C1/MEDIAPRO.XML", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CardRoot(c.path), c.root) << UTF16to8(c.path);
    EXPECT_EQ(CardIndexPath(CardRoot(c.path)), c.index) << UTF16to8(c.path);
    EXPECT_EQ(CardContainer(c.path), c.container) << UTF16to8(c.path);
  }
  EXPECT_EQ(SiblingCardIndexPath(u"/cards/card2"), u"/cards/card2/BPAV/MEDIAPRO.XML");
}

TEST(CardLayout, MaterialUrisResolveInsideTheCardOnly) {
  const std::u16string root = u"/x/BPAV/";
  const struct {
    std::u16string uri;
    bool followed;
    std::u16string path;
  } cases[] = {
      {u"./CLPR/C0001/C0001.MP4", true, u"/x/BPAV/CLPR/C0001/C0001.MP4"},
      {u".\\CLPR\\C0001\\C0001.MP4", true, u"/x/BPAV/CLPR/C0001/C0001.MP4"},
      {u"./CLPR\\C0001/C0001.MP4", true, u"/x/BPAV/CLPR/C0001/C0001.MP4"},
      {u"./", true, u"/x/BPAV/"},
      {u"./CLPR/./C1.MP4", true, u"/x/BPAV/CLPR/./C1.MP4"},
      {u"./CLPR/..x/C1.MP4", true, u"/x/BPAV/CLPR/..x/C1.MP4"},  // a name, not a climb
      {u"", false, u""},
      {u".", false, u""},
      {u"./../secret", false, u""},
      {u"./CLPR/../../etc/passwd", false, u""},
      {u"./CLPR/C1/..", false, u""},
      {u".\\..\\..\\x", false, u""},
      {u".//etc/passwd", false, u""},  // absolute once "./" is gone
      {u"C:/Windows/x", false, u""},
      {u"/etc/hosts", false, u""},
      {u"\\\\server\\share", false, u""},
      {u"ab/c", false, u""},  // "/c" is absolute once the pair is dropped
  };
  for (const auto& c : cases) {
    std::u16string path = u"untouched";
    EXPECT_EQ(ResolveMaterialUri(root, c.uri, path), c.followed) << UTF16to8(c.uri);
    EXPECT_EQ(path, c.followed ? c.path : u"untouched") << UTF16to8(c.uri);
  }
}

TEST(CardLayout, Classification) {
  const struct {
    std::u16string path;
    MaterialKind kind;
  } cases[] = {
      {u"/x/BPAV/CLPR/C0001/C0001.MP4", kMaterialClip},
      {u"/x/BPAV/TAKR/T0001/T0001.SMI", kMaterialTake},
      {u"/x/BPAV/TAKR/CLPR/x", kMaterialTake},  // both: take first
      {u"/x/BPAV/CLPR/TAKR/x", kMaterialTake},
      {u"/x/BPAV/GENERAL/x.txt", kMaterialOther},
      {u"/x/BPAV/CLPRX/C1.MP4", kMaterialOther},
      {u"/x/BPAV/clpr/C1/C1.MP4", kMaterialOther},
      {u"", kMaterialOther},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyMaterialPath(c.path), c.kind) << UTF16to8(c.path);
}

}  // namespace
