// Sample card generator: writes camera card trees (card index, clip folders
// with MP4 essence, picture index, timecode and metadata files, take
// playlists) with real long-GOP MPEG-2 video and PCM audio, for tests, demos
// and benchmarks. Everything is deterministic: the same options give the
// same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cardgen {

// Closed: I B B P ... B P, no B picture before an I. Open: I B B P ... B B,
// the last two B pictures of a GOP coded after the next I and predicted
// from both sides. OpenLeading: open, and the file starts B B I with those
// two predicted from the I only. ClosedLeading: every GOP is B B I ... B B P,
// closed, its leading B pictures predicted from its I only.
enum class GopMode { Closed, Open, OpenLeading, ClosedLeading };

// One fault to plant in the generated cards (see README.md).
struct Fault {
    std::string kind;  // corrupt-picture, truncate-picture, truncate-mp4, no-ppn,
                       // no-xml, no-bim, ppn-past-eof, oversize-picture, unlisted
    int frame = -1;    // file frame (display order) for picture faults; -1 = default
    int clip = 1;      // 1-based clip number across all cards
};

struct CardOptions {
    std::string outDir;             // required
    std::string cardName = "CARD";  // card folder name; spanned cards get "_1", "_2", ...
    std::string format = "1080i59.94";
    bool chroma422 = false;  // 4:2:2 (422P@HL); 1080i59.94, 1080i50 and 1080p25 only
    std::string audio = "stereo16";
    GopMode gop = GopMode::Closed;
    int clips = 1;
    int frames = 45;         // per clip
    bool take = false;       // string the clips into one take
    int spanCards = 1;       // spread the take over this many sibling cards
    double bitrateMbps = 0;  // 0: the format's nominal rate
    int frameOffset = 0;     // frames before the clip's first frame in each MP4
    std::string startTimecode = "10:00:00:00";
    bool dropFrame = false;
    bool halfStep = false;
    uint32_t seed = 1;
    int audioAdjust = 0;  // picture index audio position adjustment (0-255)
    std::vector<Fault> faults;
    // An MPEG-2 video elementary stream coded elsewhere, stored as the clip's
    // video instead of the generator's own pictures: one clip without offset
    // pictures, whose frames (a frame of field pictures is both fields) are
    // the clip's frames. Its size and rate must be the format's.
    std::vector<uint8_t> videoStream;
};

struct ClipInfo {
    std::string name;           // C0001
    std::string card;           // card folder, relative to outDir
    std::string mp4;            // relative to outDir
    std::string ppn, xml, bim;  // relative to outDir
    std::string umid;           // 64 hex digits
    int frames = 0;             // clip frames (card index dur)
    int fileFrames = 0;         // pictures in the MP4 (frameOffset + frames)
    int frameOffset = 0;
    int firstFrameNumber = 0;        // number drawn on the clip's first frame
    std::vector<char> pictureTypes;  // 'I','P','B' per file frame, display order
    std::vector<int> ppnTypes;       // PPN type per file frame
    std::string startTimecode;       // as the timecode reader shows it (frames doubled for half-step)
    std::string audioLayout;         // e.g. stereo16, none
    int64_t audioSamples = 0;        // sample frames per track over the file's pictures
    bool listed = true;              // false for the "unlisted" fault
};

struct TakeInfo {
    std::string name;  // T0001
    std::string card;  // card holding this playlist
    std::string smi;   // relative to outDir
    std::string umid;
    std::vector<std::string> mp4s;  // every MP4 of the whole take, in order
    int totalFrames = 0;
};

struct CardInfo {
    std::string name;  // folder relative to outDir
};

struct Manifest {
    std::string format;
    int width = 0, height = 0;
    int frameRateNum = 0, frameRateDen = 0;  // pictures per second
    bool interlaced = false;
    std::string codec;         // videoCodec text of the metadata
    std::string chromaFormat;  // "4:2:0" or "4:2:2"
    std::vector<CardInfo> cards;
    std::vector<ClipInfo> clips;
    std::vector<TakeInfo> takes;
};

// Writes the cards into options.outDir (created when missing) together with
// outDir/manifest.json. Throws std::runtime_error on bad options or I/O errors.
Manifest MakeCards(const CardOptions& options);

// The manifest as JSON text (what manifest.json holds).
std::string ManifestToJson(const Manifest& manifest);

// Command-line parsing shared by the program and tests. Returns false with a
// message on bad arguments; sets wantHelp for --help.
bool ParseArguments(int argc, const char* const* argv, CardOptions& options, bool& wantHelp, std::string& error);
std::string UsageText();

// Names accepted by --format and --audio.
std::vector<std::string> FormatNames();
std::vector<std::string> AudioLayoutNames();

}  // namespace cardgen
