// The media file list on cards written by the card generator, as a camera
// lays them out.
#include "cardgen/CardGenerator.h"
#include "clip/MediaFileList.h"

#include <algorithm>
#include <set>

#include "ClipTestSupport.h"

namespace {

using namespace Qelvex;

class GeneratedCardsTest : public ClipTestDir {
 protected:
  cardgen::Manifest Make(cardgen::CardOptions options) {
    options.outDir = mDir.string();
    options.format = "720p25";  // the smallest pictures: the video is not looked at here
    options.frames = 4;
    return cardgen::MakeCards(options);
  }
  std::u16string Full(const std::string& relative) const { return Path(relative); }

  // Checks the list against the files the manifest says make up the clip.
  void ExpectList(const MediaFileList& list, const cardgen::Manifest& manifest, const std::vector<std::string>& mp4s,
                  const std::string& opened) {
    ASSERT_EQ(list.size(), mp4s.size()) << opened;
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < mp4s.size(); ++i) {
      const auto clip = std::find_if(manifest.clips.begin(), manifest.clips.end(),
                                     [&](const cardgen::ClipInfo& c) { return c.mp4 == mp4s[i]; });
      ASSERT_NE(clip, manifest.clips.end());
      EXPECT_EQ(list[i].mediaPath, Full(clip->mp4)) << opened << " file " << i;
      EXPECT_EQ(list[i].ppnPath, Full(clip->ppn)) << opened << " file " << i;
      EXPECT_EQ(list[i].xmlPath, Full(clip->xml)) << opened << " file " << i;
      EXPECT_EQ(list[i].bimPath, Full(clip->bim)) << opened << " file " << i;
      EXPECT_EQ(list[i].frameOffset, static_cast<std::uint32_t>(clip->frameOffset)) << opened;
      EXPECT_EQ(list[i].startFrame, start) << opened << " file " << i;
      EXPECT_EQ(list[i].frameCount, static_cast<std::uint32_t>(clip->frames)) << opened << " file " << i;
      start += clip->frames;
    }
  }
};

TEST_F(GeneratedCardsTest, SingleClipsEachGiveThemselves) {
  cardgen::CardOptions options;
  options.clips = 2;
  options.frameOffset = 2;
  const auto manifest = Make(options);
  ASSERT_EQ(manifest.clips.size(), 2u);
  for (const auto& clip : manifest.clips) {
    MediaFileList list;
    ASSERT_TRUE(BuildMediaFileList(Full(clip.mp4), list)) << clip.mp4;
    ExpectList(list, manifest, {clip.mp4}, clip.mp4);
  }
}

TEST_F(GeneratedCardsTest, TakeOfThreeClipsWhicheverFileIsOpened) {
  cardgen::CardOptions options;
  options.clips = 3;
  options.take = true;
  const auto manifest = Make(options);
  ASSERT_EQ(manifest.takes.size(), 1u);
  ASSERT_EQ(manifest.takes[0].mp4s.size(), 3u);
  for (const auto& clip : manifest.clips) {
    MediaFileList list;
    ASSERT_TRUE(BuildMediaFileList(Full(clip.mp4), list)) << clip.mp4;
    ExpectList(list, manifest, manifest.takes[0].mp4s, clip.mp4);
  }
}

TEST_F(GeneratedCardsTest, TakeSpanningTwoSiblingCards) {
  cardgen::CardOptions options;
  options.clips = 3;
  options.take = true;
  options.spanCards = 2;
  const auto manifest = Make(options);
  ASSERT_EQ(manifest.cards.size(), 2u);
  const auto& whole =
      std::max_element(manifest.takes.begin(), manifest.takes.end(), [](const auto& a, const auto& b) {
        return a.mp4s.size() < b.mp4s.size();
      })->mp4s;
  ASSERT_EQ(whole.size(), 3u);
  std::set<std::string> cards;
  for (const auto& clip : manifest.clips) {
    cards.insert(clip.card);
    MediaFileList list;
    ASSERT_TRUE(BuildMediaFileList(Full(clip.mp4), list)) << clip.mp4;
    ExpectList(list, manifest, whole, clip.mp4);
  }
  EXPECT_EQ(cards.size(), 2u);  // the clips really are on both cards
}

TEST_F(GeneratedCardsTest, UnlistedClipIsRejectedWithOneTraceLine) {
  cardgen::CardOptions options;
  options.clips = 2;
  options.faults.push_back({"unlisted", -1, 2});
  const auto manifest = Make(options);
  ASSERT_TRUE(std::any_of(manifest.clips.begin(), manifest.clips.end(), [](const auto& c) { return !c.listed; }));
  for (const auto& clip : manifest.clips) {
    TraceCapture trace(6);
    MediaFileList list;
    EXPECT_EQ(BuildMediaFileList(Full(clip.mp4), list), clip.listed) << clip.mp4;
    EXPECT_EQ(trace.Lines().size(), clip.listed ? 0u : 1u) << clip.mp4;
  }
}

}  // namespace
