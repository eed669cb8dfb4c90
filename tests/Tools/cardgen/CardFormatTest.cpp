// One card per format family and audio layout, checked against libavformat,
// libavcodec and Xerces-C as independent readers.
#include "CardTestSupport.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>

using namespace cardtest;

namespace {

struct FormatCase {
    const char* format;
    const char* audio;
    cardgen::GopMode gop;
    int tracks, channelsPerTrack, bytesPerSample, layoutCode;
    int audioAdjust = 0;
    bool chroma422 = false;
    double mbps = 0;  // --bitrate; 0 for the format's
};

const FormatCase kCases[] = {
    {"1080i59.94", "stereo16", cardgen::GopMode::Closed, 1, 2, 2, 17},
    {"1080i50", "4x24", cardgen::GopMode::Closed, 4, 1, 3, 4},
    {"1080p25", "1x16", cardgen::GopMode::Open, 1, 1, 2, 1},
    {"1080p23.98", "1x24", cardgen::GopMode::Open, 1, 1, 3, 1},
    {"1440i50", "2x16", cardgen::GopMode::Closed, 2, 1, 2, 2},
    {"1440p29.97", "stereo24", cardgen::GopMode::Open, 1, 2, 3, 17},
    {"1440p23.98", "2x24", cardgen::GopMode::Closed, 2, 1, 3, 2},
    {"720p59.94", "4x16", cardgen::GopMode::Closed, 4, 1, 2, 4, 7},
    {"720p50", "2stereo16", cardgen::GopMode::Open, 2, 2, 2, 18},
    {"720p25", "2stereo24", cardgen::GopMode::Open, 2, 2, 3, 18, 255},
    {"720p29.97", "none", cardgen::GopMode::Closed, 0, 0, 2, 0},
    // 4:2:2 at 50 Mbit/s by default, 35 when asked for 35 or less.
    {"1080i50", "stereo16", cardgen::GopMode::Closed, 1, 2, 2, 17, 0, true},
    {"1080i59.94", "2x24", cardgen::GopMode::Open, 2, 1, 3, 2, 0, true, 35},
    {"1080p25", "stereo24", cardgen::GopMode::Closed, 1, 2, 3, 17, 0, true, 50},
};

// Codec text, profile and level indication, chroma_format and the rate the
// format is coded at.
struct Coding {
    const char* codec;
    int profileLevel, chromaFormat, mbps;
};

Coding ExpectedCoding(const FormatCase& c)
{
    const std::string f = c.format;
    if (c.chroma422)
        return c.mbps == 35 ? Coding{"MPEG2HD35_1920_1080_422P@HL", 0x82, 2, 35}
                            : Coding{"MPEG2HD50_1920_1080_422P@HL", 0x82, 2, 50};
    if (f.rfind("1440", 0) == 0)
        return {"MPEG2HD25CBR_1440_1080_MP@H-14", 0x46, 1, 25};
    if (f.rfind("720", 0) == 0)
        return {"MPEG2HD35_1280_720_MP@HL", 0x44, 1, 35};
    return {"MPEG2HD35_1920_1080_MP@HL", 0x44, 1, 35};
}

// Frame rate that the picture index's rate code stands for, by the time
// display mapping the importer applies to passed-through pictures.
double RateOfCode(int code)
{
    switch (code) {
        case 2:
            return 24000.0 / 1001;
        case 4:
            return 24;
        case 6:
        case 7:
            return 25;
        case 8:
        case 9:
            return 30000.0 / 1001;
        case 12:
            return 50;
        case 14:
            return 60000.0 / 1001;
        default:
            return 30000.0 / 1001;  // drop-frame display
    }
}

// Byte after the start code 00 00 01 <code> whose extension id is `ext`
// (0 for no extension test); -1 when absent.
long FindStartCode(const std::vector<uint8_t>& d, uint8_t code, int ext = -1, size_t from = 0)
{
    for (size_t i = from; i + 4 < d.size(); ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == code && (ext < 0 || (d[i + 4] >> 4) == ext))
            return long(i + 4);
    return -1;
}

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.format << " " << c.audio;
}

class CardFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(CardFormat, ReadersAgreeWithIndexAndMetadata)
{
    const FormatCase& c = GetParam();
    TempDir dir;
    cardgen::CardOptions o = Options(dir.Sub("out"), c.format, c.audio, 17);
    o.gop = c.gop;
    o.audioAdjust = c.audioAdjust;
    o.chroma422 = c.chroma422;
    o.bitrateMbps = c.mbps;
    const cardgen::Manifest m = cardgen::MakeCards(o);
    ASSERT_EQ(m.clips.size(), 1u);
    const Coding coding = ExpectedCoding(c);
    EXPECT_EQ(m.codec, coding.codec);
    EXPECT_EQ(m.chromaFormat, c.chroma422 ? "4:2:2" : "4:2:0");
    const cardgen::ClipInfo& clip = m.clips[0];
    const fs::path out = o.outDir;
    const fs::path mp4Path = out / clip.mp4;
    const std::vector<uint8_t> mp4 = ReadBytes(mp4Path);
    const Ppn ppn = ParsePpn(ReadBytes(out / clip.ppn));

    // libavformat sees the stated codec, size and streams.
    const Demuxed d = Demux(mp4Path);
    ASSERT_TRUE(d.opened);
    ASSERT_EQ(int(d.streams.size()), 1 + c.tracks);
    EXPECT_EQ(d.streams[0].codecId, AV_CODEC_ID_MPEG2VIDEO);
    EXPECT_EQ(d.streams[0].width, m.width);
    EXPECT_EQ(d.streams[0].height, m.height);
    for (int t = 0; t < c.tracks; ++t) {
        EXPECT_EQ(d.streams[1 + t].codecId, c.bytesPerSample == 3 ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_S16BE);
        EXPECT_EQ(d.streams[1 + t].channels, c.channelsPerTrack);
        EXPECT_EQ(d.streams[1 + t].sampleRate, 48000);
    }

    // Every index entry is the packet libavformat reads for that display frame.
    std::vector<const Packet*> video;
    for (const auto& p : d.packets)
        if (p.stream == 0)
            video.push_back(&p);
    ASSERT_EQ(int(video.size()), clip.fileFrames);
    ASSERT_EQ(int(ppn.entries.size()), clip.fileFrames);
    std::vector<const Packet*> display = video;
    std::sort(display.begin(), display.end(), [](const Packet* a, const Packet* b) { return a->pts < b->pts; });
    bool leadingB = false;
    for (int k = 0; k < clip.fileFrames; ++k) {
        SCOPED_TRACE("display frame " + std::to_string(k));
        const PpnEntry& e = ppn.entries[k];
        EXPECT_EQ(int64_t(e.offset), display[k]->pos);
        EXPECT_EQ(e.size, display[k]->data.size());
        const char type = PictureCodingType(display[k]->data);
        EXPECT_EQ(type, clip.pictureTypes[k]);
        EXPECT_EQ(e.type, clip.ppnTypes[k]);
        EXPECT_EQ(e.type, type == 'I' ? 0 : type == 'P' ? 1 : 3) << "B pictures here have both references in the file";
        if (type == 'B' && k + 1 < clip.fileFrames && clip.pictureTypes[k + 1] == 'I')
            leadingB = true;
    }
    EXPECT_EQ(leadingB, c.gop == cardgen::GopMode::Open);

    // Stream structure: sequence and GOP headers before each I picture,
    // field pictures coded as interlaced frame pictures.
    for (const Packet* p : video) {
        const int k = int(std::find(display.begin(), display.end(), p) - display.begin());
        const long seqExt = FindStartCode(p->data, 0xB5, 1);
        const long picExt = FindStartCode(p->data, 0xB5, 8);
        ASSERT_GE(picExt, 0);
        const uint8_t* pce = &p->data[size_t(picExt)];
        EXPECT_EQ(pce[2] & 3, 3) << "frame picture";
        EXPECT_EQ(pce[4] >> 7, m.interlaced ? 0 : 1) << "progressive_frame";
        if (m.interlaced) {
            EXPECT_EQ((pce[3] >> 6) & 1, 0) << "field DCT and field prediction allowed";
            EXPECT_EQ(pce[3] >> 7, 1) << "top field first";
        }
        if (PictureCodingType(p->data) != 'I')
            continue;
        EXPECT_EQ(FindStartCode(p->data, 0xB3), 4) << "sequence header first";
        ASSERT_GE(seqExt, 0);
        EXPECT_EQ((p->data[size_t(seqExt) + 1] >> 3) & 1, m.interlaced ? 0 : 1) << "progressive_sequence";
        const uint8_t* ext = &p->data[size_t(seqExt)];
        EXPECT_EQ(((ext[0] & 15) << 4) | (ext[1] >> 4), coding.profileLevel) << "profile_and_level_indication";
        EXPECT_EQ((ext[1] >> 1) & 3, coding.chromaFormat) << "chroma_format";
        // bit_rate_value in 400 bit/s units: 18 bits in the sequence header,
        // 12 more in its extension.
        const uint8_t* seq = &p->data[4];
        const uint32_t low = (uint32_t(seq[4]) << 10) | (uint32_t(seq[5]) << 2) | (seq[6] >> 6);
        const uint32_t high = (uint32_t(ext[2] & 0x1F) << 7) | (ext[3] >> 1);
        EXPECT_EQ(uint64_t((high << 18) | low) * 400, uint64_t(coding.mbps) * 1000000) << "bit_rate";
        const long gop = FindStartCode(p->data, 0xB8);
        ASSERT_GT(gop, 0);
        EXPECT_LT(gop, FindStartCode(p->data, 0x00));
        // Only a GOP whose leading B pictures reach back into the previous
        // GOP is open; the file's first GOP has none.
        const bool leading = k > 0 && clip.pictureTypes[k - 1] == 'B';
        EXPECT_EQ((p->data[size_t(gop) + 3] >> 6) & 1, leading ? 0 : 1) << "closed_gop";
    }

    // Header codes.
    EXPECT_NEAR(RateOfCode(ppn.header.rateCode), double(m.frameRateNum) / m.frameRateDen, 1e-9);
    EXPECT_EQ(ppn.header.rateCode & 1, m.interlaced ? 1 : 0);
    EXPECT_EQ(ppn.header.sampleSizeCode == 1, c.bytesPerSample == 2);
    EXPECT_EQ(ppn.header.layoutCode, c.layoutCode);
    EXPECT_EQ(ppn.header.audioAdjust, c.audioAdjust);

    // Audio located through the index equals libavformat's samples, track
    // by track, from the start and from inside the file.
    const int sampleSize = c.channelsPerTrack * c.bytesPerSample;
    uint64_t chunkBytes = 0;
    for (const auto& e : ppn.entries)
        chunkBytes += e.audioSize;
    EXPECT_EQ(chunkBytes, uint64_t(clip.audioSamples) * c.tracks * sampleSize);
    const int64_t expected = int64_t(std::llround(clip.fileFrames * 48000.0 * m.frameRateDen / m.frameRateNum - 0.5));
    EXPECT_LE(std::llabs(clip.audioSamples - (c.tracks ? expected : 0)), 1);
    for (int t = 0; t < c.tracks; ++t) {
        SCOPED_TRACE("track " + std::to_string(t));
        std::vector<uint8_t> reference;
        for (const auto& p : d.packets)
            if (p.stream == 1 + t)
                reference.insert(reference.end(), p.data.begin(), p.data.end());
        ASSERT_EQ(int64_t(reference.size()), clip.audioSamples * sampleSize);
        EXPECT_TRUE(AudioThroughIndex(ppn, mp4, t, 0, clip.audioSamples, sampleSize) == reference);
        const int64_t from = 1000, count = 2500;
        const auto part = AudioThroughIndex(ppn, mp4, t, from, count, sampleSize);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), reference.begin() + from * sampleSize));
        EXPECT_EQ(int64_t(part.size()), count * sampleSize);
    }

    // The card index lists the clip with its support files.
    XmlDoc index(out / clip.card / "BPAV" / "MEDIAPRO.XML");
    ASSERT_TRUE(index.Ok());
    const auto materials = Children(Child(index.Root(), "Contents"), "Material");
    ASSERT_EQ(materials.size(), 1u);
    const auto* mat = materials[0];
    EXPECT_EQ(Attr(mat, "umid"), clip.umid);
    EXPECT_TRUE(std::regex_match(clip.umid, std::regex("[0-9A-F]{64}")));
    const fs::path root = out / clip.card / "BPAV";
    auto resolve = [&](const std::string& uri) {
        EXPECT_EQ(uri.substr(0, 2), "./");
        return root / uri.substr(2);
    };
    const auto* component = Child(mat, "Component");
    EXPECT_TRUE(fs::equivalent(resolve(Attr(component, "uri")), mp4Path));
    EXPECT_EQ(Attr(component, "dur"), std::to_string(clip.frames));
    std::map<std::string, const xercesc::DOMElement*> infos;
    for (const auto* r : Children(mat, "RelevantInfo"))
        infos[Attr(r, "type")] = r;
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_TRUE(fs::equivalent(resolve(Attr(infos["XML"], "uri")), out / clip.xml));
    EXPECT_TRUE(fs::equivalent(resolve(Attr(infos["PPN"], "uri")), out / clip.ppn));
    EXPECT_TRUE(fs::equivalent(resolve(Attr(infos["BiM"], "uri")), out / clip.bim));
    EXPECT_EQ(Attr(infos["BiM"], "offset"), "0");

    // The clip's metadata document holds what the properties, analysis and
    // creation-date readers look for.
    XmlDoc meta(out / clip.xml);
    ASSERT_TRUE(meta.Ok());
    EXPECT_EQ(Name(meta.Root()), "NonRealTimeMeta");
    const auto* vf = Child(meta.Root(), "VideoFormat");
    EXPECT_EQ(Attr(Child(vf, "VideoFrame"), "videoCodec"), m.codec);
    EXPECT_EQ(Attr(Child(vf, "VideoFrame"), "bitrate"), std::to_string(coding.mbps));
    const std::string fps = Attr(Child(vf, "VideoFrame"), "formatFps");
    EXPECT_TRUE(std::regex_match(fps, std::regex("23\\.98p|25p|29\\.97p|50i|50p|59\\.94i|59\\.94p"))) << fps;
    EXPECT_EQ(fps.back() == 'i', m.interlaced);
    EXPECT_EQ(Attr(Child(vf, "VideoLayout"), "pixel"), std::to_string(m.width));
    EXPECT_EQ(Attr(Child(vf, "VideoLayout"), "numOfVerticalLine"), std::to_string(m.height));
    EXPECT_EQ(Attr(Child(vf, "VideoLayout"), "aspectRatio"), "16:9");
    EXPECT_EQ(Attr(Child(meta.Root(), "AudioFormat"), "numOfChannel"), std::to_string(c.tracks * c.channelsPerTrack));
    EXPECT_FALSE(Attr(Child(meta.Root(), "CreationDate"), "value").empty());
    const auto* title = Child(meta.Root(), "Title");
    EXPECT_FALSE(Text(Child(title, "usAscii")).empty());
    EXPECT_FALSE(Text(Child(title, "lib:Alias")).empty());
    for (const char* e : {"Creator", "Description", "Device"})
        EXPECT_NE(Child(meta.Root(), e), nullptr) << e;

    // The movie's meta box carries the same document behind the handler
    // the timecode reader expects.
    const std::vector<uint8_t> box = MovieMetaContents(mp4);
    ASSERT_GE(box.size(), 66u);
    EXPECT_EQ(std::memcmp(&box[32], "NRT Metadata Handler", 21), 0);
    const auto nul = std::find(box.begin() + 65, box.end(), 0);
    EXPECT_EQ(std::string(box.begin() + 65, nul), ReadText(out / clip.xml));

    // Each picture decodes and shows its frame number.
    int errors = -1;
    const std::vector<int> numbers = DecodeFrameNumbers(mp4Path, &errors);
    EXPECT_EQ(errors, 0);
    std::vector<int> want(clip.fileFrames);
    for (int k = 0; k < clip.fileFrames; ++k)
        want[k] = k;
    EXPECT_EQ(numbers, want);
}

INSTANTIATE_TEST_SUITE_P(Formats, CardFormat, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = std::string(info.param.format) + (info.param.chroma422 ? "_422_" : "_") + info.param.audio;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

}  // namespace
