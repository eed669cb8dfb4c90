// Copying clips and takes to a card of their own, through the loaded plug-in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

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

class CopyClip : public qelvex_test::LoadedPlugin {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("qelvex-copy-" + std::to_string(::getpid()) + "-" +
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
                    ImportCopyProgressFunc progress = nullptr, void* context = nullptr) {
    const std::u16string dest = tessel::utility::UTF8to16(destination.string());
    ImportCopyOrTrimRec rec{};
    rec.instance = instance;
    rec.operation = operation;
    rec.destination = dest.c_str();
    rec.progress = progress;
    rec.progressContext = context;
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

  // Copying a clip again never overwrites: it fails and leaves the card alone.
  const auto before = Tree(dest);
  EXPECT_EQ(CopyTo(first, dest).result, resultCopyFailed);
  EXPECT_EQ(Tree(dest), before);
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

  EXPECT_EQ(CopyTo(clip, dir / "dest", copyOperationTrim).result, resultUnsupported);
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
