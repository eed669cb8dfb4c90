// Planted faults: each changes exactly what it names, measured against a
// clean card made with the same options.
#include "CardTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cardtest;

namespace {

struct Made {
    fs::path out;
    cardgen::Manifest manifest;
    const cardgen::ClipInfo& Clip(int i) const { return manifest.clips[size_t(i)]; }
    std::vector<uint8_t> Mp4(int i = 0) const { return ReadBytes(out / Clip(i).mp4); }
    Ppn Index(int i = 0) const { return ParsePpn(ReadBytes(out / Clip(i).ppn)); }
};

Made Make(const fs::path& out, const std::vector<std::string>& faults)
{
    std::vector<std::string> args = {"--out", out.string(), "--format", "720p25", "--frames", "10", "--clips", "2"};
    for (const auto& f : faults) {
        args.push_back("--fault");
        args.push_back(f);
    }
    cardgen::CardOptions o;
    std::string error;
    EXPECT_TRUE(ParseCommandLine(args, o, error)) << error;
    return Made{out, cardgen::MakeCards(o)};
}

struct FaultCase {
    const char* fault;
    std::function<void(const Made& clean, const Made& bad)> check;
};

void SameIndexAndClip2(const Made& clean, const Made& bad)
{
    EXPECT_EQ(bad.Mp4(1), clean.Mp4(1));
    EXPECT_EQ(ReadBytes(bad.out / bad.Clip(1).ppn), ReadBytes(clean.out / clean.Clip(1).ppn));
}

const FaultCase kCases[] = {
    {"corrupt-picture:4",
     [](const Made& clean, const Made& bad) {
         const auto a = clean.Mp4(), b = bad.Mp4();
         ASSERT_EQ(a.size(), b.size());
         EXPECT_EQ(ReadBytes(bad.out / bad.Clip(0).ppn), ReadBytes(clean.out / clean.Clip(0).ppn));
         const PpnEntry e = clean.Index().entries[4];
         size_t first = a.size(), last = 0;
         for (size_t i = 0; i < a.size(); ++i)
             if (a[i] != b[i]) {
                 first = std::min(first, i);
                 last = i;
             }
         EXPECT_GE(first, e.offset + 8) << "headers stay intact";
         EXPECT_LT(last, e.offset + e.size);
         SameIndexAndClip2(clean, bad);
     }},
    {"truncate-picture:4",
     [](const Made& clean, const Made& bad) {
         const PpnEntry was = clean.Index().entries[4];
         const PpnEntry now = bad.Index().entries[4];
         EXPECT_EQ(now.size, was.size / 2);
         const auto a = clean.Mp4(), b = bad.Mp4();
         EXPECT_TRUE(std::equal(b.begin() + now.offset, b.begin() + now.offset + now.size, a.begin() + was.offset));
         const Demuxed d = Demux(bad.out / bad.Clip(0).mp4);
         ASSERT_TRUE(d.opened);
         bool found = false;
         for (const auto& p : d.packets)
             if (p.stream == 0 && p.pos == int64_t(now.offset))
                 found = p.data.size() == now.size;
         EXPECT_TRUE(found) << "the MP4 sample has the cut size too";
         SameIndexAndClip2(clean, bad);
     }},
    {"truncate-mp4:6",
     [](const Made& clean, const Made& bad) {
         EXPECT_EQ(bad.Mp4().size(), clean.Index().entries[6].offset);
         EXPECT_FALSE(Demux(bad.out / bad.Clip(0).mp4).opened);
         SameIndexAndClip2(clean, bad);
     }},
    {"truncate-mp4",
     [](const Made&, const Made& bad) {
         const Ppn ppn = bad.Index();
         const uint64_t size = bad.Mp4().size();
         bool shortRead = false;
         for (const auto& e : ppn.entries) {
             EXPECT_LT(e.offset, size);
             shortRead |= e.offset + e.size > size;
         }
         EXPECT_TRUE(shortRead);
     }},
    {"no-ppn",
     [](const Made& clean, const Made& bad) {
         EXPECT_FALSE(fs::exists(bad.out / bad.Clip(0).ppn));
         EXPECT_TRUE(fs::exists(bad.out / bad.Clip(1).ppn));
         EXPECT_EQ(ReadText(bad.out / "CARD/BPAV/MEDIAPRO.XML"), ReadText(clean.out / "CARD/BPAV/MEDIAPRO.XML"));
     }},
    {"no-xml@2",
     [](const Made& clean, const Made& bad) {
         EXPECT_TRUE(fs::exists(bad.out / bad.Clip(0).xml));
         EXPECT_FALSE(fs::exists(bad.out / bad.Clip(1).xml));
         EXPECT_EQ(ReadText(bad.out / "CARD/BPAV/MEDIAPRO.XML"), ReadText(clean.out / "CARD/BPAV/MEDIAPRO.XML"));
     }},
    {"no-bim",
     [](const Made&, const Made& bad) {
         EXPECT_FALSE(fs::exists(bad.out / bad.Clip(0).bim));
         EXPECT_TRUE(fs::exists(bad.out / bad.Clip(0).ppn));
     }},
    {"ppn-past-eof:3",
     [](const Made& clean, const Made& bad) {
         EXPECT_EQ(bad.Index().entries[3].offset, bad.Mp4().size());
         EXPECT_EQ(bad.Mp4(), clean.Mp4());
         EXPECT_EQ(bad.Index().entries[2].offset, clean.Index().entries[2].offset);
     }},
    {"oversize-picture:2",
     [](const Made& clean, const Made& bad) {
         EXPECT_EQ(bad.Index().entries[2].size, 1572865u);
         EXPECT_EQ(bad.Index().entries[2].offset, clean.Index().entries[2].offset);
         EXPECT_EQ(bad.Mp4(), clean.Mp4());
     }},
    {"unlisted",
     [](const Made& clean, const Made& bad) {
         ASSERT_EQ(bad.manifest.clips.size(), 3u);
         const cardgen::ClipInfo& extra = bad.Clip(2);
         EXPECT_FALSE(extra.listed);
         EXPECT_TRUE(fs::exists(bad.out / extra.mp4));
         EXPECT_TRUE(fs::exists(bad.out / extra.ppn));
         const std::string index = ReadText(bad.out / "CARD/BPAV/MEDIAPRO.XML");
         EXPECT_EQ(index, ReadText(clean.out / "CARD/BPAV/MEDIAPRO.XML"));
         EXPECT_EQ(index.find(extra.name), std::string::npos);
         EXPECT_EQ(index.find(extra.umid), std::string::npos);
     }},
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.fault;
}

class CardFault : public ::testing::TestWithParam<FaultCase>
{
protected:
    static void SetUpTestSuite()
    {
        sCleanDir = new TempDir;
        sClean = new Made(Make(sCleanDir->Path() / "clean", {}));
    }
    static void TearDownTestSuite()
    {
        delete sClean;
        delete sCleanDir;
    }
    static TempDir* sCleanDir;
    static Made* sClean;
};
TempDir* CardFault::sCleanDir = nullptr;
Made* CardFault::sClean = nullptr;

TEST_P(CardFault, ChangesOnlyWhatItNames)
{
    TempDir dir;
    const Made bad = Make(dir.Path() / "bad", {GetParam().fault});
    GetParam().check(*sClean, bad);
}

INSTANTIATE_TEST_SUITE_P(Faults, CardFault, ::testing::ValuesIn(kCases));

}  // namespace
