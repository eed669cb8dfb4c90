#include <cardgen/CardGenerator.h>

#include "Formats.h"

#include <cstdlib>
#include <sstream>

namespace cardgen {

namespace {

const char* const kFaultKinds[] = {"corrupt-picture", "truncate-picture", "truncate-mp4",     "no-ppn",  "no-xml",
                                   "no-bim",          "ppn-past-eof",     "oversize-picture", "unlisted"};

bool ToInt(const std::string& s, long lo, long hi, int& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < lo || v > hi)
        return false;
    out = int(v);
    return true;
}

bool ParseFault(const std::string& text, Fault& f)
{
    std::string s = text;
    const size_t at = s.find('@');
    if (at != std::string::npos) {
        if (!ToInt(s.substr(at + 1), 1, 999, f.clip))
            return false;
        s.resize(at);
    }
    const size_t colon = s.find(':');
    if (colon != std::string::npos) {
        if (!ToInt(s.substr(colon + 1), 0, 1000000, f.frame))
            return false;
        s.resize(colon);
    }
    for (const char* k : kFaultKinds)
        if (s == k) {
            f.kind = s;
            return true;
        }
    return false;
}

}  // namespace

std::vector<std::string> FormatNames()
{
    std::vector<std::string> v;
    for (int i = 0; i < kVideoFormatCount; ++i)
        v.push_back(kVideoFormats[i].name);
    return v;
}

std::vector<std::string> AudioLayoutNames()
{
    std::vector<std::string> v;
    for (int i = 0; i < kAudioLayoutCount; ++i)
        v.push_back(kAudioLayouts[i].name);
    return v;
}

std::string UsageText()
{
    std::ostringstream s;
    s << "usage: qelvex-cardgen --out DIR [options]\n"
         "Writes sample camera cards with MPEG-2 video and PCM audio, and DIR/manifest.json.\n\n"
         "  --out DIR             output folder (required); cards are folders inside it\n"
         "  --card NAME           card folder name (default CARD; spanned cards NAME_1, NAME_2, ...)\n"
         "  --format F            video format (default 1080i59.94):\n                       ";
    for (const auto& n : FormatNames())
        s << " " << n;
    s << "\n  --chroma C            420 (default) or 422: 4:2:2 at 50 Mbit/s (35 with --bitrate 35 or less);\n"
         "                        1080i59.94, 1080i50 and 1080p25 only\n";
    s << "  --audio A             audio layout (default stereo16):\n                       ";
    for (const auto& n : AudioLayoutNames())
        s << " " << n;
    s << "\n"
         "  --gop KIND            GOP structure: closed (default), open, open-leading, closed-leading\n"
         "  --clips N             clips to record (default 1)\n"
         "  --frames N            frames per clip (default 45)\n"
         "  --take                string the clips into one take (TAKR playlist)\n"
         "  --span-cards K        spread the take over K sibling cards (needs --take)\n"
         "  --bitrate MBPS        video bit rate in Mbit/s (default: the format's, 35 or 25)\n"
         "  --frame-offset N      N extra pictures before each clip's first frame in its MP4\n"
         "  --audio-adjust N      audio position adjustment in the picture index header (0-255)\n"
         "  --start-tc HH:MM:SS:FF  timecode of the first clip's first frame (default 10:00:00:00)\n"
         "  --drop-frame          drop-frame timecode (29.97 and 59.94 formats)\n"
         "  --half-step           timecode counting in half steps (50p and 59.94p)\n"
         "  --seed N              seed for umids and fault noise (default 1)\n"
         "  --fault KIND[:FRAME][@CLIP]  plant a fault (repeatable); CLIP counts from 1 (default 1),\n"
         "                        FRAME is a file frame in display order. KIND is one of:\n"
         "                       ";
    for (const char* k : kFaultKinds)
        s << " " << k;
    s << "\n  --help                this text\n";
    return s.str();
}

bool ParseArguments(int argc, const char* const* argv, CardOptions& o, bool& wantHelp, std::string& error)
{
    wantHelp = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto number = [&](int& out, long lo, long hi) {
            std::string v;
            if (!value(v))
                return false;
            if (!ToInt(v, lo, hi, out)) {
                error = "bad value for " + arg + ": " + v;
                return false;
            }
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            wantHelp = true;
        } else if (arg == "--out") {
            if (!value(o.outDir))
                return false;
        } else if (arg == "--card") {
            if (!value(o.cardName))
                return false;
        } else if (arg == "--format") {
            if (!value(o.format))
                return false;
            if (!FindVideoFormat(o.format)) {
                error = "unknown format " + o.format;
                return false;
            }
        } else if (arg == "--chroma") {
            if (!value(v))
                return false;
            if (v != "420" && v != "422") {
                error = "--chroma takes 420 or 422";
                return false;
            }
            o.chroma422 = v == "422";
        } else if (arg == "--audio") {
            if (!value(o.audio))
                return false;
            if (!FindAudioLayout(o.audio)) {
                error = "unknown audio layout " + o.audio;
                return false;
            }
        } else if (arg == "--gop") {
            if (!value(v))
                return false;
            if (v == "closed")
                o.gop = GopMode::Closed;
            else if (v == "open")
                o.gop = GopMode::Open;
            else if (v == "open-leading")
                o.gop = GopMode::OpenLeading;
            else if (v == "closed-leading")
                o.gop = GopMode::ClosedLeading;
            else {
                error = "--gop takes closed, open, open-leading or closed-leading";
                return false;
            }
        } else if (arg == "--clips") {
            if (!number(o.clips, 1, 999))
                return false;
        } else if (arg == "--frames") {
            if (!number(o.frames, 1, 100000))
                return false;
        } else if (arg == "--take") {
            o.take = true;
        } else if (arg == "--span-cards") {
            if (!number(o.spanCards, 1, 99))
                return false;
        } else if (arg == "--bitrate") {
            if (!value(v))
                return false;
            char* end = nullptr;
            o.bitrateMbps = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(o.bitrateMbps > 0 && o.bitrateMbps <= 80)) {
                error = "bad value for --bitrate: " + v;
                return false;
            }
        } else if (arg == "--audio-adjust") {
            if (!number(o.audioAdjust, 0, 255))
                return false;
        } else if (arg == "--frame-offset") {
            if (!number(o.frameOffset, 0, 100000))
                return false;
        } else if (arg == "--start-tc") {
            if (!value(o.startTimecode))
                return false;
        } else if (arg == "--drop-frame") {
            o.dropFrame = true;
        } else if (arg == "--half-step") {
            o.halfStep = true;
        } else if (arg == "--seed") {
            if (!value(v))
                return false;
            char* end = nullptr;
            const unsigned long long s = std::strtoull(v.c_str(), &end, 10);
            if (v.empty() || *end || s > 0xFFFFFFFFull) {
                error = "bad value for --seed: " + v;
                return false;
            }
            o.seed = uint32_t(s);
        } else if (arg == "--fault") {
            if (!value(v))
                return false;
            Fault f;
            if (!ParseFault(v, f)) {
                error = "bad fault " + v;
                return false;
            }
            o.faults.push_back(f);
        } else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    if (!wantHelp && o.outDir.empty()) {
        error = "--out DIR is required";
        return false;
    }
    return true;
}

}  // namespace cardgen
