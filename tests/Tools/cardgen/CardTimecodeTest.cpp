// Start timecode in the BiM file, the picture index and the metadata, with
// drop-frame, half-step counting and a frame offset into the MP4.
#include "CardTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace cardtest;

namespace {

struct TimecodeCase {
    const char* format;
    bool drop, halfStep;
    const char* startTc;
    int offset;
    const char* shownText;  // the text the importer builds from the BiM
    uint8_t bim[4];         // frames, seconds, minutes, hours at the clip's first frame
    uint8_t bimNext[4];     // the same one picture later
    uint32_t indexStart;    // index header: file picture 0, in pictures
    int rateCode;
    const char* tcFps;
    bool halfStepLine;
    const char* gopTc;  // the first GOP header's time code (file picture 0), ';' for its drop flag
};

// Laid out by hand: one case a row.
// clang-format off
const TimecodeCase kCases[] = {
    {"1080i59.94", false, false, "10:00:00:00", 0, "10:00:00:00", {0x00, 0x00, 0x00, 0x10}, {0x01, 0x00, 0x00, 0x10},
     1080000, 9, "30", false, "10:00:00:00"},
    // 1:02:03;04 at 30 drop-frame: 62 minutes drop 2 * (62 - 6) numbers.
    {"1080i59.94", true, false, "01:02:03;04", 0, "01;02;03;04", {0x44, 0x03, 0x02, 0x01}, {0x45, 0x03, 0x02, 0x01},
     111582, 10, "30", false, "01:02:03;04"},
    // Drop-frame at the minute: ;00 and ;01 do not exist at 00:01:00.
    {"1080p29.97", true, false, "00:00:59;29", 0, "00;00;59;29", {0x69, 0x59, 0x00, 0x00}, {0x42, 0x00, 0x01, 0x00},
     1799, 10, "30", false, "00:00:59;29"},
    {"720p59.94", false, true, "10:00:00:12", 0, "10:00:00:24", {0x12, 0x00, 0x00, 0x10}, {0x12, 0x00, 0x00, 0x10},
     2160024, 14, "30", true, "10:00:00:24"},
    {"720p59.94", false, false, "10:00:00:12", 0, "10:00:00:12", {0x12, 0x00, 0x00, 0x10}, {0x13, 0x00, 0x00, 0x10},
     2160012, 14, "60", false, "10:00:00:12"},
    {"720p50", false, false, "23:59:30:15", 3, "23:59:30:15", {0x15, 0x30, 0x59, 0x23}, {0x16, 0x30, 0x59, 0x23},
     4318512, 12, "50", false, "23:59:30:12"},
    // The offset pictures reach back over midnight.
    {"720p50", false, true, "00:00:00:00", 2, "00:00:00:00", {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00},
     4319998, 12, "25", true, "23:59:59:48"},
    {"1080p23.98", false, false, "00:10:00:05", 4, "00:10:00:05", {0x05, 0x00, 0x10, 0x00}, {0x06, 0x00, 0x10, 0x00},
     14401, 2, "24", false, "00:10:00:01"},
    // 59.94p drop-frame: the index takes the 29.97 drop-frame display's code
    // and counts pictures from the drop-frame start; the GOP headers count
    // that display's frames, two pictures each. Minute 1 begins at ;04 at
    // 60 (;02 at 30), and the offset pictures reach back into minute 0.
    {"720p59.94", true, false, "00:01:00;04", 2, "00;01;00;04", {0x44, 0x00, 0x01, 0x00}, {0x45, 0x00, 0x01, 0x00},
     3598, 10, "60", false, "00:00:59;29"},
    {"720p59.94", true, true, "01:00:00;14", 0, "01;00;00;28", {0x54, 0x00, 0x00, 0x01}, {0x54, 0x00, 0x00, 0x01},
     215812, 10, "30", true, "01:00:00;14"},
};
// clang-format on

// The time code of the first GOP header in a picture, as HH:MM:SS:FF with
// ';' before the frames when its drop-frame flag is set; empty without one.
std::string GopTimecode(const std::vector<uint8_t>& d)
{
    for (size_t i = 0; i + 7 < d.size(); ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0xB8) {
            const uint32_t v = uint32_t(ReadBE(&d[i + 4], 4));
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02u:%02u:%02u%c%02u", (v >> 26) & 31, (v >> 20) & 63, (v >> 13) & 63,
                          (v >> 31) ? ';' : ':', (v >> 7) & 63);
            return buf;
        }
    return {};
}

void PrintTo(const TimecodeCase& c, std::ostream* os)
{
    *os << c.format << " " << c.startTc;
}

class CardTimecode : public ::testing::TestWithParam<TimecodeCase>
{
};

TEST_P(CardTimecode, BimIndexAndChangeTableAgree)
{
    const TimecodeCase& c = GetParam();
    TempDir dir;
    cardgen::CardOptions o = Options(dir.Sub("out"), c.format, "stereo16", 6);
    o.dropFrame = c.drop;
    o.halfStep = c.halfStep;
    o.startTimecode = c.startTc;
    o.frameOffset = c.offset;
    const cardgen::Manifest m = cardgen::MakeCards(o);
    const cardgen::ClipInfo& clip = m.clips[0];
    const fs::path out = o.outDir;
    EXPECT_EQ(clip.startTimecode, c.shownText);
    EXPECT_EQ(clip.frames, 6);
    EXPECT_EQ(clip.fileFrames, 6 + c.offset);

    const std::vector<uint8_t> bim = ReadBytes(out / clip.bim);
    const size_t at = size_t(c.offset) * 1024 + 65548;
    ASSERT_GE(bim.size(), at + 1024 + 8);
    EXPECT_EQ(std::vector<uint8_t>(bim.begin() + at, bim.begin() + at + 4), std::vector<uint8_t>(c.bim, c.bim + 4));
    EXPECT_EQ(std::vector<uint8_t>(bim.begin() + at + 1024, bim.begin() + at + 1028),
              std::vector<uint8_t>(c.bimNext, c.bimNext + 4));

    const Ppn ppn = ParsePpn(ReadBytes(out / clip.ppn));
    EXPECT_EQ(ppn.header.timecodeStart, c.indexStart);
    EXPECT_EQ(ppn.header.rateCode, c.rateCode);
    EXPECT_EQ(int(ppn.entries.size()), clip.fileFrames);

    XmlDoc index(out / clip.card / "BPAV" / "MEDIAPRO.XML");
    const auto* mat = Child(Child(index.Root(), "Contents"), "Material");
    EXPECT_EQ(Attr(Child(mat, "Component"), "dur"), "6");
    for (const auto* r : Children(mat, "RelevantInfo"))
        if (Attr(r, "type") == "BiM") {
            EXPECT_EQ(Attr(r, "offset"), std::to_string(c.offset));
        }

    // The change table's opening tag, as the half-step test reads it line by line.
    const auto box = MovieMetaContents(ReadBytes(out / clip.mp4));
    ASSERT_GE(box.size(), 66u);
    std::istringstream xml(std::string(box.begin() + 65, std::find(box.begin() + 65, box.end(), 0)));
    std::string line, table;
    while (std::getline(xml, line))
        if (line.find("<LtcChangeTable") != std::string::npos)
            table = line;
    EXPECT_NE(table.find(std::string("tcFps=\"") + c.tcFps + "\""), std::string::npos) << table;
    EXPECT_EQ(table.find("halfStep=\"true\">") != std::string::npos, c.halfStepLine) << table;

    // The GOP header of the file's first picture carries its time code,
    // with the drop-frame flag; half steps count pictures.
    const Demuxed d = Demux(out / clip.mp4);
    ASSERT_FALSE(d.packets.empty());
    std::string gop;
    for (const auto& p : d.packets)
        if (p.stream == 0 && gop.empty())
            gop = GopTimecode(p.data);
    EXPECT_EQ(gop, c.gopTc);

    // Offset pictures come first in the file and count up to the clip's frame 0.
    std::vector<int> want;
    for (int k = -c.offset; k < 6; ++k)
        want.push_back(k);
    EXPECT_EQ(DecodeFrameNumbers(out / clip.mp4), want);
}

INSTANTIATE_TEST_SUITE_P(Timecodes, CardTimecode, ::testing::ValuesIn(kCases));

// Frames 40-59 of a 50p or 59.94p count cannot be stored in the timecode
// file (its frame tens have two bits; the next one marks drop-frame), so a
// clip may start there only with half steps, which halve the number. Later
// clips of a run start where the one before ended and are held to the same.
TEST(CardStartTimecode, FullRateStartsTheTimecodeFileCannotHoldAreRefused)
{
    struct Case {
        const char* format;
        const char* startTc;
        bool drop, halfStep;
        int clips, frames;
        const char* refusedClip;          // nullptr: accepted
        std::vector<std::string> starts;  // the clips' timecodes as the reader shows them
    };
    const Case cases[] = {
        {"720p50", "10:00:00:39", false, false, 1, 3, nullptr, {"10:00:00:39"}},
        {"720p50", "10:00:00:40", false, false, 1, 3, "C0001", {}},
        {"720p59.94", "10:00:00:59", false, false, 1, 3, "C0001", {}},
        {"720p59.94", "01:00:00;45", true, false, 1, 3, "C0001", {}},
        // With half steps the file holds frame 24 of 30, shown as 48.
        {"720p59.94", "10:00:00:24", false, true, 1, 3, nullptr, {"10:00:00:48"}},
        {"720p50", "10:00:00:24", false, true, 2, 20, nullptr, {"10:00:00:48", "10:00:01:18"}},
        // Record run: the second clip would start at frame 45.
        {"720p50", "10:00:00:25", false, false, 2, 20, "C0002", {}},
        {"720p59.94", "10:00:00:15", false, false, 3, 30, "C0002", {}},
        {"720p59.94", "10:00:00:10", false, false, 3, 25, nullptr, {"10:00:00:10", "10:00:00:35", "10:00:01:00"}},
        // 30 frames a second and interlaced formats are not concerned.
        {"1080i59.94", "10:00:00:29", false, false, 1, 3, nullptr, {"10:00:00:29"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.startTc << (c.halfStep ? " half-step" : "") << ", "
                                        << c.clips << " clips of " << c.frames);
        TempDir dir;
        cardgen::CardOptions o = Options(dir.Sub("out"), c.format, "none", c.frames);
        o.startTimecode = c.startTc;
        o.dropFrame = c.drop;
        o.halfStep = c.halfStep;
        o.clips = c.clips;
        if (c.refusedClip) {
            try {
                cardgen::MakeCards(o);
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find(std::string("clip ") + c.refusedClip), std::string::npos) << what;
                EXPECT_NE(what.find("--half-step"), std::string::npos) << what;
            }
            EXPECT_FALSE(fs::exists(dir.Path() / "out" / "manifest.json"));
            continue;
        }
        const cardgen::Manifest m = cardgen::MakeCards(o);
        std::vector<std::string> starts;
        for (const auto& clip : m.clips)
            starts.push_back(clip.startTimecode);
        EXPECT_EQ(starts, c.starts);
    }
}

// Each GOP header holds the time code of the GOP's first picture in display
// order: its leading B pictures' when it has any.
struct GopTimecodeCase {
    const char* name;
    const char* format;
    cardgen::GopMode gop;
    bool drop;
    const char* startTc;
    std::vector<std::string> gops;  // in decoding order
    bool halfStep = false;
};

// Keeps test listings readable: the case's name instead of its bytes.
void PrintTo(const GopTimecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class CardGopTimecode : public ::testing::TestWithParam<GopTimecodeCase>
{
};

TEST_P(CardGopTimecode, GopHeadersCarryTheRunningTimecode)
{
    const GopTimecodeCase& c = GetParam();
    TempDir dir;
    cardgen::CardOptions o = Options(dir.Sub("out"), c.format, "stereo16", 17);
    o.gop = c.gop;
    o.dropFrame = c.drop;
    o.startTimecode = c.startTc;
    o.halfStep = c.halfStep;
    const cardgen::Manifest m = cardgen::MakeCards(o);
    const Demuxed d = Demux(fs::path(o.outDir) / m.clips[0].mp4);
    std::vector<std::string> seen;
    for (const auto& p : d.packets)
        if (p.stream == 0)
            if (std::string tc = GopTimecode(p.data); !tc.empty())
                seen.push_back(tc);
    EXPECT_EQ(seen, c.gops);
}

INSTANTIATE_TEST_SUITE_P(
    Gops, CardGopTimecode,
    ::testing::Values(
        GopTimecodeCase{
            "closed", "1080p25", cardgen::GopMode::Closed, false, "01:02:03:04", {"01:02:03:04", "01:02:03:19"}},
        GopTimecodeCase{
            "open", "1080p25", cardgen::GopMode::Open, false, "01:02:03:04", {"01:02:03:04", "01:02:03:17"}},
        // Numbers 00 and 01 of minute 1 are dropped between the two GOPs.
        GopTimecodeCase{
            "drop_frame", "1080i59.94", cardgen::GopMode::Closed, true, "00:00:59;20", {"00:00:59;20", "00:01:00;07"}},
        GopTimecodeCase{"closed_leading",
                        "720p50",
                        cardgen::GopMode::ClosedLeading,
                        false,
                        "00:00:00:00",
                        {"00:00:00:00", "00:00:00:12"}},
        // 59.94p drop-frame counts pairs of pictures at 29.97 drop-frame:
        // twelve pictures on from ;25 cross into minute 1, where ;00 and ;01
        // do not exist.
        GopTimecodeCase{"drop_frame_5994p",
                        "720p59.94",
                        cardgen::GopMode::Closed,
                        true,
                        "00:00:59;25",
                        {"00:00:59;25", "00:01:00;03"},
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
