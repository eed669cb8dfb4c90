#include "Formats.h"

namespace cardgen {

// The rate codes are chosen so that the picture index's time-display mapping
// (2: 23.976, 4: 24, 6/7: 25, 8/9: 29.97 non-drop, 12: 50, 14: 59.94 non-drop,
// anything else: 29.97 drop) gives each format's own time display; the odd
// code of a pair marks an interlaced format.
const VideoFormat kVideoFormats[] = {
    {"1080i59.94", 1920, 1080, 30000, 1001, true, 15, "MPEG2HD35_1920_1080_MP@HL", "59.94i", 35, false, 4, 9, 30,
     false},
    {"1080i50", 1920, 1080, 25, 1, true, 15, "MPEG2HD35_1920_1080_MP@HL", "50i", 35, false, 4, 7, 25, false},
    {"1080p29.97", 1920, 1080, 30000, 1001, false, 15, "MPEG2HD35_1920_1080_MP@HL", "29.97p", 35, false, 4, 8, 30,
     false},
    {"1080p25", 1920, 1080, 25, 1, false, 15, "MPEG2HD35_1920_1080_MP@HL", "25p", 35, false, 4, 6, 25, false},
    {"1080p23.98", 1920, 1080, 24000, 1001, false, 15, "MPEG2HD35_1920_1080_MP@HL", "23.98p", 35, false, 4, 2, 24,
     false},
    {"1440i59.94", 1440, 1080, 30000, 1001, true, 15, "MPEG2HD25CBR_1440_1080_MP@H-14", "59.94i", 25, true, 6, 9, 30,
     false},
    {"1440i50", 1440, 1080, 25, 1, true, 15, "MPEG2HD25CBR_1440_1080_MP@H-14", "50i", 25, true, 6, 7, 25, false},
    {"1440p29.97", 1440, 1080, 30000, 1001, false, 15, "MPEG2HD25CBR_1440_1080_MP@H-14", "29.97p", 25, true, 6, 8, 30,
     false},
    {"1440p25", 1440, 1080, 25, 1, false, 15, "MPEG2HD25CBR_1440_1080_MP@H-14", "25p", 25, true, 6, 6, 25, false},
    {"1440p23.98", 1440, 1080, 24000, 1001, false, 15, "MPEG2HD25CBR_1440_1080_MP@H-14", "23.98p", 25, true, 6, 2, 24,
     false},
    {"720p59.94", 1280, 720, 60000, 1001, false, 12, "MPEG2HD35_1280_720_MP@HL", "59.94p", 35, false, 4, 14, 60, false},
    {"720p50", 1280, 720, 50, 1, false, 12, "MPEG2HD35_1280_720_MP@HL", "50p", 35, false, 4, 12, 50, false},
    {"720p29.97", 1280, 720, 30000, 1001, false, 12, "MPEG2HD35_1280_720_MP@HL", "29.97p", 35, false, 4, 8, 30, false},
    {"720p25", 1280, 720, 25, 1, false, 12, "MPEG2HD35_1280_720_MP@HL", "25p", 35, false, 4, 6, 25, false},
    {"720p23.98", 1280, 720, 24000, 1001, false, 12, "MPEG2HD35_1280_720_MP@HL", "23.98p", 35, false, 4, 2, 24, false},
};
const int kVideoFormatCount = sizeof(kVideoFormats) / sizeof(kVideoFormats[0]);

bool Has422Codec(const VideoFormat& f)
{
    const std::string name = f.name;
    return name == "1080i59.94" || name == "1080i50" || name == "1080p25";
}

VideoFormat With422Chroma(const VideoFormat& f, double mbps)
{
    VideoFormat g = f;
    // The codec text names the rate class: 35 Mbit/s and below, or 50.
    const double rate = mbps > 0 ? mbps : 50;
    g.codec = rate <= 35 ? "MPEG2HD35_1920_1080_422P@HL" : "MPEG2HD50_1920_1080_422P@HL";
    g.nominalMbps = rate <= 35 ? 35 : 50;
    g.level = 2;  // 4:2:2 profile's high level
    g.chroma422 = true;
    return g;
}

const AudioLayout kAudioLayouts[] = {
    {"1x16", 1, 1, 2, 1},       {"2x16", 2, 1, 2, 2},       {"4x16", 4, 1, 2, 4}, {"stereo16", 1, 2, 2, 17},
    {"2stereo16", 2, 2, 2, 18}, {"1x24", 1, 1, 3, 1},       {"2x24", 2, 1, 3, 2}, {"4x24", 4, 1, 3, 4},
    {"stereo24", 1, 2, 3, 17},  {"2stereo24", 2, 2, 3, 18}, {"none", 0, 0, 2, 0},
};
const int kAudioLayoutCount = sizeof(kAudioLayouts) / sizeof(kAudioLayouts[0]);

const VideoFormat* FindVideoFormat(const std::string& name)
{
    for (int i = 0; i < kVideoFormatCount; ++i)
        if (name == kVideoFormats[i].name)
            return &kVideoFormats[i];
    return nullptr;
}

const AudioLayout* FindAudioLayout(const std::string& name)
{
    for (int i = 0; i < kAudioLayoutCount; ++i)
        if (name == kAudioLayouts[i].name)
            return &kAudioLayouts[i];
    return nullptr;
}

}  // namespace cardgen
