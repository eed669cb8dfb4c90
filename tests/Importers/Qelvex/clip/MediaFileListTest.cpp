#include "clip/MediaFileList.h"

#include "ClipTestSupport.h"
#include "tessel/Threads.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

using namespace Qelvex;

class MediaFileListTest : public ClipTestDir {
 protected:
  // The clip file a host would open on a card folder.
  std::u16string ClipPath(const std::string& card, const std::string& clip) const {
    return Path((std::filesystem::path(card) / "BPAV" / "CLPR" / clip / (clip + ".MP4")).string());
  }
  static std::vector<std::u16string> MediaPaths(const MediaFileList& list) {
    std::vector<std::u16string> paths;
    for (const auto& d : list) paths.push_back(d.mediaPath);
    return paths;
  }
};

TEST_F(MediaFileListTest, SingleClip) {
  Write("card/BPAV/MEDIAPRO.XML", CardIndex(ClipMaterial("C0001", "U1", 240, 3) + ClipMaterial("C0002", "U2", 9)));
  MediaFileList list;
  ASSERT_TRUE(BuildMediaFileList(ClipPath("card", "C0001"), list));
  ASSERT_EQ(list.size(), 1u);
  const std::u16string dir = Path("card/BPAV/CLPR/C0001/");
  EXPECT_EQ(list[0].mediaPath, dir + u"C0001.MP4");
  EXPECT_EQ(list[0].startFrame, 0u);
  EXPECT_EQ(list[0].frameCount, 240u);
  EXPECT_EQ(list[0].xmlPath, dir + u"C0001M01.XML");
  EXPECT_EQ(list[0].bimPath, dir + u"C0001R01.BIM");
  EXPECT_EQ(list[0].ppnPath, dir + u"C0001I01.PPN");
  EXPECT_EQ(list[0].frameOffset, 3u);
  EXPECT_EQ(list[0].file, nullptr);
  ASSERT_TRUE(list[0].readLock);

  // A filled list is left alone.
  const auto* lock = list[0].readLock.get();
  EXPECT_TRUE(BuildMediaFileList(ClipPath("card", "C0002"), list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].readLock.get(), lock);
  EXPECT_EQ(list[0].frameCount, 240u);

  // A file beside its index, outside any BPAV folder.
  Write("loose/MEDIAPRO.XML", CardIndex(ClipMaterial("C0007", "U7", 5)));
  MediaFileList loose;
  EXPECT_TRUE(BuildMediaFileList(Path("loose/C0007.MP4"), loose));
  EXPECT_EQ(loose.size(), 1u);
}

TEST_F(MediaFileListTest, TakeGivesTheSameListWhicheverFileIsOpened) {
  // Index order, take component order and playlist order all differ; the
  // playlist's order is the clip's.
  Write("card/BPAV/MEDIAPRO.XML",
        CardIndex(ClipMaterial("C0003", "U3", 50) + ClipMaterial("C0001", "U1", 100) +
                  TakeMaterial("T0001", "T1", {"U3", "U2", "U1"}) + ClipMaterial("C0002", "U2", 200)));
  Write("card/BPAV/TAKR/T0001/T0001.SMI", TakePlaylist({{"U1"}, {"U2"}, {"U3"}}));
  for (const char* opened : {"C0001", "C0002", "C0003"}) {
    MediaFileList list;
    ASSERT_TRUE(BuildMediaFileList(ClipPath("card", opened), list)) << opened;
    EXPECT_EQ(MediaPaths(list), (std::vector<std::u16string>{ClipPath("card", "C0001"), ClipPath("card", "C0002"),
                                                             ClipPath("card", "C0003")}))
        << opened;
    ASSERT_EQ(list.size(), 3u);
    const std::uint32_t starts[] = {0, 100, 300}, counts[] = {100, 200, 50};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(list[i].startFrame, starts[i]) << opened << " file " << i;
      EXPECT_EQ(list[i].frameCount, counts[i]) << opened << " file " << i;
    }
    // Each file has its own read lock.
    EXPECT_NE(list[0].readLock, list[1].readLock);
  }
}

TEST_F(MediaFileListTest, TakeEdgeCases) {
  // An unreadable playlist with every component present: accepted, nothing to open.
  Write("a/BPAV/MEDIAPRO.XML", CardIndex(ClipMaterial("C0001", "U1", 10) + TakeMaterial("T0001", "T1", {"U1"})));
  MediaFileList list;
  EXPECT_TRUE(BuildMediaFileList(ClipPath("a", "C0001"), list));
  EXPECT_TRUE(list.empty());

  // A ref that names a take gives a descriptor without a media file; a ref
  // that names nothing is left out.
  Write("b/BPAV/MEDIAPRO.XML", CardIndex(ClipMaterial("C0001", "U1", 10) + TakeMaterial("T0001", "T1", {"U1"})));
  Write("b/BPAV/TAKR/T0001/T0001.SMI", TakePlaylist({{"U1"}, {"T1"}, {"NOBODY"}, {"U1"}}));
  list.clear();
  ASSERT_TRUE(BuildMediaFileList(ClipPath("b", "C0001"), list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].mediaPath, u"");
  EXPECT_EQ(list[2].mediaPath, ClipPath("b", "C0001"));
  EXPECT_EQ(list[2].startFrame, 10u);

  // Durations that would run past the last addressable frame neither wrap
  // the frame numbers nor drop the files after them: the open lays the
  // frame line out again once the picture indexes give the true counts.
  Write("c/BPAV/MEDIAPRO.XML",
        CardIndex(ClipMaterial("C0001", "U1", 4000000000u) + ClipMaterial("C0002", "U2", 294967295u) +
                  ClipMaterial("C0003", "U3", 1) + TakeMaterial("T0001", "T1", {"U1", "U2", "U3"})));
  Write("c/BPAV/TAKR/T0001/T0001.SMI", TakePlaylist({{"U1"}, {"U2"}, {"U3"}}));
  list.clear();
  ASSERT_TRUE(BuildMediaFileList(ClipPath("c", "C0001"), list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].startFrame, 4000000000u);
  EXPECT_EQ(list[2].startFrame, 4294967295u);
  EXPECT_EQ(list[2].frameCount, 1u);
}

// Once the files are open, each counts no more frames than its picture
// index holds from the clip's first frame on, and the files after it move
// up: a card index that claims too much neither adds frames nor drops files.
TEST(MediaFileFrameLine, CountsFollowThePictureIndexes) {
  constexpr std::uint32_t kNotIndexed = 0xFFFFFFFF;
  struct File {
    std::uint32_t duration, offset, entries;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::vector<std::uint32_t> counts, starts;
  } cases[] = {
      {"largest duration", {{4294967295u, 0, 10}, {8, 0, 8}}, {10, 8}, {0, 10}},
      {"duration past the pictures", {{20, 0, 10}, {8, 0, 8}}, {10, 8}, {0, 10}},
      {"shorter duration kept", {{5, 0, 10}, {8, 0, 8}}, {5, 8}, {0, 5}},
      {"clip inside its file", {{10, 4, 10}}, {6}, {0}},
      {"offset past the pictures", {{10, 12, 10}, {3, 0, 3}}, {0, 3}, {0, 0}},
      {"index of a header only", {{10, 0, 0}, {3, 0, 3}}, {0, 3}, {0, 0}},
      {"not indexed yet", {{30, 0, kNotIndexed}, {3, 0, 3}}, {30, 3}, {0, 30}},
      {"past the last frame number",
       {{4000000000u, 0, kNotIndexed}, {294967295u, 0, kNotIndexed}, {7, 0, kNotIndexed}},
       {4000000000u, 294967295u, 0},
       {0, 4000000000u, 4294967295u}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MediaFileList list(c.files.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      list[i].frameCount = c.files[i].duration;
      list[i].frameOffset = c.files[i].offset;
      list[i].startFrame = 12345;
      if (c.files[i].entries != kNotIndexed) list[i].indexData.assign(32 + 16 * c.files[i].entries, 0);
      FitFrameCountToIndex(list[i]);
    }
    LayOutFrameLine(list);
    std::vector<std::uint32_t> counts, starts;
    for (const auto& d : list) {
      counts.push_back(d.frameCount);
      starts.push_back(d.startFrame);
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(starts, c.starts);
  }
}

TEST_F(MediaFileListTest, RejectionsAndTheirTraceLine) {
  Write("listed/BPAV/MEDIAPRO.XML", CardIndex(ClipMaterial("C0001", "U1", 10)));
  Write("broken/BPAV/MEDIAPRO.XML", "<MediaProfile><Contents>");
  std::filesystem::create_directories(mDir / "noindex/BPAV/CLPR/C0001");
  const std::uint32_t thread = tessel::threads::GetCurrentThreadID();
  const auto line = [&](const std::u16string& path) {
    std::string text = "<";
    text += std::to_string(thread);
    text += "> <Qelvex> <0> Qelvex missing support files for ";
    text += tessel::utility::UTF16to8(path);
    text += " rejecting this file so another importer can try it.\r\n";
    return text;
  };
  const struct {
    const char* what;
    std::u16string path;
    int traceLevel;
    std::vector<std::string> lines;
  } cases[] = {
      {"no index, tracing on", ClipPath("noindex", "C0001"), 6, {}},
      {"not listed, tracing on", ClipPath("listed", "C0002"), 6, {line(ClipPath("listed", "C0002"))}},
      {"not listed, tracing at level 0", ClipPath("listed", "C0009"), 0, {line(ClipPath("listed", "C0009"))}},
      {"not listed, tracing off", ClipPath("listed", "C0002"), -1, {}},
      {"index not well-formed", ClipPath("broken", "C0001"), 6, {line(ClipPath("broken", "C0001"))}},
      {"case differs", Path("listed/BPAV/CLPR/C0001/c0001.mp4"), 6, {line(Path("listed/BPAV/CLPR/C0001/c0001.mp4"))}},
  };
  for (const auto& c : cases) {
    TraceCapture trace(c.traceLevel);
    MediaFileList list;
    EXPECT_FALSE(BuildMediaFileList(c.path, list)) << c.what;
    EXPECT_TRUE(list.empty()) << c.what;
    EXPECT_EQ(trace.Lines(), c.lines) << c.what;
  }
  // The same card accepts the file it does list, silently.
  TraceCapture trace(6);
  MediaFileList list;
  EXPECT_TRUE(BuildMediaFileList(ClipPath("listed", "C0001"), list));
  EXPECT_TRUE(trace.Lines().empty());
}

TEST_F(MediaFileListTest, TakeContinuedOnASiblingCard) {
  // card1 holds A and B; its playlist ends with the umid of the take on
  // card2 that continues the recording and lists the whole of it.
  Write("cards/card1/BPAV/MEDIAPRO.XML",
        CardIndex(ClipMaterial("C0001", "UA", 100) + ClipMaterial("C0002", "UB", 200) +
                  TakeMaterial("T0001", "T1", {"UA", "UB"})));
  Write("cards/card1/BPAV/TAKR/T0001/T0001.SMI", TakePlaylist({{"UA"}, {"UB"}, {"T2", ""}}));
  Write("cards/card2/BPAV/MEDIAPRO.XML",
        CardIndex(ClipMaterial("C0003", "UC", 50) + TakeMaterial("T0002", "T2", {"UA", "UB", "UC"})));
  Write("cards/card2/BPAV/TAKR/T0002/T0002.SMI", TakePlaylist({{"UA"}, {"UB"}, {"UC"}}));
  // Folders that are not cards, and a file, sit beside them.
  std::filesystem::create_directories(mDir / "cards/0-not-a-card/CLPR");
  Write("cards/README.TXT", "x");
  Write("cards/zz-broken/BPAV/MEDIAPRO.XML", "<oops");

  const std::vector<std::u16string> whole = {ClipPath("cards/card1", "C0001"), ClipPath("cards/card1", "C0002"),
                                             ClipPath("cards/card2", "C0003")};
  for (const auto& opened :
       {ClipPath("cards/card1", "C0001"), ClipPath("cards/card1", "C0002"), ClipPath("cards/card2", "C0003")}) {
    MediaFileList list;
    ASSERT_TRUE(BuildMediaFileList(opened, list)) << tessel::utility::UTF16to8(opened);
    EXPECT_EQ(MediaPaths(list), whole) << tessel::utility::UTF16to8(opened);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].startFrame, 300u);
    EXPECT_EQ(list[2].frameCount, 50u);
  }

  // Whole, the take is opened without a trace line.
  {
    TraceCapture trace(6);
    MediaFileList list;
    ASSERT_TRUE(BuildMediaFileList(ClipPath("cards/card1", "C0001"), list));
    EXPECT_TRUE(trace.Lines().empty());
  }

  // Without the second card the take is cut short, not refused, and one
  // trace line says so.
  std::filesystem::rename(mDir / "cards/card2", mDir / "elsewhere");
  TraceCapture trace(6);
  MediaFileList list;
  ASSERT_TRUE(BuildMediaFileList(ClipPath("cards/card1", "C0001"), list));
  EXPECT_EQ(MediaPaths(list),
            (std::vector<std::u16string>{ClipPath("cards/card1", "C0001"), ClipPath("cards/card1", "C0002")}));
  const std::vector<std::string> lines = trace.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("<Qelvex> <0> Qelvex take " +
                          tessel::utility::UTF16to8(Path("cards/card1/BPAV/TAKR/T0001/T0001.SMI")) +
                          " is not complete on the cards beside " +
                          tessel::utility::UTF16to8(ClipPath("cards/card1", "C0001")) +
                          ": 2 media files with 300 frames are opened.\r\n"),
            std::string::npos)
      << lines[0];
}

// A recording over three cards: each card's take ends with the umid of the
// take on the next card. The folder listing puts the last card before the
// middle one, so the last card's take is already gathered when the middle
// card names it; the chain is followed through it all the same, and a chain
// that names itself again ends.
TEST_F(MediaFileListTest, TakeOverThreeCardsListedOutOfOrder) {
  Write("cards/a/BPAV/MEDIAPRO.XML",
        CardIndex(ClipMaterial("C0001", "UA", 10) + TakeMaterial("T0001", "T1", {"UA"})));
  Write("cards/a/BPAV/TAKR/T0001/T0001.SMI", TakePlaylist({{"UA"}, {"T2", ""}}));
  Write("cards/b/BPAV/MEDIAPRO.XML",
        CardIndex(ClipMaterial("C0003", "UC", 30) + TakeMaterial("T0003", "T3", {"UA", "UB", "UC"})));
  Write("cards/b/BPAV/TAKR/T0003/T0003.SMI", TakePlaylist({{"UA"}, {"UB"}, {"UC"}}));
  Write("cards/c/BPAV/MEDIAPRO.XML",
        CardIndex(ClipMaterial("C0002", "UB", 20) + TakeMaterial("T0002", "T2", {"UA", "UB"})));
  Write("cards/c/BPAV/TAKR/T0002/T0002.SMI", TakePlaylist({{"UA"}, {"UB"}, {"T3", ""}}));

  const std::vector<std::u16string> whole = {ClipPath("cards/a", "C0001"), ClipPath("cards/c", "C0002"),
                                             ClipPath("cards/b", "C0003")};
  MediaFileList list;
  ASSERT_TRUE(BuildMediaFileList(ClipPath("cards/a", "C0001"), list));
  EXPECT_EQ(MediaPaths(list), whole);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].startFrame, 30u);

  // The middle card's take points back at the first card's: the search
  // ends with the first card's playlist, whose last ref names a take (a
  // file without a path, which opening then rejects).
  Write("cards/c/BPAV/TAKR/T0002/T0002.SMI", TakePlaylist({{"UA"}, {"UB"}, {"T1", ""}}));
  Write("cards/b/BPAV/MEDIAPRO.XML", CardIndex(ClipMaterial("C0003", "UC", 30)));
  list.clear();
  ASSERT_TRUE(BuildMediaFileList(ClipPath("cards/a", "C0001"), list));
  EXPECT_EQ(MediaPaths(list), (std::vector<std::u16string>{ClipPath("cards/a", "C0001"), u""}));
}

TEST_F(MediaFileListTest, TakeWhoseClipsLieOnASiblingCard) {
  // The playlist is complete on card1 but one clip was written to card2.
  Write("cards/card1/BPAV/MEDIAPRO.XML",
        CardIndex(ClipMaterial("C0001", "UA", 10) + TakeMaterial("T0001", "T1", {"UA", "UB"})));
  Write("cards/card1/BPAV/TAKR/T0001/T0001.SMI", TakePlaylist({{"UA"}, {"UB"}}));
  Write("cards/card2/BPAV/MEDIAPRO.XML", CardIndex(ClipMaterial("C0002", "UB", 20)));
  MediaFileList list;
  ASSERT_TRUE(BuildMediaFileList(ClipPath("cards/card1", "C0001"), list));
  EXPECT_EQ(MediaPaths(list),
            (std::vector<std::u16string>{ClipPath("cards/card1", "C0001"), ClipPath("cards/card2", "C0002")}));
}

TEST_F(MediaFileListTest, ConcurrentOpensWhileTheIndexChanges) {
  const std::string rel = "card/BPAV/MEDIAPRO.XML";
  Write(rel, CardIndex(ClipMaterial("C0001", "U1", 100) + ClipMaterial("C0002", "U2", 200) +
                       TakeMaterial("T0001", "T1", {"U1", "U2"})));
  Write("card/BPAV/TAKR/T0001/T0001.SMI", TakePlaylist({{"U1"}, {"U2"}}));
  const std::vector<std::u16string> expected = {ClipPath("card", "C0001"), ClipPath("card", "C0002")};
  std::atomic<int> wrong{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        MediaFileList list;
        if (!BuildMediaFileList(ClipPath("card", (i + t) % 2 ? "C0001" : "C0002"), list) ||
            MediaPaths(list) != expected || list[1].startFrame != 100) {
          ++wrong;
        }
      }
    });
  }
  std::thread toucher([&] {
    for (long n = 0; !done; ++n) SetTime(rel, 1700000000, n % 1000000);
  });
  for (auto& t : threads) t.join();
  done = true;
  toucher.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
