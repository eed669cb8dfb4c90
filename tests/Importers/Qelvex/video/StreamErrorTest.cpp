// Damaged pictures: one stream error each with the localised text and the
// file's path, and a frame that is still delivered.
#include <gtest/gtest.h>

#include "Host/ErrorLog.h"
#include "Host/FrameCache.h"
#include "VideoTestSupport.h"
#include "tessel/Localizer.h"

namespace {

using namespace videotest;

class StreamErrors : public testing::Test {
 protected:
  void SetUp() override {
    Host::FrameCache::Instance().Clear();
    Host::ErrorLog::Instance().Clear();
  }
};

TEST_F(StreamErrors, ADamagedPictureIsReportedOnceWithItsFrameAndFile) {
  // Frame 4 is a B picture that no other picture predicts from.
  for (const char* kind : {"corrupt-picture", "truncate-picture", "oversize-picture"}) {
    SCOPED_TRACE(kind);
    Host::ErrorLog::Instance().Clear();
    cardgen::CardOptions options;
    options.format = "720p59.94";
    options.frames = 12;
    options.faults.push_back({kind, 4, 1});
    CardFolder cards(options);
    const auto& clipInfo = cards.Manifest().clips.at(0);
    ASSERT_EQ(clipInfo.pictureTypes.at(4), 'B');
    OpenClip clip = Open(cards.Path(clipInfo.mp4));
    ASSERT_NE(clip.instance, nullptr);

    for (int frame : {4, 4, 5, 3}) {
      FpixHandle buffer = nullptr;
      EXPECT_EQ(RequestFrame(clip, frame, {}, &buffer), resultSuccess) << "a failed decode still answers a frame";
      Fpix().Dispose(buffer);
    }
    const auto reports = Host::ErrorLog::Instance().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, u": MPEG decode error around frame 4");
    EXPECT_EQ(reports[0].displayPath, cards.Path(clipInfo.mp4));
    Dispose(clip);
  }
}

TEST_F(StreamErrors, ADamagedReferenceIsReportedOnceHoweverManyFramesPredictFromIt) {
  // Frame 3 is the first P picture: every later picture of the GOP predicts
  // from it, directly or through the anchors after it.
  cardgen::CardOptions options;
  options.format = "720p59.94";
  options.frames = 12;
  options.faults.push_back({"corrupt-picture", 3, 1});
  CardFolder cards(options);
  const auto& clipInfo = cards.Manifest().clips.at(0);
  ASSERT_EQ(clipInfo.pictureTypes.at(3), 'P');
  OpenClip clip = Open(cards.Path(clipInfo.mp4));
  ASSERT_NE(clip.instance, nullptr);
  std::vector<int> order;
  for (int f = 11; f >= 0; --f) order.push_back(f);
  for (int pass = 0; pass < 2; ++pass) {
    for (int frame : order) {
      FpixHandle buffer = nullptr;
      EXPECT_EQ(RequestFrame(clip, frame, {}, &buffer), resultSuccess);
      Fpix().Dispose(buffer);
    }
  }
  const auto reports = Host::ErrorLog::Instance().Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text, u": MPEG decode error around frame 3");
  Dispose(clip);
}

TEST_F(StreamErrors, ADamagedFirstIPictureIsReportedOnceWhateverIsAskedFirst) {
  // A fresh instance starts its decoder on the clip's first I picture; when
  // that picture is damaged and a later frame that predicts from it comes
  // first, the damage is still one report.
  for (const char* kind : {"corrupt-picture", "truncate-picture"}) {
    for (const std::vector<int>& requests : {std::vector<int>{5, 0, 2}, std::vector<int>{0, 5, 2}}) {
      SCOPED_TRACE(std::string(kind) + " first request " + std::to_string(requests[0]));
      Host::ErrorLog::Instance().Clear();
      cardgen::CardOptions options;
      options.format = "720p59.94";
      options.frames = 8;
      options.faults.push_back({kind, 0, 1});
      CardFolder cards(options);
      const auto& clipInfo = cards.Manifest().clips.at(0);
      ASSERT_EQ(clipInfo.pictureTypes.at(0), 'I');
      OpenClip clip = Open(cards.Path(clipInfo.mp4));
      ASSERT_NE(clip.instance, nullptr);
      for (int frame : requests) {
        FpixHandle buffer = nullptr;
        EXPECT_EQ(RequestFrame(clip, frame, {}, &buffer), resultSuccess);
        Fpix().Dispose(buffer);
      }
      const auto reports = Host::ErrorLog::Instance().Reports();
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].text, u": MPEG decode error around frame 0");
      Dispose(clip);
    }
  }
}

TEST_F(StreamErrors, APictureThatCannotBeDecodedArrivesInTheFailureColour) {
  struct Case {
    const char* what;
    int damagedFrame;
    std::vector<int> requests;  // the last one is checked
  };
  const Case cases[] = {
      {"its own picture cannot be read", 4, {4}},
      // Frames 3 and 6 are P pictures of the first GOP: the decoder never saw
      // a sequence header, so it cannot even start on them.
      {"the first I picture cannot be read, P pictures after it", 0, {3, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cardgen::CardOptions options;
    options.format = "720p59.94";
    options.frames = 24;
    options.faults.push_back({"oversize-picture", c.damagedFrame, 1});
    CardFolder cards(options);
    ASSERT_EQ(cards.Manifest().clips.at(0).pictureTypes.at(6), 'P');
    // Pictures of the second GOP decoded on another instance and let go, so
    // that the host's recycled buffer memory holds real pictures.
    OpenClip other = Open(cards.Path(cards.Manifest().clips.at(0).mp4));
    FetchPicture(other, 20);
    Dispose(other);
    Host::FrameCache::Instance().Clear();
    OpenClip clip = Open(cards.Path(cards.Manifest().clips.at(0).mp4));
    ASSERT_NE(clip.instance, nullptr);
    Picture picture;
    for (int frame : c.requests) picture = FetchPicture(clip, frame);
    ASSERT_EQ(picture.width, int(clip.info.width));
    const uint8_t colour[3] = {0x51, 0x5A, 0xEF};
    for (int p = 0; p < 3; ++p) {
      size_t wrong = 0;
      for (uint8_t sample : picture.plane[p]) wrong += sample != colour[p];
      EXPECT_EQ(wrong, 0u) << "plane " << p;
    }
    Dispose(clip);
  }
}

}  // namespace

namespace {

TEST_F(StreamErrors, TheTextFollowsTheLoadedTranslation) {
  cardgen::CardOptions options;
  options.format = "720p59.94";
  options.frames = 6;
  options.faults.push_back({"corrupt-picture", 2, 1});
  CardFolder cards(options);
  tessel::config::Localizer::Get().SetTranslation("$$$/Halcyne/Qelvex/StreamError", u" : erreur MPEG vers l'image ");
  OpenClip clip = Open(cards.Path(cards.Manifest().clips.at(0).mp4));
  FpixHandle buffer = nullptr;
  EXPECT_EQ(RequestFrame(clip, 2, {}, &buffer), resultSuccess);
  Fpix().Dispose(buffer);
  tessel::config::Localizer::Get().ClearTranslations();
  const auto reports = Host::ErrorLog::Instance().Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text, u" : erreur MPEG vers l'image 2");
  Dispose(clip);
}

}  // namespace
