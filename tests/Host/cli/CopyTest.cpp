// qelvex copy: takes over cards copied as a card and checked, --range,
// --all, and the failures that must leave the destination as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>

#include "CliTestSupport.h"
#include "DestinationSnapshot.h"

namespace {

using namespace clitest;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every entry under dir by relative path: a file as its bytes, a folder as
// "/", a link as "-> target". Links are not followed.
std::map<std::string, std::string> Entries(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  if (!fs::exists(fs::symlink_status(dir))) return entries;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink())
      entries[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      entries[name] = "/";
    else
      entries[name] = Slurp(e.path());
  }
  return entries;
}

// The files of each card's BPAV folder, by path below BPAV, the card index
// aside: what a copy of everything on the cards holds.
std::map<std::string, std::string> CardFiles(const Cards& cards) {
  std::map<std::string, std::string> files;
  for (const auto& card : cards.manifest.cards)
    for (const auto& [name, bytes] : Entries(cards.root / card.name / "BPAV"))
      if (name != "MEDIAPRO.XML" && bytes != "/") files[name] = bytes;
  return files;
}

std::map<std::string, std::string> CopiedFiles(const fs::path& dest) {
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : Entries(dest / "BPAV"))
    if (name != "MEDIAPRO.XML" && bytes != "/") files[name] = bytes;
  return files;
}

// A take of three 4-frame clips over two cards: C0001 and C0002 on the
// first, C0003 on the second.
Cards TakeOverTwoCards(const fs::path& folder) {
  cardgen::CardOptions options;
  options.format = "720p50";
  options.frames = 4;
  options.clips = 3;
  options.take = true;
  options.spanCards = 2;
  options.startTimecode = "01:00:00:00";
  return MakeCards(folder, options);
}

std::string Line(const std::string& text, const std::string& start) {
  const size_t at = text.find(start);
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\n', at) - at);
}

TEST(CopyCommand, ATakeOverTwoCardsIsCopiedAndChecked) {
  TempDir dir;
  const Cards cards = TakeOverTwoCards(dir.Path());
  const std::string dest = dir.Sub("copy");
  const RunResult run = RunQelvex({"copy", cards.TakeMp4(0, 1), dest});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string name = cards.manifest.takes.at(0).name;
  EXPECT_EQ(Line(run.out, "copied"), "copied take " + name + " (C0001, C0002, C0003 from cards " +
                                         cards.manifest.cards.at(0).name + ", " + cards.manifest.cards.at(1).name +
                                         "; 12 frames, 01:00:00:00 to 01:00:00:11; 0.5 MB) to " + dest);
  EXPECT_NE(run.out.find("  checked: the copy opens with the same frames and timecode; 19 files"), std::string::npos)
      << run.out;
  // Off a terminal: plain progress lines, the last at the end.
  EXPECT_NE(run.err.find("copying " + name + ": 100% ("), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos);

  // One card with every file of both, which opens as the whole take.
  EXPECT_EQ(CopiedFiles(dest), CardFiles(cards));
  const RunResult info = RunQelvex({"info", dest + "/BPAV/CLPR/C0003/C0003.MP4"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("frames           12 "), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("start timecode   01:00:00:00"), std::string::npos) << info.out;

  // On a terminal: a bar.
  const RunResult shown = RunQelvexOnTerminal({"copy", cards.TakeMp4(0, 0), dir.Sub("shown")});
  EXPECT_EQ(shown.status, 0) << shown.out;
  EXPECT_NE(shown.out.find("\r["), std::string::npos) << shown.out;
}

TEST(CopyCommand, RangeCopiesTheMediaFilesThatHoldIt) {
  TempDir dir;
  const Cards cards = TakeOverTwoCards(dir.Path());
  struct Case {
    const char* range;
    std::vector<std::string> clips;
    const char* widened;  // the note, or "" when the range is whole files
    const char* summary;
  } cases[] = {
      {"5:7",
       {"C0002"},
       "--range 5:7 widened to whole media files: frames 4 to 7 of 12",
       "(C0002 from card CARD_1; 4 frames, 01:00:00:04 to 01:00:00:07;"},
      {"4:8", {"C0002"}, "", "(C0002 from card CARD_1; 4 frames"},
      {"3:9",
       {"C0001", "C0002", "C0003"},
       "--range 3:9 widened to whole media files: frames 0 to 11 of 12",
       "(C0001, C0002, C0003 from cards CARD_1, CARD_2; 12 frames"},
      {"11",
       {"C0003"},
       "--range 11 widened to whole media files: frames 8 to 11 of 12",
       "(C0003 from card CARD_2; 4 frames, 01:00:00:08 to 01:00:00:11;"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const std::string dest = dir.Sub("copy" + std::to_string(n++));
    const RunResult run = RunQelvex({"copy", cards.TakeMp4(0, 0), dest, "--range", c.range});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
    if (*c.widened)
      EXPECT_NE(run.out.find(c.widened), std::string::npos) << run.out;
    else
      EXPECT_EQ(run.out.find("widened"), std::string::npos) << run.out;
    std::vector<std::string> copied;
    for (const auto& e : fs::directory_iterator(fs::path(dest) / "BPAV" / "CLPR"))
      copied.push_back(e.path().filename().string());
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, c.clips);
  }
  // A range outside the take is refused before anything is written.
  const RunResult outside = RunQelvex({"copy", cards.TakeMp4(0, 0), dir.Sub("none"), "--range", "10:20"});
  EXPECT_EQ(outside.status, 1);
  EXPECT_NE(outside.err.find("the clip has 12 frames"), std::string::npos) << outside.err;
  const RunResult both = RunQelvex({"copy", "--all", cards.root.string(), dir.Sub("none"), "--range", "1:2"});
  EXPECT_EQ(both.status, 1);
  EXPECT_FALSE(fs::exists(dir.Sub("none")));
}

// Failures in the program's own words, each leaving the destination as it
// was: empty or holding an earlier copy.
TEST(CopyCommand, FailuresLeaveTheDestinationAsItWas) {
  TempDir dir;
  const Cards cards = TakeOverTwoCards(dir.Path());
  const std::string earlier = dir.Sub("earlier");
  ASSERT_EQ(RunQelvex({"copy", cards.TakeMp4(0, 0), earlier, "--range", "0:1"}).status, 0);
  ASSERT_TRUE(fs::exists(earlier + "/BPAV/CLPR/C0001/C0001.MP4"));

  // A file already where the copy would write it, in a card that exists.
  {
    const fs::path taken = fs::path(earlier) / "BPAV" / "CLPR" / "C0003" / "C0003.MP4";
    fs::create_directories(taken.parent_path());
    std::ofstream(taken) << "mine";
    const auto before = Entries(earlier);
    const RunResult run = RunQelvex({"copy", cards.TakeMp4(0, 2), earlier, "--range", "8:12"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Line(run.err, "qelvex:"), "qelvex: " + cards.TakeMp4(0, 2) + ": could not copy to " + earlier + ": " +
                                            taken.string() + ": is already there; the copy never replaces a file; " +
                                            earlier + " is as it was");
    EXPECT_EQ(Entries(earlier), before);
    fs::remove_all(taken.parent_path());
  }

  // A media file of the take that is a link on the card.
  {
    const fs::path mp4 = cards.TakeMp4(0, 1);
    const fs::path elsewhere = dir.Path() / "elsewhere.MP4";
    fs::rename(mp4, elsewhere);
    fs::create_symlink(elsewhere, mp4);
    const RunResult run = RunQelvex({"copy", cards.TakeMp4(0, 0), dir.Sub("linked")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(mp4.string() + ": is a link on the card; the copy does not follow links; " +
                           dir.Sub("linked") + " is as it was"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Sub("linked"))));
    fs::remove(mp4);
    fs::rename(elsewhere, mp4);
  }

  // --all: the second copy fails, and the first of the run goes too.
  {
    const std::string all = dir.Sub("all");
    cardgen::CardOptions options;
    options.format = "720p25";
    options.frames = 3;
    options.clips = 2;
    const Cards clips = MakeCards(dir.Path() / "lone", options);
    const fs::path taken = fs::path(all) / "C0002" / "BPAV" / "CLPR" / "C0002" / "C0002M01.XML";
    fs::create_directories(taken.parent_path());
    std::ofstream(taken) << "mine";
    const auto before = Entries(all);
    const RunResult run = RunQelvex({"copy", "--all", clips.root.string(), all});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("copied clip C0001"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("is already there; the copy never replaces a file; " + all + " is as it was"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Entries(all), before);
    fs::remove(taken);
    const RunResult again = RunQelvex({"copy", "--all", clips.root.string(), all});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(fs::exists(all + "/C0001/BPAV/CLPR/C0001/C0001.MP4"));
    EXPECT_TRUE(fs::exists(all + "/C0002/BPAV/CLPR/C0002/C0002.MP4"));
  }
}

// The program run with a file-size limit (SIGXFSZ ignored, so a write past
// it fails as on a full disk); stdout and stderr into one pipe.
RunResult RunWithFileSizeLimit(const std::vector<std::string>& args, rlim_t limit) {
  std::string program = QelvexPath();
  std::vector<char*> argv{program.data()};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  RunResult result;
  if (::pipe(fds) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit fsize{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &fsize);
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.err.append(buffer, size_t(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TEST(CopyCommand, AFullDiskLeavesTheDestinationAsItWas) {
  TempDir dir;
  const Cards cards = TakeOverTwoCards(dir.Path());
  ASSERT_GT(fs::file_size(cards.TakeMp4(0, 2)), 64u * 1024);
  // Into a new folder, and into a card that holds an earlier copy (whose
  // index the copy would have rewritten).
  const std::string earlier = dir.Sub("earlier");
  ASSERT_EQ(RunQelvex({"copy", cards.TakeMp4(0, 0), earlier, "--range", "0:1"}).status, 0);
  for (const std::string& dest : {dir.Sub("fresh"), earlier}) {
    SCOPED_TRACE(dest);
    const auto before = Entries(dest);
    const RunResult run = RunWithFileSizeLimit({"copy", cards.TakeMp4(0, 2), dest, "--range", "8:12"}, 64 * 1024);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(": could not copy to " + dest + ": " + dest + "/BPAV/CLPR/C0003/"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(": did not fit: the disk is full or the file is larger than allowed; " + dest +
                           " is as it was\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Entries(dest), before);
  }
}

TEST(CopyCommand, CtrlCLeavesTheDestinationAsItWas) {
  TempDir dir;
  cardgen::CardOptions options;
  options.frames = 60;
  options.clips = 2;
  options.take = true;
  options.spanCards = 2;
  const Cards cards = MakeCards(dir.Path(), options);
  const std::string dest = dir.Sub("copy");
  const RunResult run =
      RunQelvexAndSignal({"copy", cards.TakeMp4(0, 0), dest}, dest + "/BPAV/CLPR/C0001/C0001.MP4", SIGINT);
  EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
  EXPECT_NE(run.err.find("qelvex: " + cards.TakeMp4(0, 0) + ": interrupted"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(dest + " is as it was\n"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(fs::symlink_status(dest)));
}

// What the copy takes back when its check fails: whatever is new, folders
// and links included, and the card index's earlier bytes.
TEST(CopyCommand, ASnapshotPutsTheFolderBack) {
  TempDir dir;
  const fs::path root = dir.Path() / "dest";
  fs::create_directories(root / "BPAV" / "CLPR" / "C0001");
  std::ofstream(root / "BPAV" / "MEDIAPRO.XML") << "<index/>";
  std::ofstream(root / "BPAV" / "CLPR" / "C0001" / "C0001.MP4") << "kept";
  std::ofstream(root / "notes.txt") << "mine";
  const auto before = Entries(root);
  const QelvexCli::DestinationSnapshot snapshot(root);

  fs::create_directories(root / "BPAV" / "CLPR" / "C0002" / "deeper");
  std::ofstream(root / "BPAV" / "CLPR" / "C0002" / "C0002.MP4") << "new";
  std::ofstream(root / "BPAV" / "CLPR" / "C0001" / "C0001.XML") << "new beside kept";
  fs::create_symlink("/etc/passwd", root / "BPAV" / "link");
  std::ofstream(root / "someone-else.txt") << "written meanwhile, not by a copy";
  std::ofstream(root / "BPAV" / "MEDIAPRO.XML") << "<index><more/></index>";
  EXPECT_EQ(snapshot.NewFiles(root / "BPAV"),
            (std::vector<fs::path>{"CLPR/C0001/C0001.XML", "CLPR/C0002/C0002.MP4"}));
  EXPECT_TRUE(snapshot.Restore());
  EXPECT_TRUE(fs::remove(root / "someone-else.txt"));  // stays: no copy writes there
  EXPECT_EQ(Entries(root), before);

  // A folder that was not there goes as a whole.
  const QelvexCli::DestinationSnapshot none(dir.Path() / "new");
  fs::create_directories(dir.Path() / "new" / "BPAV");
  std::ofstream(dir.Path() / "new" / "BPAV" / "MEDIAPRO.XML") << "<index/>";
  EXPECT_TRUE(none.Restore());
  EXPECT_FALSE(fs::exists(dir.Path() / "new"));
}

}  // namespace
