#include "Gantri/File.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

#include "GantriTestDir.h"

namespace {

using Gantri::File;

class FileTest : public GantriTestDir {};

std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return s;
}

TEST_F(FileTest, OpenAnswersWhyItFailed) {
  Write("f.bin", "x");
  std::filesystem::create_directories(mDir / "dir");
  // Opening a pipe without its other end must answer at once, not wait.
  ASSERT_EQ(::mkfifo((mDir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", mDir / "device");
  const struct {
    std::string path;
    Gantri::Result expected;
  } cases[] = {
      {"f.bin", Gantri::kSuccess},
      {"missing.bin", Gantri::kErrFileNotFound},
      {"nodir/missing.bin", Gantri::kErrFileNotFound},
      {"f.bin/below", Gantri::kErrFileNotFound},  // a file used as a folder
      {"dir", Gantri::kErrIsDirectory},
      {"pipe", Gantri::kErrNotRegularFile},
      {"device", Gantri::kErrNotRegularFile},
  };
  for (const auto& c : cases) {
    File f;
    EXPECT_EQ(f.Open(Path(c.path)), c.expected) << c.path;
    EXPECT_EQ(f.IsOpen(), c.expected == Gantri::kSuccess) << c.path;
  }
  for (const char* path : {"pipe", "device"}) {
    File f;
    EXPECT_NE(f.Open(Path(path), File::Access::kWrite), Gantri::kSuccess) << path;
    EXPECT_FALSE(f.IsOpen()) << path;
  }
  File f;
  EXPECT_EQ(f.Open(u""), Gantri::kErrFileNotFound);
}

TEST_F(FileTest, PositionedReadsAnswerTheBytesActuallyRead) {
  const std::string data = Pattern(1000);
  File f;
  ASSERT_EQ(f.Open(Write("f.bin", data)), Gantri::kSuccess);
  std::uint64_t size = 0;
  ASSERT_EQ(f.GetSize(size), Gantri::kSuccess);
  EXPECT_EQ(size, 1000u);
  const struct {
    std::uint64_t offset;
    std::size_t count, expected;
  } cases[] = {
      {0, 10, 10},     {990, 10, 10},  {995, 10, 5},        {1000, 10, 0}, {5000, 10, 0},
      {0, 4000, 1000}, {~0ull, 10, 0}, {1ull << 63, 10, 0}, {0, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<char> buffer(c.count + 1, '#');
    EXPECT_EQ(f.Read(c.offset, buffer.data(), c.count), c.expected) << c.offset << "+" << c.count;
    if (c.expected) {
      EXPECT_EQ(std::string(buffer.data(), c.expected), data.substr(c.offset, c.expected));
    }
    EXPECT_EQ(buffer[c.expected], '#') << "wrote past the bytes read";
  }
  EXPECT_EQ(f.Read(0, nullptr, 10), 0u);
  File closed;
  char b[4];
  EXPECT_EQ(closed.Read(0, b, 4), 0u);
  EXPECT_EQ(closed.GetSize(size), Gantri::kErrNotOpen);
}

TEST_F(FileTest, PositionedReadsFromManyThreadsDoNotDisturbEachOther) {
  const std::string data = Pattern(1 << 16);
  File f;
  ASSERT_EQ(f.Open(Write("f.bin", data)), Gantri::kSuccess);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::vector<char> buffer(977);
      for (int i = 0; i < 400; ++i) {
        const std::uint64_t offset = (static_cast<std::uint64_t>(t) * 7919 + i * 104729ull) % data.size();
        const std::size_t n = f.Read(offset, buffer.data(), buffer.size());
        const std::size_t expected = std::min<std::size_t>(buffer.size(), data.size() - offset);
        if (n != expected || std::string(buffer.data(), n) != data.substr(offset, n)) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FileTest, SequentialReadAndWriteFollowTheirPosition) {
  File out;
  ASSERT_EQ(out.Open(Path("seq.bin"), File::Access::kWrite), Gantri::kSuccess);
  ASSERT_EQ(out.Write("hello ", 6), Gantri::kSuccess);
  ASSERT_EQ(out.Write("world", 5), Gantri::kSuccess);
  EXPECT_EQ(out.Tell(), 11u);
  out.Close();
  EXPECT_EQ(ReadBack("seq.bin"), "hello world");

  File in;
  ASSERT_EQ(in.Open(Path("seq.bin")), Gantri::kSuccess);
  char buffer[8] = {};
  ASSERT_EQ(in.Seek(6), Gantri::kSuccess);
  EXPECT_EQ(in.Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "wor");
  EXPECT_EQ(in.Read(buffer, 8), 2u);
  EXPECT_EQ(in.Read(buffer, 8), 0u);
  EXPECT_EQ(in.Write("x", 1), Gantri::kErrGeneric);  // opened for reading

  // Writing truncates an existing file.
  ASSERT_EQ(out.Open(Path("seq.bin"), File::Access::kWrite), Gantri::kSuccess);
  ASSERT_EQ(out.Write("ab", 2), Gantri::kSuccess);
  out.Close();
  EXPECT_EQ(ReadBack("seq.bin"), "ab");
}

TEST_F(FileTest, MovedFileKeepsItsDescriptor) {
  File a;
  ASSERT_EQ(a.Open(Write("f.bin", "abc")), Gantri::kSuccess);
  File b(std::move(a));
  EXPECT_FALSE(a.IsOpen());
  char c = 0;
  EXPECT_EQ(b.Read(1, &c, 1), 1u);
  EXPECT_EQ(c, 'b');
  File d;
  d = std::move(b);
  EXPECT_EQ(d.Read(2, &c, 1), 1u);
  EXPECT_EQ(c, 'c');
  EXPECT_EQ(d.Path(), Path("f.bin"));
}

TEST_F(FileTest, SizeOnDiskAnswersNotFoundForMissingFiles) {
  Write("f.bin", std::string(1234, 'z'));
  std::filesystem::create_directories(mDir / "dir");
  std::uint64_t size = 99;
  EXPECT_EQ(File::SizeOnDisk(Path("f.bin"), size), Gantri::kSuccess);
  EXPECT_EQ(size, 1234u);
  // The not-found answer is a fixed value that callers test for.
  EXPECT_EQ(File::SizeOnDisk(Path("missing.xml"), size), 0xa00f0003u);
  EXPECT_EQ(File::SizeOnDisk(Path("gone/MEDIAPRO.XML"), size), 0xa00f0003u);
  EXPECT_EQ(File::SizeOnDisk(u"", size), 0xa00f0003u);
  EXPECT_EQ(File::SizeOnDisk(Path("dir"), size), Gantri::kErrIsDirectory);
  ASSERT_EQ(::mkfifo((mDir / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(File::IsRegularFile(Path("f.bin")));
  EXPECT_FALSE(File::IsRegularFile(Path("dir")));
  EXPECT_FALSE(File::IsRegularFile(Path("pipe")));
  EXPECT_FALSE(File::IsRegularFile(Path("missing.xml")));
  EXPECT_TRUE(File::Exists(Path("f.bin")));
  EXPECT_FALSE(File::Exists(Path("missing.xml")));
}

TEST_F(FileTest, ModificationTimeHasNanosecondResolution) {
  const auto path = Write("f.bin", "x");
  const std::string native = (mDir / "f.bin").string();
  const struct timespec times[2][2] = {
      {{1700000000, 123456789}, {1700000000, 123456789}},
      {{1700000000, 123456790}, {1700000000, 123456790}},
  };
  std::int64_t seen[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(::utimensat(AT_FDCWD, native.c_str(), times[i], 0), 0);
    ASSERT_EQ(File::GetLastModificationTime(path, seen[i]), Gantri::kSuccess);
  }
  EXPECT_EQ(seen[0], 1700000000123456789ll);
  EXPECT_EQ(seen[1] - seen[0], 1);
  std::int64_t t = 7;
  EXPECT_EQ(File::GetLastModificationTime(Path("missing"), t), Gantri::kErrFileNotFound);
  EXPECT_EQ(t, 7);
}

TEST_F(FileTest, CopyReproducesTheBytesAndReportsProgress) {
  const std::string data = Pattern(3 * (1 << 20) + 17);  // several copy blocks and a tail
  const auto source = Write("src.bin", data);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  ASSERT_EQ(File::CopyWithProgress(source, Path("dst.bin"), false,
                                   [&](std::uint64_t done, std::uint64_t total) {
                                     calls.emplace_back(done, total);
                                     return true;
                                   }),
            Gantri::kSuccess);
  EXPECT_EQ(ReadBack("dst.bin"), data);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().first, data.size());
  EXPECT_EQ(calls.back().second, data.size());
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);

  // An empty file copies too, with one final report.
  calls.clear();
  ASSERT_EQ(File::CopyWithProgress(Write("empty.bin", ""), Path("empty-copy.bin"), false,
                                   [&](std::uint64_t done, std::uint64_t total) {
                                     calls.emplace_back(done, total);
                                     return true;
                                   }),
            Gantri::kSuccess);
  EXPECT_TRUE(std::filesystem::exists(mDir / "empty-copy.bin"));
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(FileTest, CopyRefusalsLeaveTheDestinationAsItWas) {
  const auto source = Write("src.bin", Pattern(3 << 20));
  Write("existing.bin", "keep me");
  EXPECT_EQ(File::Copy(source, Path("existing.bin")), Gantri::kErrAlreadyExists);
  EXPECT_EQ(ReadBack("existing.bin"), "keep me");
  EXPECT_EQ(File::Copy(source, Path("existing.bin"), true), Gantri::kSuccess);
  EXPECT_EQ(ReadBack("existing.bin"), ReadBack("src.bin"));

  // Onto itself: refused, and the source is not truncated.
  EXPECT_NE(File::Copy(source, source, true), Gantri::kSuccess);
  EXPECT_EQ(ReadBack("src.bin").size(), 3u << 20);

  EXPECT_EQ(File::Copy(Path("missing.bin"), Path("never.bin")), Gantri::kErrFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(mDir / "never.bin"));
  EXPECT_EQ(File::Copy(source, Path("nodir/dst.bin")), Gantri::kErrFileNotFound);

  // A cancelled copy removes what it wrote.
  int calls = 0;
  EXPECT_EQ(File::CopyWithProgress(source, Path("cancelled.bin"), false,
                                   [&](std::uint64_t, std::uint64_t) { return ++calls < 2; }),
            Gantri::kErrCancelled);
  EXPECT_FALSE(std::filesystem::exists(mDir / "cancelled.bin"));
}

// Whatever is already at the path stays as it was, and a link's target is
// never written: not by a new file, not by a copy.
TEST_F(FileTest, NewFilesAreNeverCreatedThroughLinksOrOverFiles) {
  const auto source = Write("src.bin", "copied");
  Write("target.txt", "outside");
  Write("existing.txt", "keep me");
  std::filesystem::create_directories(mDir / "dir");
  std::filesystem::create_symlink(mDir / "target.txt", mDir / "link");
  std::filesystem::create_symlink(mDir / "nowhere.txt", mDir / "dangling");
  const struct {
    const char* path;
    Gantri::Result expected;
  } cases[] = {
      {"new.txt", Gantri::kSuccess},       {"existing.txt", Gantri::kErrAlreadyExists},
      {"link", Gantri::kErrAlreadyExists}, {"dangling", Gantri::kErrAlreadyExists},
      {"dir", Gantri::kErrAlreadyExists},
  };
  for (const auto& c : cases) {
    File f;
    EXPECT_EQ(f.Open(Path(c.path), File::Access::kCreateNew), c.expected) << c.path;
    if (f.IsOpen()) {
      EXPECT_EQ(f.Write("new", 3), Gantri::kSuccess);
    }
    EXPECT_EQ(File::Copy(source, Path(c.path)),
              c.expected == Gantri::kSuccess ? Gantri::kErrAlreadyExists : c.expected)
        << c.path;
  }
  EXPECT_EQ(ReadBack("new.txt"), "new");
  EXPECT_EQ(ReadBack("existing.txt"), "keep me");
  EXPECT_EQ(ReadBack("target.txt"), "outside");
  EXPECT_FALSE(std::filesystem::exists(mDir / "nowhere.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(mDir / "link"));
}

TEST_F(FileTest, IsLinkDoesNotFollowTheLink) {
  Write("f.txt", "x");
  std::filesystem::create_directories(mDir / "dir");
  std::filesystem::create_symlink(mDir / "f.txt", mDir / "to-file");
  std::filesystem::create_symlink(mDir / "dir", mDir / "to-dir");
  std::filesystem::create_symlink(mDir / "none", mDir / "dangling");
  for (const char* link : {"to-file", "to-dir", "dangling"}) EXPECT_TRUE(File::IsLink(Path(link))) << link;
  for (const char* other : {"f.txt", "dir", "missing", "to-dir/below"}) {
    EXPECT_FALSE(File::IsLink(Path(other))) << other;
  }
  EXPECT_FALSE(File::IsLink(u""));
}

}  // namespace
