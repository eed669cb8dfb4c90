// Takes: clips strung by a playlist on one card, and a take that goes on
// over sibling cards.
#include "CardTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cardtest;

namespace {

std::string UmidOf(const std::string& src)
{
    return src.substr(src.rfind(':') + 1);
}

struct Card {
    fs::path root;  // .../BPAV
    std::unique_ptr<XmlDoc> index;
    std::vector<xercesc::DOMElement*> materials;
};

Card LoadCard(const fs::path& out, const std::string& folder)
{
    Card c;
    c.root = out / folder / "BPAV";
    c.index = std::make_unique<XmlDoc>(c.root / "MEDIAPRO.XML");
    EXPECT_TRUE(c.index->Ok());
    c.materials = Children(Child(c.index->Root(), "Contents"), "Material");
    return c;
}

xercesc::DOMElement* FindMaterial(const Card& c, const std::string& umid)
{
    for (auto* m : c.materials)
        if (Attr(m, "umid") == umid)
            return m;
    return nullptr;
}

xercesc::DOMElement* TakeMaterial(const Card& c)
{
    for (auto* m : c.materials)
        if (Attr(m, "uri").find("/TAKR/") != std::string::npos)
            return m;
    return nullptr;
}

struct Playlist {
    std::vector<std::string> umids;
    bool complete = true;
};

Playlist ReadPlaylist(const fs::path& path)
{
    Playlist p;
    XmlDoc doc(path);
    EXPECT_TRUE(doc.Ok());
    EXPECT_EQ(Name(doc.Root()), "smil");
    for (auto* ref : Children(Child(Child(doc.Root(), "body"), "par"), "ref")) {
        p.umids.push_back(UmidOf(Attr(ref, "src")));
        if (Attr(ref, "clipEnd").empty())
            p.complete = false;
    }
    return p;
}

std::vector<std::string> ComponentUmids(const xercesc::DOMElement* take)
{
    std::vector<std::string> v;
    for (auto* c : Children(take, "Component"))
        v.push_back(Attr(c, "umid"));
    return v;
}

TEST(CardTake, ThreeClipsOnOneCard)
{
    TempDir dir;
    cardgen::CardOptions o = Options(dir.Sub("out"), "720p25", "stereo16", 13);
    o.clips = 3;
    o.take = true;
    const cardgen::Manifest m = cardgen::MakeCards(o);
    ASSERT_EQ(m.clips.size(), 3u);
    ASSERT_EQ(m.takes.size(), 1u);
    const cardgen::TakeInfo& take = m.takes[0];
    EXPECT_EQ(take.totalFrames, 39);
    ASSERT_EQ(take.mp4s.size(), 3u);

    const fs::path out = o.outDir;
    const Card card = LoadCard(out, "CARD");
    ASSERT_EQ(card.materials.size(), 4u);
    const auto* takeMat = TakeMaterial(card);
    ASSERT_NE(takeMat, nullptr);
    EXPECT_EQ(Attr(takeMat, "umid"), take.umid);
    EXPECT_EQ(Name(static_cast<xercesc::DOMElement*>(takeMat->getFirstElementChild())), "RelevantInfo");
    EXPECT_TRUE(fs::exists(card.root / Attr(Child(takeMat, "RelevantInfo"), "uri").substr(2)));

    const Playlist list = ReadPlaylist(card.root / Attr(takeMat, "uri").substr(2));
    EXPECT_TRUE(list.complete);
    std::vector<std::string> clipUmids;
    for (int i = 0; i < 3; ++i) {
        const cardgen::ClipInfo& c = m.clips[i];
        clipUmids.push_back(c.umid);
        EXPECT_EQ(take.mp4s[i], c.mp4);
        EXPECT_EQ(c.firstFrameNumber, 13 * i);
        const auto* mat = FindMaterial(card, c.umid);
        ASSERT_NE(mat, nullptr);
        EXPECT_TRUE(fs::equivalent(card.root / Attr(Child(mat, "Component"), "uri").substr(2), out / c.mp4));
    }
    EXPECT_EQ(list.umids, clipUmids);
    EXPECT_EQ(ComponentUmids(takeMat), clipUmids);

    // Record-run timecode and frame numbers run on across the take.
    EXPECT_EQ(m.clips[0].startTimecode, "10:00:00:00");
    EXPECT_EQ(m.clips[1].startTimecode, "10:00:00:13");
    EXPECT_EQ(m.clips[2].startTimecode, "10:00:01:01");
    std::vector<int> want;
    for (int k = 13; k < 26; ++k)
        want.push_back(k);
    EXPECT_EQ(DecodeFrameNumbers(out / m.clips[1].mp4), want);

    // The tones run on without a break from clip to clip: channel c is a
    // sine of 500 + 250 c Hz at a quarter of full scale.
    std::vector<int16_t> samples[2];
    for (const auto& c : m.clips) {
        const Ppn ppn = ParsePpn(ReadBytes(out / c.ppn));
        const auto bytes = AudioThroughIndex(ppn, ReadBytes(out / c.mp4), 0, 0, c.audioSamples, 4);
        ASSERT_EQ(int64_t(bytes.size()), c.audioSamples * 4);
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            for (int ch = 0; ch < 2; ++ch)
                samples[ch].push_back(int16_t((bytes[i + 2 * ch] << 8) | bytes[i + 2 * ch + 1]));
    }
    ASSERT_EQ(samples[0].size(), size_t(39 * 1920));
    int worst = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (size_t n = 0; n < samples[ch].size(); ++n) {
            const double want = 0.25 * 32767 * std::sin(2 * M_PI * (500.0 + 250 * ch) * double(n) / 48000);
            worst = std::max(worst, int(std::abs(samples[ch][n] - std::lround(want))));
        }
    EXPECT_LE(worst, 1);
}

TEST(CardTake, SpansSiblingCards)
{
    TempDir dir;
    cardgen::CardOptions o = Options(dir.Sub("out"), "720p25", "stereo16", 8);
    o.clips = 3;
    o.take = true;
    o.spanCards = 2;
    o.cardName = "REEL";
    const cardgen::Manifest m = cardgen::MakeCards(o);
    ASSERT_EQ(m.cards.size(), 2u);
    EXPECT_EQ(m.cards[0].name, "REEL_1");
    EXPECT_EQ(m.cards[1].name, "REEL_2");
    ASSERT_EQ(m.takes.size(), 2u);
    const fs::path out = o.outDir;
    const Card first = LoadCard(out, "REEL_1"), second = LoadCard(out, "REEL_2");
    EXPECT_TRUE(fs::is_directory(first.root.parent_path().parent_path() / "REEL_2"));

    std::vector<std::string> all;
    for (const auto& c : m.clips)
        all.push_back(c.umid);
    EXPECT_EQ(m.clips[0].card, "REEL_1");
    EXPECT_EQ(m.clips[1].card, "REEL_1");
    EXPECT_EQ(m.clips[2].card, "REEL_2");

    // The first card's playlist ends with an open ref naming the take on
    // the second card; that take's playlist is complete and lists them all.
    const auto* take1 = TakeMaterial(first);
    ASSERT_NE(take1, nullptr);
    const Playlist list1 = ReadPlaylist(first.root / Attr(take1, "uri").substr(2));
    EXPECT_FALSE(list1.complete);
    ASSERT_EQ(list1.umids.size(), 3u);
    EXPECT_EQ(list1.umids[0], all[0]);
    EXPECT_EQ(list1.umids[1], all[1]);
    EXPECT_EQ(ComponentUmids(take1), std::vector<std::string>(all.begin(), all.begin() + 2));
    EXPECT_EQ(FindMaterial(first, list1.umids.back()), nullptr);
    const auto* take2 = FindMaterial(second, list1.umids.back());
    ASSERT_NE(take2, nullptr);
    EXPECT_EQ(take2, TakeMaterial(second));
    const Playlist list2 = ReadPlaylist(second.root / Attr(take2, "uri").substr(2));
    EXPECT_TRUE(list2.complete);
    EXPECT_EQ(list2.umids, all);
    EXPECT_EQ(ComponentUmids(take2), all);

    // Every clip of the complete list is found on one of the cards.
    std::vector<std::string> mp4s;
    for (const auto& umid : list2.umids) {
        const Card& holder = FindMaterial(first, umid) ? first : second;
        const auto* mat = FindMaterial(holder, umid);
        ASSERT_NE(mat, nullptr);
        const fs::path mp4 = holder.root / Attr(Child(mat, "Component"), "uri").substr(2);
        EXPECT_TRUE(fs::exists(mp4));
        mp4s.push_back(fs::relative(mp4, out).string());
    }
    for (const auto& t : m.takes) {
        EXPECT_EQ(t.mp4s, mp4s);
        EXPECT_EQ(t.totalFrames, 24);
    }
}

}  // namespace
