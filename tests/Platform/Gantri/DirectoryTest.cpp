#include "Gantri/Directory.h"

#include "GantriTestDir.h"

namespace {

namespace Directory = Gantri::Directory;

class DirectoryTest : public GantriTestDir {};

TEST_F(DirectoryTest, ListingIsSplitAndSortedByName) {
  for (const char* f : {"b.txt", "A.txt", "a.txt", "caf\xC3\xA9.mp4"}) Write(f, "x");
  for (const char* d : {"card2", "card10", "Card1"}) std::filesystem::create_directories(mDir / d);
  std::filesystem::create_directory_symlink(mDir / "card2", mDir / "link-to-card");
  std::filesystem::create_symlink(mDir / "nowhere", mDir / "dangling");

  std::vector<std::u16string> files, dirs;
  ASSERT_EQ(Directory::GetContainedFileAndDirectoryPaths(Path(""), &files, &dirs), Gantri::kSuccess);
  const std::vector<std::u16string> expectedFiles = {Path("A.txt"), Path("a.txt"), Path("b.txt"),
                                                     Path("caf\xC3\xA9.mp4")};
  const std::vector<std::u16string> expectedDirs = {Path("Card1"), Path("card10"), Path("card2"),
                                                    Path("link-to-card")};
  EXPECT_EQ(files, expectedFiles);
  EXPECT_EQ(dirs, expectedDirs);

  // A folder path with or without its trailing separator lists the same.
  std::vector<std::u16string> again;
  ASSERT_EQ(Directory::GetContainedFilePaths(tessel::utility::UTF8to16(mDir.string()), again), Gantri::kSuccess);
  EXPECT_EQ(again, expectedFiles);
  // Either list may be left out; the other is replaced, not appended to.
  dirs = {u"stale"};
  ASSERT_EQ(Directory::GetContainedFileAndDirectoryPaths(Path(""), nullptr, &dirs), Gantri::kSuccess);
  EXPECT_EQ(dirs, expectedDirs);
}

TEST_F(DirectoryTest, ListingFailures) {
  Write("f.txt", "x");
  std::vector<std::u16string> files = {u"stale"};
  EXPECT_EQ(Directory::GetContainedFilePaths(Path("missing"), files), Gantri::kErrFileNotFound);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(Directory::GetContainedFilePaths(Path("f.txt"), files), Gantri::kErrNotDirectory);
  EXPECT_EQ(Directory::GetContainedFilePaths(u"", files), Gantri::kErrFileNotFound);
}

TEST_F(DirectoryTest, IsDirectoryAndCreateOnDisk) {
  Write("f.txt", "x");
  EXPECT_TRUE(Directory::IsDirectory(Path("")));
  EXPECT_FALSE(Directory::IsDirectory(Path("f.txt")));
  EXPECT_FALSE(Directory::IsDirectory(Path("missing")));
  EXPECT_FALSE(Directory::IsDirectory(u""));

  EXPECT_EQ(Directory::CreateOnDisk(Path("x/y/z")), Gantri::kSuccess);
  EXPECT_TRUE(Directory::IsDirectory(Path("x/y/z")));
  EXPECT_EQ(Directory::CreateOnDisk(Path("x/y/z/")), Gantri::kSuccess);  // already there
  EXPECT_EQ(Directory::CreateOnDisk(Path("f.txt")), Gantri::kErrNotDirectory);
  EXPECT_NE(Directory::CreateOnDisk(Path("f.txt/below")), Gantri::kSuccess);
}

TEST_F(DirectoryTest, DeleteEmptyRemovesOnlyEmptyFolders) {
  Write("full/f.txt", "x");
  std::filesystem::create_directories(mDir / "empty");
  std::filesystem::create_directories(mDir / "target");
  std::filesystem::create_symlink(mDir / "target", mDir / "link");
  const struct {
    const char* path;
    Gantri::Result expected;
  } cases[] = {
      {"empty", Gantri::kSuccess},           {"full", Gantri::kErrGeneric}, {"full/f.txt", Gantri::kErrNotDirectory},
      {"link", Gantri::kErrNotDirectory},  // neither the link nor its empty target goes
      {"missing", Gantri::kErrFileNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(Directory::DeleteEmpty(Path(c.path)), c.expected) << c.path;
  EXPECT_FALSE(std::filesystem::exists(mDir / "empty"));
  EXPECT_TRUE(std::filesystem::exists(mDir / "full/f.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(mDir / "target"));
  EXPECT_TRUE(std::filesystem::is_symlink(mDir / "link"));
  EXPECT_EQ(Directory::DeleteEmpty(u""), Gantri::kErrInvalidArgument);
}

}  // namespace
