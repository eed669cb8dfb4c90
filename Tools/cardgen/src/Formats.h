// The video formats and audio layouts the generator writes.
#pragma once

#include <string>

namespace cardgen {

struct VideoFormat {
    const char* name;  // --format text
    int width, height;
    int rateNum, rateDen;  // pictures per second
    bool interlaced;
    int gopLength;
    const char* codec;      // videoCodec text of the clip metadata
    const char* formatFps;  // formatFps text of the clip metadata
    double nominalMbps;
    bool cbr;
    int level;        // MPEG-2 level_indication: 4 high, 6 high-1440
    int ppnRateCode;  // PPN header frame-rate code (non-drop timecode)
    int tcFps;        // timecode base (frames per timecode second)
    bool chroma422;   // 4:2:2 profile (422P@HL) instead of Main profile 4:2:0
};

struct AudioLayout {
    const char* name;  // --audio text
    int tracks;        // tracks in the MP4 and in each audio chunk
    int channelsPerTrack;
    int bytesPerSample;  // 2 or 3
    int ppnLayoutCode;   // 1, 2, 4, 17, 18
};

// nullptr when the name is unknown.
const VideoFormat* FindVideoFormat(const std::string& name);
const AudioLayout* FindAudioLayout(const std::string& name);

extern const VideoFormat kVideoFormats[];
extern const int kVideoFormatCount;
extern const AudioLayout kAudioLayouts[];
extern const int kAudioLayoutCount;

// Whether the format has a 4:2:2 codec (1080i59.94, 1080i50, 1080p25), and
// the format with 4:2:2 chroma: codec MPEG2HD35_1920_1080_422P@HL for rates
// up to 35 Mbit/s, MPEG2HD50_1920_1080_422P@HL above (and by default, mbps 0).
bool Has422Codec(const VideoFormat& format);
VideoFormat With422Chroma(const VideoFormat& format, double mbps);

// Frame-rate code for drop-frame timecode at 29.97 pictures per second.
constexpr int kPpnRateCodeDrop2997 = 10;

}  // namespace cardgen
