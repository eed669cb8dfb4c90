// Copying clips and takes to a card of their own, through the loaded plug-in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Host/ErrorLog.h"
#include "ImporterSDK.h"
#include "LoadedPlugin.h"
#include "cardgen/CardGenerator.h"
#include "tessel/String.h"

namespace fs = std::filesystem;
using qelvex_test::P;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every regular file under dir, by path relative to dir, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = Slurp(e.path());
  }
  return files;
}

// Every entry under dir, links and folders included, by relative path: a
// file as its bytes, a folder as "/", a link as "-> target". Links are not
// followed.
std::map<std::string, std::string> Entries(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  if (!fs::exists(fs::symlink_status(dir))) return entries;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      entries[name] = "/";
    } else {
      entries[name] = Slurp(e.path());
    }
  }
  return entries;
}

// Moves what is at from to to and leaves a link to it in its place.
void ReplaceWithLink(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::rename(from, to);
  fs::create_symlink(to, from);
}

void Rewrite(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = Slurp(file);
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary) << text;
}

class CopyClip : public qelvex_test::LoadedPlugin {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qelvex-copy-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override {
    for (void* instance : opened) host->DisposeFile(instance);
    fs::remove_all(dir);
  }

  cardgen::Manifest Make(const std::string& name, int clips, bool take, int spanCards) {
    cardgen::CardOptions options;
    options.outDir = (dir / name).string();
    options.format = "720p50";
    options.frames = 4;
    options.clips = clips;
    options.take = take;
    options.spanCards = spanCards;
    return cardgen::MakeCards(options);
  }
  void* Open(const fs::path& mp4, int32_t* expectResult = nullptr) {
    const auto open = host->OpenFile(tessel::utility::UTF8to16(mp4.string()));
    if (expectResult) *expectResult = open.result;
    if (open.instance) opened.push_back(open.instance);
    return open.instance;
  }
  int64_t ClipFrames(void* instance) {
    ImportFileInfoRec file;
    EXPECT_EQ(qelvex_test::ClipInfo(*host, instance, file), resultSuccess);
    return file.durationFrames;
  }
  struct CopyResult {
    int32_t result;
    int32_t filesWritten;
  };
  CopyResult CopyTo(void* instance, const fs::path& destination, int32_t operation = copyOperationCopy,
                    ImportCopyProgressFunc progress = nullptr, void* context = nullptr, int64_t trimIn = 0,
                    int64_t trimOut = 0) {
    const std::u16string dest = tessel::utility::UTF8to16(destination.string());
    ImportCopyOrTrimRec rec{};
    rec.instance = instance;
    rec.operation = operation;
    rec.destination = dest.c_str();
    rec.progress = progress;
    rec.progressContext = context;
    rec.trimInFrame = trimIn;
    rec.trimOutFrame = trimOut;
    rec.filesWritten = -1;
    const int32_t result = host->Call(selCopyOrTrimClip, P(&rec), 0);
    return {result, rec.filesWritten};
  }

  fs::path dir;
  std::vector<void*> opened;
};

TEST_F(CopyClip, ASingleClipBecomesACardOfItsOwnAndLaterClipsJoinIt) {
  const auto m = Make("src", 2, false, 1);
  const fs::path src = dir / "src";
  const fs::path dest = dir / "dest";
  void* first = Open(src / m.clips[0].mp4);
  ASSERT_NE(first, nullptr);

  const CopyResult copied = CopyTo(first, dest);
  ASSERT_EQ(copied.result, resultSuccess);
  // Every file of the clip's folder, byte for byte, at the same place in the card.
  const fs::path clipFolder = fs::path(m.clips[0].mp4).parent_path();  // CARD/BPAV/CLPR/C0001
  const fs::path relClip = fs::relative(src / clipFolder, src / m.clips[0].card);
  const auto source = Tree(src / clipFolder);
  EXPECT_EQ(Tree(dest / relClip), source);
  EXPECT_EQ(copied.filesWritten, static_cast<int32_t>(source.size() + 1));
  const std::string index = Slurp(dest / "BPAV" / "MEDIAPRO.XML");
  EXPECT_NE(index.find(m.clips[0].umid), std::string::npos);
  EXPECT_EQ(index.find(m.clips[1].umid), std::string::npos);

  // The copy is a card the plug-in opens like the original.
  const fs::path copiedMp4 = dest / fs::relative(src / m.clips[0].mp4, src / m.clips[0].card);
  void* copy = Open(copiedMp4);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ClipFrames(copy), m.clips[0].frames);

  // A second clip copied to the same card is added to its index.
  void* second = Open(src / m.clips[1].mp4);
  ASSERT_EQ(CopyTo(second, dest).result, resultSuccess);
  const std::string merged = Slurp(dest / "BPAV" / "MEDIAPRO.XML");
  EXPECT_NE(merged.find(m.clips[0].umid), std::string::npos);
  EXPECT_NE(merged.find(m.clips[1].umid), std::string::npos);
  EXPECT_NE(Open(dest / fs::relative(src / m.clips[1].mp4, src / m.clips[1].card)), nullptr);

  // Copying a clip again never overwrites: it fails and leaves the card
  // alone, with one error report naming the first file that is there.
  const auto before = Tree(dest);
  Host::ErrorLog::Instance().Clear();
  EXPECT_EQ(CopyTo(first, dest).result, resultCopyFailed);
  EXPECT_EQ(Tree(dest), before);
  const auto reports = Host::ErrorLog::Instance().Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(tessel::utility::UTF16toStdString(reports[0].text), "is already there; the copy never replaces a file");
  EXPECT_EQ(fs::path(tessel::utility::UTF16toStdString(reports[0].displayPath)).parent_path(), dest / relClip);
}

// A trim keeps the media files that hold any frame of the range, whole; a
// card's part of a take is carried over only when every clip of it is.
TEST_F(CopyClip, ATrimKeepsWholeMediaFiles) {
  const auto m = Make("take", 3, true, 2);
  const fs::path src = dir / "take";
  void* take = Open(src / m.takes[0].mp4s[0]);
  ASSERT_NE(take, nullptr);
  ASSERT_EQ(m.clips.size(), 3u);
  ASSERT_EQ(ClipFrames(take), 12);
  auto copiedClip = [&](const fs::path& dest, size_t clip) {
    return dest / fs::relative(src / m.clips[clip].mp4, src / m.clips[clip].card);
  };
  struct Case {
    int64_t in, out;
    std::vector<size_t> kept;
    bool take;
    int64_t frames;  // of the copied first clip, opened
  } cases[] = {
      {5, 7, {1}, false, 4},    // the middle clip alone
      {3, 5, {0, 1}, true, 8},  // both clips of the first card: its part of the take
      {0, 1, {0}, false, 4},   {11, 12, {2}, false, 4}, {1, 11, {0, 1, 2}, true, 12},  // every clip: the whole take
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.in) + ":" + std::to_string(c.out));
    const fs::path dest = dir / ("trim" + std::to_string(n++));
    ASSERT_EQ(CopyTo(take, dest, copyOperationTrim, nullptr, nullptr, c.in, c.out).result, resultSuccess);
    for (size_t k = 0; k < m.clips.size(); ++k) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), k) != c.kept.end();
      EXPECT_EQ(fs::exists(copiedClip(dest, k)), kept) << k;
    }
    EXPECT_EQ(fs::exists(dest / "BPAV" / "TAKR"), c.take);
    void* copy = Open(copiedClip(dest, c.kept.front()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ClipFrames(copy), c.frames);
  }
  for (auto [in, out] : {std::pair<int64_t, int64_t>{0, 0}, {5, 5}, {7, 5}, {-1, 2}, {12, 20}}) {
    EXPECT_EQ(CopyTo(take, dir / "none", copyOperationTrim, nullptr, nullptr, in, out).result, resultBadRecord)
        << in << ":" << out;
  }
  EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST_F(CopyClip, ATakeIsCopiedWholeFromEveryCardIntoOne) {
  for (int span : {1, 2}) {
    SCOPED_TRACE("cards " + std::to_string(span));
    const std::string name = "take" + std::to_string(span);
    const auto m = Make(name, 3, true, span);
    ASSERT_GE(m.takes.size(), 1u);  // a playlist on each card
    const fs::path src = dir / name;
    const fs::path dest = dir / (name + "-copy");
    void* take = Open(src / m.takes[0].mp4s[0]);
    ASSERT_NE(take, nullptr);
    ASSERT_EQ(ClipFrames(take), m.takes[0].totalFrames);

    ASSERT_EQ(CopyTo(take, dest).result, resultSuccess);
    EXPECT_TRUE(fs::exists(dest / "BPAV" / "TAKR"));
    for (const auto& clip : m.clips) {
      EXPECT_TRUE(fs::exists(dest / fs::relative(src / clip.mp4, src / clip.card))) << clip.mp4;
    }
    // Opening the copied first clip gives the whole take again, from one card.
    void* copy = Open(dest / fs::relative(src / m.takes[0].mp4s[0], src / m.clips[0].card));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ClipFrames(copy), m.takes[0].totalFrames);
  }
}

TEST_F(CopyClip, LinksOnTheCardAreNotFollowed) {
  const auto m = Make("src", 1, false, 1);
  const fs::path clipFolder = (dir / "src" / m.clips[0].mp4).parent_path();
  const fs::path secret = dir / "secret.txt";
  { std::ofstream(secret) << "not part of any card"; }
  fs::create_symlink(secret, clipFolder / "C0001X.XML");
  void* clip = Open(dir / "src" / m.clips[0].mp4);
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(CopyTo(clip, dir / "dest").result, resultSuccess);
  const auto copied = Tree(dir / "dest");
  EXPECT_FALSE(copied.empty());
  for (const auto& [path, bytes] : copied) EXPECT_NE(bytes, "not part of any card") << path;
}

// Nothing reached through a link on the card is copied: a clip whose folder
// or media file is a link (or gone) fails the copy, a take whose folder or
// playlist is a link (or whose playlist is gone) is left out.
TEST_F(CopyClip, LinkedOrMissingPartsOfTheCardAreLeftOutOrFailTheCopy) {
  const struct {
    const char* what;
    // Changes the card folder card; outside is a folder off the card.
    void (*change)(const fs::path& card, const fs::path& outside);
    bool beforeOpen;
    int32_t result;
  } cases[] = {
      {"take folder is a link",
       [](const fs::path& card, const fs::path& outside) {
         ReplaceWithLink(card / "BPAV/TAKR/T0001", outside / "T0001");
         std::ofstream(outside / "T0001/secret.txt") << "not part of any card";
       },
       false, resultSuccess},
      {"take playlist is a link",
       [](const fs::path& card, const fs::path& outside) {
         ReplaceWithLink(card / "BPAV/TAKR/T0001/T0001.SMI", outside / "T0001.SMI");
       },
       false, resultSuccess},
      {"take playlist is gone",
       [](const fs::path& card, const fs::path&) { fs::remove(card / "BPAV/TAKR/T0001/T0001.SMI"); }, false,
       resultSuccess},
      {"clip folder is a link",
       [](const fs::path& card, const fs::path& outside) {
         ReplaceWithLink(card / "BPAV/CLPR/C0001", outside / "C0001");
       },
       true, resultCopyFailed},
      {"media file is a link",
       [](const fs::path& card, const fs::path& outside) {
         ReplaceWithLink(card / "BPAV/CLPR/C0001/C0001.MP4", outside / "C0001.MP4");
       },
       true, resultCopyFailed},
      {"media file is gone",
       [](const fs::path& card, const fs::path&) { fs::remove(card / "BPAV/CLPR/C0001/C0001.MP4"); }, false,
       resultCopyFailed},
      {"card index is a link",
       [](const fs::path& card, const fs::path& outside) {
         ReplaceWithLink(card / "BPAV/MEDIAPRO.XML", outside / "MEDIAPRO.XML");
       },
       false, resultCopyFailed},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path here = dir / std::to_string(n++);
    const fs::path src = here / "src";
    const fs::path outside = here / "outside";
    const fs::path dest = here / "dest";
    cardgen::CardOptions options;
    options.outDir = src.string();
    options.format = "720p50";
    options.frames = 4;
    options.clips = 2;
    options.take = true;
    const auto m = cardgen::MakeCards(options);
    const fs::path card = src / m.clips[0].card;
    fs::create_directories(outside);
    if (c.beforeOpen) c.change(card, outside);
    void* take = Open(src / m.takes[0].mp4s[0]);
    ASSERT_NE(take, nullptr);
    ASSERT_EQ(ClipFrames(take), m.takes[0].totalFrames);
    if (!c.beforeOpen) c.change(card, outside);
    const auto outsideBefore = Entries(outside);

    EXPECT_EQ(CopyTo(take, dest).result, c.result);
    EXPECT_EQ(Entries(outside), outsideBefore);
    if (c.result != resultSuccess) {
      EXPECT_TRUE(Entries(dest).empty());
      continue;
    }
    // The clips, and nothing that is not the card's own.
    const std::string index = Slurp(dest / "BPAV" / "MEDIAPRO.XML");
    for (const auto& clip : m.clips) EXPECT_NE(index.find(clip.umid), std::string::npos);
    EXPECT_EQ(index.find(m.takes[0].umid), std::string::npos);
    EXPECT_EQ(index.find("TAKR"), std::string::npos);
    for (const auto& [path, bytes] : Entries(dest)) {
      EXPECT_EQ(path.find("TAKR"), std::string::npos) << path;
      EXPECT_NE(bytes.rfind("-> ", 0), 0u) << path;
      EXPECT_NE(bytes, "not part of any card") << path;
    }
  }
}

// What is already in the destination is written neither through nor over:
// a link or file where the index's temporary file goes is left alone, and a
// link in the card's folders fails the copy before anything is written.
TEST_F(CopyClip, TheDestinationIsNeverWrittenThroughALink) {
  const auto m = Make("src", 1, false, 1);
  const fs::path card = dir / "src" / m.clips[0].card;
  void* clip = Open(dir / "src" / m.clips[0].mp4);
  ASSERT_NE(clip, nullptr);
  const fs::path outside = dir / "outside";
  const struct {
    const char* what;
    std::string link;    // made under dest, pointing at target under outside
    std::string target;  // a folder when it ends in '/'
    std::string plain;   // or a plain file made under dest
    int32_t result;
  } cases[] = {
      {"temporary index name is a link", "BPAV/MEDIAPRO.XML.partial", "victim.txt", "", resultSuccess},
      {"temporary index name is a dangling link", "BPAV/MEDIAPRO.XML.partial", "nothing-yet.txt", "", resultSuccess},
      {"temporary index name is a file", "", "", "BPAV/MEDIAPRO.XML.partial", resultSuccess},
      {"index is a link", "BPAV/MEDIAPRO.XML", "MEDIAPRO.XML", "", resultCopyFailed},
      {"card folder is a link", "BPAV", "card/", "", resultCopyFailed},
      {"clip folders' folder is a link", "BPAV/CLPR", "clips/", "", resultCopyFailed},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dest = dir / ("dest" + std::to_string(n++));
    fs::remove_all(outside);
    fs::create_directories(outside);
    std::ofstream(outside / "victim.txt") << "victim";
    fs::copy_file(card / "BPAV/MEDIAPRO.XML", outside / "MEDIAPRO.XML");
    fs::create_directories(dest / "BPAV");
    if (!c.link.empty()) {
      if (c.target.back() == '/') fs::create_directories(outside / c.target);
      fs::remove(dest / c.link);
      fs::create_symlink(outside / c.target, dest / c.link);
    }
    if (!c.plain.empty()) std::ofstream(dest / c.plain) << "left by someone";
    const auto outsideBefore = Entries(outside);
    const auto destBefore = Entries(dest);

    EXPECT_EQ(CopyTo(clip, dest).result, c.result);
    EXPECT_EQ(Entries(outside), outsideBefore);
    if (c.result != resultSuccess) {
      EXPECT_EQ(Entries(dest), destBefore);
      continue;
    }
    // The link or file is still there as it was, beside a complete index.
    const auto after = Entries(dest);
    for (const auto& [path, entry] : destBefore) {
      const auto kept = after.find(path);
      EXPECT_TRUE(kept != after.end() && kept->second == entry) << path;
    }
    EXPECT_NE(Slurp(dest / "BPAV" / "MEDIAPRO.XML").find(m.clips[0].umid), std::string::npos);
    EXPECT_FALSE(fs::is_symlink(dest / "BPAV" / "MEDIAPRO.XML"));
    EXPECT_NE(Open(dest / fs::relative(dir / "src" / m.clips[0].mp4, card)), nullptr);
  }
}

// A card index nested far deeper than any card's is refused like any
// unreadable one, before anything is written.
TEST_F(CopyClip, ADeeplyNestedCardIndexFailsTheCopy) {
  const auto m = Make("src", 1, false, 1);
  void* clip = Open(dir / "src" / m.clips[0].mp4);
  ASSERT_NE(clip, nullptr);
  std::string deep;
  for (int i = 0; i < 300000; ++i) deep += "<n>";
  for (int i = 0; i < 300000; ++i) deep += "</n>";
  Rewrite(dir / "src" / m.clips[0].card / "BPAV/MEDIAPRO.XML", "<RelevantInfo", deep + "<RelevantInfo");
  EXPECT_EQ(CopyTo(clip, dir / "dest").result, resultCopyFailed);
  EXPECT_TRUE(Entries(dir / "dest").empty());
}

int32_t CancelAtOnce(void* context, uint64_t, uint64_t) {
  ++*static_cast<int*>(context);
  return 1;
}

TEST_F(CopyClip, CancelledOrRefusedCopiesLeaveNoFiles) {
  const auto m = Make("src", 1, false, 1);
  void* clip = Open(dir / "src" / m.clips[0].mp4);
  ASSERT_NE(clip, nullptr);
  int calls = 0;
  EXPECT_EQ(CopyTo(clip, dir / "dest", copyOperationCopy, CancelAtOnce, &calls).result, resultCopyCancelled);
  EXPECT_GE(calls, 1);
  EXPECT_TRUE(Tree(dir / "dest").empty());
  // The folders it made go too, the destination's own included; what was
  // there before stays.
  EXPECT_FALSE(fs::exists(dir / "dest"));
  fs::create_directories(dir / "kept" / "BPAV");
  { std::ofstream(dir / "kept" / "note.txt") << "mine"; }
  const auto before = Entries(dir / "kept");
  EXPECT_EQ(CopyTo(clip, dir / "kept", copyOperationCopy, CancelAtOnce, &calls).result, resultCopyCancelled);
  EXPECT_EQ(Entries(dir / "kept"), before);

  EXPECT_EQ(CopyTo(clip, dir / "dest", 7).result, resultUnsupported);
  EXPECT_EQ(CopyTo(clip, "").result, resultBadRecord);
  EXPECT_TRUE(Tree(dir / "dest").empty());
  EXPECT_EQ(CopyTo(nullptr, dir / "dest").result, resultNoInstance);

  // An instance without a clip has nothing to copy.
  ImportClipInfoRec info{};
  host->Call(selGetClipInfo, 0, P(&info));
  void* empty = info.instance;  // a packed field: copied out before use
  opened.push_back(empty);
  EXPECT_EQ(CopyTo(empty, dir / "dest").result, resultNothingToCopy);
}

}  // namespace
