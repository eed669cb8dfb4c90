// A coded stream of the caller's own stored as the clip's video: split into
// frames (a frame of field pictures is both fields), indexed in display
// order from the temporal references, its GOP headers given the clip's
// time codes, and the card around it as for the generator's own pictures.
#include "CardTestSupport.h"

#include "FieldStreamWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cardtest;

namespace {

// The video packets of an MP4 in file (decoding) order.
std::vector<std::vector<uint8_t>> VideoPackets(const fs::path& mp4)
{
    std::vector<std::vector<uint8_t>> out;
    for (const auto& p : Demux(mp4).packets)
        if (p.stream == 0)
            out.push_back(p.data);
    return out;
}

int PictureHeaders(const uint8_t* d, size_t size)
{
    int n = 0;
    for (size_t i = 0; i + 3 < size; ++i)
        n += d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0;
    return n;
}

// The generator's own pictures, taken out of one card and given to another
// with the same options, come back byte for byte with the same index.
TEST(CardOwnStream, AnotherCardsPicturesComeBackAsTheyWere)
{
    TempDir dir;
    cardgen::CardOptions o = Options(dir.Sub("a"), "1080i50", "stereo16", 20);
    o.gop = cardgen::GopMode::Open;
    o.startTimecode = "01:02:03:04";
    const cardgen::Manifest a = cardgen::MakeCards(o);
    const std::vector<std::vector<uint8_t>> packets = VideoPackets(fs::path(o.outDir) / a.clips[0].mp4);
    ASSERT_EQ(int(packets.size()), 20);

    cardgen::CardOptions own = o;
    own.outDir = dir.Sub("b");
    own.frames = 1;  // the stream decides
    for (const auto& p : packets)
        own.videoStream.insert(own.videoStream.end(), p.begin(), p.end());
    const cardgen::Manifest b = cardgen::MakeCards(own);
    ASSERT_EQ(b.clips.size(), 1u);
    EXPECT_EQ(b.clips[0].frames, 20);
    EXPECT_EQ(b.clips[0].pictureTypes, a.clips[0].pictureTypes);
    EXPECT_EQ(b.clips[0].ppnTypes, a.clips[0].ppnTypes);
    EXPECT_TRUE(VideoPackets(fs::path(own.outDir) / b.clips[0].mp4) == packets);
    const Ppn pa = ParsePpn(ReadBytes(fs::path(o.outDir) / a.clips[0].ppn));
    const Ppn pb = ParsePpn(ReadBytes(fs::path(own.outDir) / b.clips[0].ppn));
    ASSERT_EQ(pa.entries.size(), pb.entries.size());
    for (size_t k = 0; k < pa.entries.size(); ++k) {
        EXPECT_EQ(pb.entries[k].type, pa.entries[k].type) << k;
        EXPECT_EQ(pb.entries[k].size, pa.entries[k].size) << k;
        EXPECT_EQ(pb.entries[k].offset, pa.entries[k].offset) << k;
    }
}

// Field pictures with B frames between field-coded anchors: one index entry
// per frame holding both fields, display order from the temporal
// references, and libavcodec decodes every frame of the MP4.
TEST(CardOwnStream, FieldPicturesMakeOneEntryPerFrame)
{
    TempDir dir;
    cardgen::CardOptions o = Options(dir.Sub("out"), "1080i50", "stereo16", 1);
    o.videoStream = sdtest::BidirectionalFieldStream(1920, 1080, true, false, 5);
    const cardgen::Manifest m = cardgen::MakeCards(o);
    const cardgen::ClipInfo& clip = m.clips[0];
    EXPECT_EQ(clip.frames, sdtest::kBidirectionalFrames);
    EXPECT_EQ(std::string(clip.pictureTypes.begin(), clip.pictureTypes.end()), "IBBPBP");
    EXPECT_EQ(clip.ppnTypes, (std::vector<int>{0, 3, 3, 1, 3, 1}));

    const fs::path out = o.outDir;
    const std::vector<uint8_t> mp4 = ReadBytes(out / clip.mp4);
    const Ppn ppn = ParsePpn(ReadBytes(out / clip.ppn));
    ASSERT_EQ(int(ppn.entries.size()), clip.frames);
    // Display order I B B P B P was coded I P B B P B: the entries' offsets
    // rise in that order.
    const int decodeOrder[] = {0, 3, 1, 2, 5, 4};
    for (int k = 0; k + 1 < clip.frames; ++k)
        EXPECT_LT(ppn.entries[size_t(decodeOrder[k])].offset, ppn.entries[size_t(decodeOrder[k + 1])].offset);
    size_t stored = 0;
    for (int k = 0; k < clip.frames; ++k) {
        const PpnEntry& e = ppn.entries[size_t(k)];
        ASSERT_LE(e.offset + e.size, mp4.size());
        EXPECT_EQ(PictureHeaders(&mp4[e.offset], e.size), 2) << "display frame " << k;
        stored += e.size;
    }
    EXPECT_EQ(stored, o.videoStream.size() - 4) << "every byte but the sequence end code";

    int errors = -1;
    EXPECT_EQ(int(DecodeFrameNumbers(out / clip.mp4, &errors).size()), clip.frames);
    EXPECT_EQ(errors, 0);
}

}  // namespace
