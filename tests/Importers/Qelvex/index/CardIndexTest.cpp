// The index operations on cards from the card generator: reference pictures
// against the coded group structure, audio against what libavformat reads,
// pictures and time codes against the MP4's own bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CardFixture.h"
#include "Gantri/File.h"
#include "MediaPeer.h"

extern "C" {
#include <libavcodec/avcodec.h>
}
#include "index/ClipAudioReader.h"
#include "index/PictureIndex.h"

using namespace Qelvex;
using qelvex_test::CardFixture;

namespace {

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new qelvex_test::CardCleanup);

cardgen::CardOptions Options(const std::string& format, const std::string& audio, int frames,
                             cardgen::GopMode gop = cardgen::GopMode::Closed) {
  cardgen::CardOptions o;
  o.format = format;
  o.audio = audio;
  o.frames = frames;
  o.gop = gop;
  return o;
}

// A descriptor opened the way the open handler does it.
MediaFileDescriptor OpenDescriptor(const std::string& card, const cardgen::ClipInfo& clip) {
  MediaFileDescriptor d;
  d.mediaPath = CardFixture::Path16(card, clip.mp4);
  d.ppnPath = CardFixture::Path16(card, clip.ppn);
  d.frameCount = std::uint32_t(clip.frames);
  d.frameOffset = std::uint32_t(clip.frameOffset);
  d.file = boost::make_shared<Gantri::File>();
  EXPECT_EQ(d.file->Open(d.mediaPath), Gantri::kSuccess);
  EXPECT_TRUE(CheckMediaFile(*d.file));
  std::uint64_t size = 0;
  d.file->GetSize(size);
  BuildFrameTables(d, d.ppnPath, size);
  d.audioFrameCount = AudioSampleCount(d);
  return d;
}

std::uint32_t StreamPosition(const MediaFileDescriptor& d, std::uint32_t entry) {
  const auto& list = d.streamOrderList;
  return std::uint32_t(std::find(list.begin(), list.end(), entry) - list.begin());
}

}  // namespace

// In display order a P picture refers to the anchor before it and a B
// picture to the anchors on either side; decoding from the preroll start
// reaches every picture those references need.
TEST(CardIndexTest, ReferencesFollowTheCodedGroups) {
  for (auto gop : {cardgen::GopMode::Closed, cardgen::GopMode::Open}) {
    const std::string card = gop == cardgen::GopMode::Open ? "open-gop" : "closed-gop";
    const auto& m = CardFixture::Make(card, Options("1080i59.94", "stereo16", 40, gop));
    const auto& clip = m.clips.at(0);
    MediaFileDescriptor d = OpenDescriptor(card, clip);
    ASSERT_FALSE(d.indexData.empty());
    const auto& types = clip.pictureTypes;
    ASSERT_EQ(IndexEntryCount(d), types.size());

    const std::uint32_t firstI = std::uint32_t(std::find(types.begin(), types.end(), 'I') - types.begin());
    EXPECT_EQ(FirstIntraEntry(d), firstI) << card;

    const std::uint32_t N = index::kNoReference;
    for (std::uint32_t k = 0; k < types.size(); ++k) {
      std::uint32_t before = N, after = N;
      for (std::uint32_t j = k; j-- > 0;)
        if (types[j] != 'B') {
          before = j;
          break;
        }
      for (std::uint32_t j = k + 1; j < types.size(); ++j)
        if (types[j] != 'B') {
          after = j;
          break;
        }
      std::uint32_t past = 0, future = 0;
      ReferencePair(d, k, past, future);
      IndexEntry e;
      ReadIndexEntry(d, k, e);
      if (types[k] == 'I') {
        EXPECT_EQ(past, N) << card << " " << k;
        EXPECT_EQ(future, N) << card << " " << k;
      } else if (types[k] == 'P') {
        EXPECT_EQ(past, before) << card << " " << k;
        EXPECT_EQ(future, N) << card << " " << k;
      } else if (e.pictureType == kPictureBTwoReferences) {
        EXPECT_EQ(past, before) << card << " " << k;
        EXPECT_EQ(future, after) << card << " " << k;
      } else {  // predicted from the next anchor only
        EXPECT_EQ(past, after) << card << " " << k;
        EXPECT_EQ(future, after) << card << " " << k;
      }

      // Decoding from the preroll start covers the references, recursively.
      std::int32_t distance = 0;
      const bool found = PrerollDistance(d, d.streamOrderMap.find(e.pictureOffset), distance);
      const std::uint32_t pos = StreamPosition(d, k);
      if (!found) {
        // only pictures that need a reference from before the file's first I
        EXPECT_EQ(types[k], 'B') << card << " " << k;
        EXPECT_LT(k, firstI + 0u) << card << " " << k;
        continue;
      }
      ASSERT_LE(std::uint32_t(-distance), pos);
      const std::uint32_t start = pos + std::uint32_t(distance);
      EXPECT_EQ(types[d.streamOrderList[start]], 'I') << card << " " << k;
      std::vector<std::uint32_t> pending{k};
      while (!pending.empty()) {
        const std::uint32_t p = pending.back();
        pending.pop_back();
        EXPECT_GE(StreamPosition(d, p), start) << card << " picture " << k << " needs " << p;
        std::uint32_t a = N, b = N;
        ReferencePair(d, p, a, b);
        for (std::uint32_t r : {a, b})
          if (r != N && r != p && StreamPosition(d, r) < StreamPosition(d, p)) pending.push_back(r);
      }
    }
  }
}

// Every picture of the index is the sample libavformat reads, byte for byte.
TEST(CardIndexTest, PicturesAreTheStoredSamples) {
  const std::string card = "closed-gop";
  const auto& m = CardFixture::Make(card, Options("1080i59.94", "stereo16", 40));
  const auto& clip = m.clips.at(0);
  MediaFileDescriptor d = OpenDescriptor(card, clip);
  const auto streams = qelvex_test::ReadWithPeer(CardFixture::Path(card, clip.mp4).string());
  const qelvex_test::PeerStream* video = nullptr;
  for (const auto& s : streams)
    if (s.type == AVMEDIA_TYPE_VIDEO) video = &s;
  ASSERT_NE(video, nullptr);
  ASSERT_EQ(video->packets.size(), IndexEntryCount(d));
  std::vector<std::uint8_t> buffer(index::kMaxPictureSize);
  for (std::uint32_t k = 0; k < d.streamOrderList.size(); ++k) {
    const std::uint32_t entry = d.streamOrderList[k];  // packets come in decoding order
    const std::uint32_t got = ReadPicture(d, entry, buffer.data());
    ASSERT_EQ(got, video->packets[k].size()) << entry;
    EXPECT_TRUE(std::equal(video->packets[k].begin(), video->packets[k].end(), buffer.begin())) << entry;
  }
  // outside the clip's range: nothing is read
  EXPECT_EQ(ReadPicture(d, d.frameOffset + d.frameCount, buffer.data()), 0u);
  EXPECT_EQ(ReadPicture(d, 0, buffer.data(), 10), 0u);  // buffer too small
}

// Each track of each audio layout, read through the index, is the track
// libavformat reads; the sample count covers exactly those samples.
TEST(CardIndexTest, AudioOfEveryLayoutMatchesThePeer) {
  struct Layout {
    const char* name;
    std::uint32_t tracks, channelsPerTrack, bytesPerSample;
  } layouts[] = {{"1x16", 1, 1, 2},      {"2x16", 2, 1, 2},     {"4x16", 4, 1, 2}, {"stereo16", 1, 2, 2},
                 {"2stereo16", 2, 2, 2}, {"1x24", 1, 1, 3},     {"2x24", 2, 1, 3}, {"4x24", 4, 1, 3},
                 {"stereo24", 1, 2, 3},  {"2stereo24", 2, 2, 3}};
  for (const auto& l : layouts) {
    const std::string card = std::string("audio-") + l.name;
    const auto& m = CardFixture::Make(card, Options("720p59.94", l.name, 12));
    const auto& clip = m.clips.at(0);
    MediaFileDescriptor d = OpenDescriptor(card, clip);
    const auto streams = qelvex_test::ReadWithPeer(CardFixture::Path(card, clip.mp4).string());
    const auto audio = qelvex_test::AudioStreams(streams);
    ASSERT_EQ(audio.size(), l.tracks) << l.name;
    EXPECT_EQ(d.audioFrameCount, clip.audioSamples) << l.name;

    const std::uint32_t sampleSize = l.channelsPerTrack * l.bytesPerSample;
    for (std::uint32_t t = 0; t < l.tracks; ++t) {
      const auto& expected = audio[t]->bytes;
      const std::uint32_t samples = std::uint32_t(expected.size() / sampleSize);
      ASSERT_EQ(samples, std::uint32_t(clip.audioSamples)) << l.name;
      std::vector<std::uint8_t> got(expected.size() + 64, 0);
      std::uint32_t delivered = 0;
      EXPECT_EQ(ReadAudio(d, t, 0, samples, sampleSize, got.data(), delivered), 0) << l.name;
      EXPECT_EQ(delivered, samples) << l.name;
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << l.name << " track " << t;

      // From the middle, across chunk boundaries.
      const std::uint32_t start = samples / 3 + 7, count = samples / 2;
      std::fill(got.begin(), got.end(), 0);
      EXPECT_EQ(ReadAudio(d, t, start, count, sampleSize, got.data(), delivered), 0);
      EXPECT_EQ(delivered, count);
      EXPECT_TRUE(std::equal(expected.begin() + std::ptrdiff_t(start) * sampleSize,
                             expected.begin() + std::ptrdiff_t(start + count) * sampleSize, got.begin()))
          << l.name << " track " << t;

      // More than the file holds: what there is, and the data-ended answer.
      std::fill(got.begin(), got.end(), 0);
      EXPECT_EQ(ReadAudio(d, t, samples - 5, 20, sampleSize, got.data(), delivered), kAudioDataEnded);
      EXPECT_EQ(delivered, 5u);
    }
    std::uint32_t delivered = 9;
    std::vector<std::uint8_t> got(64);
    EXPECT_EQ(ReadAudio(d, l.tracks, 0, 1, sampleSize, got.data(), delivered), kAudioDataEnded) << l.name;
    EXPECT_EQ(delivered, 0u);
  }
}

// A clip that starts inside its file starts its audio beside its first
// picture, not at the start of the file. At 59.94 frames a second picture k
// of a file begins at sample k * 48000 * 1001 / 60000 (rounded down), so the
// skipped pictures do not hold a whole number of tone periods and a read from
// the wrong place shows. The sample count covers the clip's own frames only,
// and nothing after its last frame is read.
TEST(CardIndexTest, AudioOfAClipThatStartsInsideItsFile) {
  struct Layout {
    const char* name;
    std::uint32_t tracks, sampleSize;
  } layouts[] = {{"stereo16", 1, 4}, {"2x24", 2, 3}};
  constexpr std::uint32_t kOffset = 3, kFrames = 10;
  const auto sampleOf = [](std::uint32_t frame) {
    return std::uint32_t(std::uint64_t(frame) * 48000 * 1001 / 60000);
  };
  const std::uint32_t clipSamples = sampleOf(kOffset + kFrames) - sampleOf(kOffset);
  for (const auto& l : layouts) {
    cardgen::CardOptions o = Options("720p59.94", l.name, int(kFrames));
    o.frameOffset = int(kOffset);
    const std::string card = std::string("offset-audio-") + l.name;
    const auto& m = CardFixture::Make(card, o);
    const auto& clip = m.clips.at(0);
    ASSERT_EQ(clip.frameOffset, int(kOffset));
    MediaFileDescriptor d = OpenDescriptor(card, clip);
    EXPECT_EQ(d.audioFrameCount, std::int64_t(clipSamples)) << l.name;

    const auto streams = qelvex_test::ReadWithPeer(CardFixture::Path(card, clip.mp4).string());
    const auto audio = qelvex_test::AudioStreams(streams);
    ASSERT_EQ(audio.size(), l.tracks) << l.name;
    for (std::uint32_t t = 0; t < l.tracks; ++t) {
      const auto& track = audio[t]->bytes;
      ASSERT_EQ(track.size(), std::size_t(sampleOf(kOffset + kFrames)) * l.sampleSize) << l.name;
      const auto clipStart = track.begin() + std::ptrdiff_t(sampleOf(kOffset) * l.sampleSize);
      std::vector<std::uint8_t> got(track.size(), 0);
      std::uint32_t delivered = 0;
      EXPECT_EQ(ReadAudio(d, t, 0, clipSamples, l.sampleSize, got.data(), delivered), 0) << l.name;
      EXPECT_EQ(delivered, clipSamples) << l.name;
      EXPECT_TRUE(std::equal(clipStart, track.end(), got.begin())) << l.name << " track " << t;

      // From inside the clip's fourth frame, across chunk boundaries.
      std::fill(got.begin(), got.end(), 0);
      const std::uint32_t start = 2500;
      EXPECT_EQ(ReadAudio(d, t, start, 2000, l.sampleSize, got.data(), delivered), 0) << l.name;
      EXPECT_TRUE(std::equal(clipStart + std::ptrdiff_t(start * l.sampleSize),
                             clipStart + std::ptrdiff_t((start + 2000) * l.sampleSize), got.begin()))
          << l.name << " track " << t;
    }

    // A clip that ends before its file does: its audio ends with its frames.
    d.frameCount = kFrames - 2;
    const std::uint32_t shorter = sampleOf(kOffset + kFrames - 2) - sampleOf(kOffset);
    EXPECT_EQ(AudioSampleCount(d), std::int64_t(shorter)) << l.name;
    std::vector<std::uint8_t> got(std::size_t(clipSamples) * l.sampleSize, 0);
    std::uint32_t delivered = 0;
    EXPECT_EQ(ReadAudio(d, 0, 0, shorter + 1, l.sampleSize, got.data(), delivered), kAudioDataEnded) << l.name;
    EXPECT_EQ(delivered, shorter) << l.name;
  }
}

// The clip's audio across the three files of a take: each file's samples in
// order, up to and including the last sample frame, mono tracks side by side.
TEST(CardIndexTest, ClipAudioRunsAcrossTheFilesOfATake) {
  for (const char* layout : {"stereo16", "2x24"}) {
    cardgen::CardOptions o = Options("1080i50", layout, 10);
    o.clips = 3;
    o.take = true;
    const std::string card = std::string("take-") + layout;
    const auto& m = CardFixture::Make(card, o);
    ASSERT_EQ(m.clips.size(), 3u);
    MediaFileList files;
    std::vector<std::uint8_t> expected;
    const std::uint32_t bytes = std::string(layout).find("24") != std::string::npos ? 3 : 2;
    const std::uint32_t channels = 2;
    for (const auto& clip : m.clips) {
      files.push_back(OpenDescriptor(card, clip));
      const auto streams = qelvex_test::ReadWithPeer(CardFixture::Path(card, clip.mp4).string());
      const auto audio = qelvex_test::AudioStreams(streams);
      if (audio.size() == 1) {
        expected.insert(expected.end(), audio[0]->bytes.begin(), audio[0]->bytes.end());
      } else {  // two mono tracks: interleave their samples into frames
        ASSERT_EQ(audio.size(), 2u);
        for (std::size_t i = 0; i < audio[0]->bytes.size() / bytes; ++i)
          for (int t = 0; t < 2; ++t)
            expected.insert(expected.end(), audio[t]->bytes.begin() + std::ptrdiff_t(i * bytes),
                            audio[t]->bytes.begin() + std::ptrdiff_t((i + 1) * bytes));
      }
    }
    std::int64_t total = 0;
    for (const auto& f : files) total += f.audioFrameCount;
    const std::uint32_t frameBytes = bytes * channels;
    ASSERT_EQ(std::uint64_t(total) * frameBytes, expected.size()) << layout;

    // In pieces of a refill's size, the way the audio handler asks.
    std::vector<std::uint8_t> got(expected.size() + 8192 * frameBytes, 0);
    std::int64_t position = 0;
    while (position < total) {
      std::uint32_t read = 0;
      const std::int32_t r =
          ReadClipAudio(files, total, bytes, channels, position, 8192, got.data() + position * frameBytes, read);
      EXPECT_EQ(r, 0) << layout << " at " << position;
      ASSERT_GT(read, 0u);
      position += read;
    }
    EXPECT_EQ(position, total);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << layout;

    // The last frame is delivered; past the end nothing is.
    std::uint32_t read = 0;
    std::vector<std::uint8_t> last(frameBytes * 4, 0);
    EXPECT_EQ(ReadClipAudio(files, total, bytes, channels, total - 1, 4, last.data(), read), 0);
    EXPECT_EQ(read, 1u);
    EXPECT_TRUE(std::equal(last.begin(), last.begin() + frameBytes, expected.end() - frameBytes));
    EXPECT_EQ(ReadClipAudio(files, total, bytes, channels, total, 4, last.data(), read), 0);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(ReadClipAudio(files, total, bytes, channels, -1, 4, last.data(), read), 0);
    EXPECT_EQ(read, 0u);
  }
}

namespace {

struct GopTime {
  bool drop;
  int hours, minutes, seconds, pictures;
  bool closed, broken;
};

bool ParseGopTime(const std::vector<std::uint8_t>& picture, GopTime& t) {
  for (std::size_t i = 0; i + 8 <= picture.size(); ++i) {
    if (picture[i] || picture[i + 1] || picture[i + 2] != 1) continue;
    if (picture[i + 3] == 0x00) return false;
    if (picture[i + 3] != 0xB8) continue;
    const std::uint32_t v = (std::uint32_t(picture[i + 4]) << 24) | (std::uint32_t(picture[i + 5]) << 16) |
                            (std::uint32_t(picture[i + 6]) << 8) | picture[i + 7];
    t.drop = v >> 31;
    t.hours = (v >> 26) & 31;
    t.minutes = (v >> 20) & 63;
    if (!((v >> 19) & 1)) return false;  // marker bit
    t.seconds = (v >> 13) & 63;
    t.pictures = (v >> 7) & 63;
    t.closed = (v >> 6) & 1;
    t.broken = (v >> 5) & 1;
    return true;
  }
  return false;
}

// Sets the time code of the first group-of-pictures header to 00:00:00:00,
// keeping its marker bit and the flags after it.
void ClearGopTime(std::vector<std::uint8_t>& picture) {
  for (std::size_t i = 0; i + 8 <= picture.size(); ++i) {
    if (picture[i] || picture[i + 1] || picture[i + 2] != 1 || picture[i + 3] != 0xB8) continue;
    picture[i + 4] = 0;
    picture[i + 5] = 0x08;
    picture[i + 6] = 0;
    picture[i + 7] &= 0x7F;
    return;
  }
}

// The group-of-pictures time code libavcodec's MPEG-2 decoder reports for
// one coded picture decoded on its own (the 25 bits as the header holds
// them); false when it reports none.
bool PeerGopTimecode(const std::vector<std::uint8_t>& picture, std::uint32_t& bits) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!codec) return false;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->thread_count = 1;
  bool found = false;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  if (avcodec_open2(context, codec, nullptr) == 0 && av_new_packet(packet, int(picture.size())) == 0) {
    std::copy(picture.begin(), picture.end(), packet->data);
    // The decoder reports a group's time code with the frame it outputs
    // while reading that group's header, and it holds an I picture back
    // until the next anchor arrives: the picture goes in twice.
    for (AVPacket* send : {packet, packet, static_cast<AVPacket*>(nullptr)}) {
      avcodec_send_packet(context, send);
      while (avcodec_receive_frame(context, frame) == 0) {
        if (const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_GOP_TIMECODE)) {
          std::int64_t value = 0;
          std::copy(side->data, side->data + sizeof value, reinterpret_cast<std::uint8_t*>(&value));
          bits = std::uint32_t(value);
          found = true;
        }
        av_frame_unref(frame);
      }
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return found;
}

}  // namespace

// The stamped time code of an I picture is the frame's position from the
// index's start time code; the flags that follow it are kept.
TEST(CardIndexTest, GopTimecodeOfARealPicture) {
  for (auto gop : {cardgen::GopMode::Closed, cardgen::GopMode::Open}) {
    const std::string card = gop == cardgen::GopMode::Open ? "open-gop" : "closed-gop";
    const auto& m = CardFixture::Make(card, Options("1080i59.94", "stereo16", 40, gop));
    const auto& clip = m.clips.at(0);
    MediaFileDescriptor d = OpenDescriptor(card, clip);
    IndexHeader header;
    ASSERT_TRUE(ReadIndexHeader(d, header));
    int stamped = 0;
    for (std::uint32_t k = 0; k < clip.pictureTypes.size(); ++k) {
      std::vector<std::uint8_t> picture(index::kMaxPictureSize);
      const std::uint32_t size = ReadPicture(d, k, picture.data());
      ASSERT_GT(size, 0u);
      picture.resize(size);
      GopTime before{};
      const bool hasGop = ParseGopTime(picture, before);
      // The generator already wrote true time codes: clear them, so what is
      // read back afterwards is what the stamp wrote.
      if (hasGop) ClearGopTime(picture);
      const std::vector<std::uint8_t> original = picture;
      StampGopTimecode(d, k, picture.data(), picture.size());
      if (!hasGop) {
        EXPECT_EQ(picture, original) << k;  // no group header: untouched
        continue;
      }
      ++stamped;
      GopTime after{};
      ASSERT_TRUE(ParseGopTime(picture, after));
      // 29.97 non-drop counting at 30 frames a second
      const std::uint64_t frame = k + (header.timecodeStart == index::kNoTimecodeStart ? 0 : header.timecodeStart);
      EXPECT_FALSE(after.drop);
      EXPECT_EQ(after.pictures, int(frame % 30)) << k;
      EXPECT_EQ(after.seconds, int(frame / 30 % 60)) << k;
      EXPECT_EQ(after.minutes, int(frame / 1800 % 60)) << k;
      EXPECT_EQ(after.hours, int(frame / 108000 % 24)) << k;
      EXPECT_EQ(after.closed, before.closed) << k;
      EXPECT_EQ(after.broken, before.broken) << k;
      // A second reader of the header agrees: libavcodec reports the time
      // code on the group's first frame in display order, the I picture of
      // a closed group.
      if (gop == cardgen::GopMode::Closed) {
        std::uint32_t bits = 0;
        ASSERT_TRUE(PeerGopTimecode(picture, bits)) << k;
        EXPECT_EQ(bits >> 24, 0u) << k;  // drop_frame_flag
        EXPECT_EQ(bits >> 19 & 31, frame / 108000 % 24) << k;
        EXPECT_EQ(bits >> 13 & 63, frame / 1800 % 60) << k;
        EXPECT_EQ(bits >> 12 & 1, 1u) << k;  // marker_bit
        EXPECT_EQ(bits >> 6 & 63, frame / 30 % 60) << k;
        EXPECT_EQ(bits & 63, frame % 30) << k;
      }
      // only the time code changed
      std::size_t differing = 0;
      for (std::size_t i = 0; i < picture.size(); ++i) differing += picture[i] != original[i];
      EXPECT_LE(differing, 4u);
    }
    EXPECT_GT(stamped, 1);
  }
}

// Stamping a picture whose GOP header time code was cleared writes back the
// generator's own: the time code of the group's first picture (the I of a
// closed group), drop flag included, across dropped minute starts and
// midnight.
TEST(CardIndexTest, GopTimecodeAsTheGeneratorWritesIt) {
  struct Case {
    const char* card;
    const char* format;
    bool drop, halfStep;
    const char* start;
    int frameOffset;
    std::uint32_t rateNumerator, rateDenominator;
  } cases[] = {
      {"stamp-2997df", "1080i59.94", true, false, "00:00:59;20", 0, 30000, 1001},
      {"stamp-2997pdf", "1080p29.97", true, false, "00:09:59;10", 0, 30000, 1001},
      {"stamp-5994pdf", "720p59.94", true, false, "00:00:59;38", 2, 60000, 1001},
      {"stamp-5994pdf-half", "720p59.94", true, true, "00:00:59;25", 0, 60000, 1001},
      {"stamp-5994p", "720p59.94", false, false, "10:00:00:12", 0, 60000, 1001},
      {"stamp-25p", "1080p25", false, false, "01:02:03:04", 0, 25, 1},
      {"stamp-50p", "720p50", false, false, "23:59:59:30", 0, 50, 1},
      {"stamp-2398p", "1080p23.98", false, false, "00:09:59:20", 0, 24000, 1001},
  };
  for (const auto& c : cases) {
    cardgen::CardOptions o = Options(c.format, "none", 40);
    o.dropFrame = c.drop;
    o.halfStep = c.halfStep;
    o.startTimecode = c.start;
    o.frameOffset = c.frameOffset;
    const auto& clip = CardFixture::Make(c.card, o).clips.at(0);
    MediaFileDescriptor d = OpenDescriptor(c.card, clip);
    d.pictureRateNumerator = c.rateNumerator;
    d.pictureRateDenominator = c.rateDenominator;
    int stamped = 0;
    bool dropSeen = false;
    for (std::uint32_t k = 0; k < clip.pictureTypes.size(); ++k) {
      std::vector<std::uint8_t> picture(index::kMaxPictureSize);
      const std::uint32_t size = ReadFilePicture(d, k, picture.data());
      ASSERT_GT(size, 0u) << c.card << " " << k;
      picture.resize(size);
      GopTime written{};
      if (!ParseGopTime(picture, written)) continue;
      const std::vector<std::uint8_t> generated = picture;
      ClearGopTime(picture);
      StampGopTimecode(d, k, picture.data(), picture.size());
      EXPECT_EQ(picture, generated) << c.card << " picture " << k;
      dropSeen |= written.drop;
      ++stamped;
    }
    EXPECT_GT(stamped, 1) << c.card;
    EXPECT_EQ(dropSeen, c.drop) << c.card;
  }
}
