// The order in which a frame and its missing references are decoded, seen
// through the frame cache's record of additions.
#include <gtest/gtest.h>

#include <set>

#include "Host/FrameCache.h"
#include "VideoTestSupport.h"

namespace {

using namespace videotest;

// MPEG-2 prediction in display order: a P picture predicts from the nearest
// anchor (I or P) before it; a B picture from the anchors on either side, or
// only from the one after it when it has a single reference.
struct Model {
  std::string types;     // 'I', 'P', 'B' per frame, display order
  std::vector<int> ppn;  // index picture types (3 = B with two references)

  int AnchorBefore(int f) const {
    for (int i = f - 1; i >= 0; --i)
      if (types[size_t(i)] != 'B') return i;
    return -1;
  }
  int AnchorAfter(int f) const {
    for (size_t i = size_t(f) + 1; i < types.size(); ++i)
      if (types[i] != 'B') return int(i);
    return -1;
  }
  std::vector<int> References(int f) const {
    switch (types[size_t(f)]) {
      case 'P': return {AnchorBefore(f)};
      case 'B':
        if (ppn[size_t(f)] == 3) return {AnchorBefore(f), AnchorAfter(f)};
        return {AnchorAfter(f)};
      default: return {};
    }
  }
  // Frames added to the cache by a fetch of f, given what is cached.
  void Fetch(int f, std::set<int>& cached, std::vector<int>& added) const {
    for (int r : References(f))
      if (r >= 0 && !cached.count(r)) Fetch(r, cached, added);
    cached.insert(f);
    added.push_back(f);
  }
};

std::vector<int> AddedFrames(int32_t importerID) {
  std::vector<int> frames;
  for (const auto& added : Host::FrameCache::Instance().Additions())
    if (!added.raw && added.key.importerID == importerID) frames.push_back(added.key.frame);
  return frames;
}

struct OrderCase {
  const char* what;
  cardgen::GopMode gop;
  std::vector<int> requests;          // in this order, on a fresh instance
  std::vector<int> expectedLastAdds;  // what the last request adds (checked against the model too)
};

TEST(FetchOrder, MissingReferencesAreDecodedFirstAndEverythingIsCached) {
  const OrderCase cases[] = {
      {"first I picture on a fresh instance", cardgen::GopMode::Closed, {0}, {0}},
      {"B with an empty cache: anchor before, future reference, B", cardgen::GopMode::Closed, {17}, {12, 15, 18, 17}},
      {"P whose reference is cached adds only itself", cardgen::GopMode::Closed, {17, 21}, {21}},
      {"B whose references are cached adds only itself", cardgen::GopMode::Closed, {17, 16}, {16}},
      {"open GOP: leading B reaches back into the previous GOP", cardgen::GopMode::Open, {10}, {0, 3, 6, 9, 12, 10}},
      {"open GOP: a P later in the GOP after its I was fetched", cardgen::GopMode::Open, {12, 18}, {15, 18}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    cardgen::CardOptions options;
    options.format = "720p59.94";
    options.gop = c.gop;
    options.frames = 30;
    CardFolder cards(options);
    const auto& clipInfo = cards.Manifest().clips.at(0);
    ASSERT_EQ(clipInfo.frameOffset, 0);
    const Model model{std::string(clipInfo.pictureTypes.begin(), clipInfo.pictureTypes.end()), clipInfo.ppnTypes};

    Host::FrameCache::Instance().Clear();
    OpenClip clip = Open(cards.Path(clipInfo.mp4));
    ASSERT_NE(clip.instance, nullptr);
    std::set<int> cached;
    std::vector<int> expected;
    for (int request : c.requests) {
      expected.clear();
      model.Fetch(request, cached, expected);
      Host::FrameCache::Instance().ClearAdditions();
      FpixHandle buffer = nullptr;
      ASSERT_EQ(RequestFrame(clip, request, {}, &buffer), resultSuccess);
      Fpix().Dispose(buffer);
    }
    EXPECT_EQ(expected, c.expectedLastAdds) << "the model disagrees with the case";
    EXPECT_EQ(AddedFrames(clip.importerID), c.expectedLastAdds);
    Dispose(clip);
  }
}

TEST(FetchOrder, AFrameInTheCacheIsServedWithoutDecoding) {
  cardgen::CardOptions options;
  options.format = "720p59.94";
  options.frames = 12;
  CardFolder cards(options);
  Host::FrameCache::Instance().Clear();
  OpenClip clip = Open(cards.Path(cards.Manifest().clips.at(0).mp4));
  FpixHandle first = nullptr, second = nullptr;
  ASSERT_EQ(RequestFrame(clip, 7, {}, &first), resultSuccess);
  Host::FrameCache::Instance().ClearAdditions();
  ASSERT_EQ(RequestFrame(clip, 7, {}, &second), resultSuccess);
  EXPECT_EQ(second, first) << "the cached buffer itself";
  EXPECT_TRUE(AddedFrames(clip.importerID).empty());
  Fpix().Dispose(first);
  Fpix().Dispose(second);
  Dispose(clip);
}

}  // namespace
