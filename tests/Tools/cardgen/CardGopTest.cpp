// GOP structures: the index's picture types against the coded stream, and
// every GOP marked closed decoding on its own, leading B pictures included.
#include "CardTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cardtest;

namespace {

struct GopCase {
    const char* name;
    const char* format;
    cardgen::GopMode gop;
    int frames;
    const char* pictureTypes;  // display order
    const char* ppnTypes;
};

const GopCase kCases[] = {
    {"closed", "1440p25", cardgen::GopMode::Closed, 20, "IBBPBBPBBPBBPBPIBBPP", "03313313313313103311"},
    {"open", "1080p23.98", cardgen::GopMode::Open, 20, "IBBPBBPBBPBBPBBIBBPP", "03313313313313303311"},
    // The file starts on B pictures whose only reference in the file is
    // the I after them; later leading B pictures reach back into the GOP before.
    {"open_leading", "1080i59.94", cardgen::GopMode::OpenLeading, 20, "BBIBBPBBPBBPBBPBBIBP", "22033133133133133031"},
    // Every GOP starts on B pictures predicted from its own I only.
    {"closed_leading", "720p50", cardgen::GopMode::ClosedLeading, 28, "BBIBBPBBPBBPBBIBBPBBPBBPBBIP",
     "2203313313312203313313312201"},
};

void PrintTo(const GopCase& c, std::ostream* os)
{
    *os << c.name;
}

// closed_gop of the GOP header in a picture, or -1 without one.
int ClosedGop(const std::vector<uint8_t>& d)
{
    for (size_t i = 0; i + 7 < d.size(); ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0xB8)
            return (d[i + 7] >> 6) & 1;
    return -1;
}

class CardGop : public ::testing::TestWithParam<GopCase>
{
};

TEST_P(CardGop, IndexTypesMatchTheStreamAndClosedGopsStandAlone)
{
    const GopCase& c = GetParam();
    TempDir dir;
    cardgen::CardOptions o = Options(dir.Sub("out"), c.format, "stereo16", c.frames);
    o.gop = c.gop;
    const cardgen::Manifest m = cardgen::MakeCards(o);
    const cardgen::ClipInfo& clip = m.clips[0];
    const fs::path mp4 = fs::path(o.outDir) / clip.mp4;
    const Ppn ppn = ParsePpn(ReadBytes(fs::path(o.outDir) / clip.ppn));
    const Demuxed d = Demux(mp4);
    ASSERT_TRUE(d.opened);

    std::vector<const Packet*> stream;  // decoding order
    for (const auto& p : d.packets)
        if (p.stream == 0)
            stream.push_back(&p);
    ASSERT_EQ(int(stream.size()), c.frames);
    std::vector<const Packet*> display = stream;
    std::sort(display.begin(), display.end(), [](const Packet* a, const Packet* b) { return a->pts < b->pts; });

    std::string coded, indexed;
    for (int k = 0; k < c.frames; ++k) {
        coded += PictureCodingType(display[k]->data);
        indexed += char('0' + ppn.entries[size_t(k)].type);
        EXPECT_EQ(ppn.entries[size_t(k)].offset, uint64_t(display[k]->pos)) << k;
    }
    EXPECT_EQ(coded, c.pictureTypes);
    EXPECT_EQ(indexed, c.ppnTypes);
    EXPECT_EQ(std::string(clip.pictureTypes.begin(), clip.pictureTypes.end()), c.pictureTypes);

    // The whole file decodes in display order, leading B pictures at its start included.
    std::vector<int> all(size_t(c.frames));
    for (int k = 0; k < c.frames; ++k)
        all[size_t(k)] = k;
    EXPECT_EQ(DecodeFrameNumbers(mp4), all);

    // Each I picture: its GOP is closed exactly when the B pictures before
    // it (if any) are marked as having one reference; a closed GOP decodes
    // from its I picture on, on a fresh decoder, with its leading B pictures.
    for (size_t s = 0; s < stream.size(); ++s) {
        if (PictureCodingType(stream[s]->data) != 'I')
            continue;
        const int k = int(std::find(display.begin(), display.end(), stream[s]) - display.begin());
        SCOPED_TRACE("I picture at display frame " + std::to_string(k));
        int first = k;
        while (first > 0 && c.pictureTypes[first - 1] == 'B')
            --first;
        const int closed = ClosedGop(stream[s]->data);
        ASSERT_GE(closed, 0);
        for (int b = first; b < k; ++b)
            EXPECT_EQ(c.ppnTypes[b], closed ? '2' : '3') << b;
        if (!closed)
            continue;
        const std::vector<const Packet*> tail(stream.begin() + long(s), stream.end());
        const std::vector<int> want(all.begin() + first, all.end());
        EXPECT_EQ(DecodeFrameNumbers(tail), want);
    }
}

INSTANTIATE_TEST_SUITE_P(Gops, CardGop, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
