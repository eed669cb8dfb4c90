#include "Gantri/PathUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace Gantri::PathUtils;

TEST(PathUtils, SplitsPathsIntoTheirParts) {
  const struct {
    std::u16string path, directory, file, name, extension;
  } cases[] = {
      {u"/cards/BPAV/CLPR/C0001/C0001.MP4", u"/cards/BPAV/CLPR/C0001/", u"C0001.MP4", u"C0001", u"MP4"},
      {u"C0001.MP4", u"", u"C0001.MP4", u"C0001", u"MP4"},
      {u"/cards/BPAV/", u"/cards/BPAV/", u"", u"", u""},
      {u"/", u"/", u"", u"", u""},
      {u"", u"", u"", u"", u""},
      {u"/a.b/file", u"/a.b/", u"file", u"file", u""},
      {u"/a/archive.tar.gz", u"/a/", u"archive.tar.gz", u"archive.tar", u"gz"},
      {u"/a/.hidden", u"/a/", u".hidden", u".hidden", u""},
      {u"/a/trailing.", u"/a/", u"trailing.", u"trailing", u""},
      {u"/caf\u00e9/\u65e5\u672c.mp4", u"/caf\u00e9/", u"\u65e5\u672c.mp4", u"\u65e5\u672c", u"mp4"},
  };
  for (const auto& c : cases) {
    const std::string what = ToDisplayString(c.path);
    EXPECT_EQ(GetFullDirectoryPart(c.path), c.directory) << what;
    EXPECT_EQ(GetFullFilePart(c.path), c.file) << what;
    EXPECT_EQ(GetFileNamePart(c.path), c.name) << what;
    EXPECT_EQ(GetExtensionPart(c.path), c.extension) << what;
    // The two halves always give the path back.
    EXPECT_EQ(GetFullDirectoryPart(c.path) + GetFullFilePart(c.path), c.path) << what;
  }
}

TEST(PathUtils, AppendPutsExactlyOneSeparatorBetween) {
  EXPECT_EQ(Append(u"/a", u"b"), u"/a/b");
  EXPECT_EQ(Append(u"/a/", u"b"), u"/a/b");
  EXPECT_EQ(Append(u"/a/", u"/b"), u"/a/b");
  EXPECT_EQ(Append(u"", u"b"), u"b");
  EXPECT_EQ(Append(u"/", u"b"), u"/b");
}

TEST(PathUtils, DisplayAndNativeForms) {
  EXPECT_EQ(ToDisplayString(u"/caf\u00e9"), "/caf\xC3\xA9");
  EXPECT_EQ(ToDisplayString(std::u16string(u"/x") + char16_t(0xD800)), "/x\xEF\xBF\xBD");
  EXPECT_EQ(FromNativePath(ToNativePath(u"/\U0001F3AC/clip")), u"/\U0001F3AC/clip");
  EXPECT_EQ(kPathSeparator, u'/');
  EXPECT_EQ(kExtension, u'.');
}

}  // namespace
