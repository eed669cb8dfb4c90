#include <cardgen/CardGenerator.h>

#include "Audio.h"
#include "Bytes.h"
#include "CardXml.h"
#include "Formats.h"
#include "Mp4Writer.h"
#include "PictureIndex.h"
#include "Timecode.h"
#include "VideoEncoder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace cardgen {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMaxPpnPicture = 0x180000;  // largest picture the reader accepts
constexpr size_t kClipWorkers = 3;

uint64_t SplitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A basic SMPTE UMID: the universal label, length 0x13, a zero instance
// number and a material number derived from the seed.
std::string MakeUmid(uint32_t seed, uint32_t kind, uint32_t index)
{
    uint64_t state = (uint64_t(seed) << 32) ^ (uint64_t(kind) << 24) ^ index;
    char buf[65];
    std::snprintf(buf, sizeof buf, "060A2B340101010501010D4313000000%016llX%016llX",
                  static_cast<unsigned long long>(SplitMix(state)), static_cast<unsigned long long>(SplitMix(state)));
    return buf;
}

std::string ClipName(int index)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "C%04d", index + 1);
    return buf;
}

std::string TakeName(int index)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "T%04d", index + 1);
    return buf;
}

std::string BcdValue(const Timecode& t)  // "FFSSMMHH", as the change table writes it
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d", t.frames, t.seconds, t.minutes, t.hours);
    return buf;
}

std::string CreationDate(const Timecode& t)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "2026-01-01T%02d:%02d:%02d+00:00", t.hours, t.minutes, t.seconds);
    return buf;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, const std::string& text)
{
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool PlainName(const std::string& s)
{
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos && s.find('\\') == std::string::npos;
}

const Fault* FindFault(const CardOptions& o, const std::string& kind, int clip)
{
    for (const auto& f : o.faults)
        if (f.kind == kind && f.clip == clip)
            return &f;
    return nullptr;
}

struct Timing {
    int tcCount;  // timecode frames per second
    int perTc;    // pictures per timecode frame (2 with half steps)
    bool drop;
};

Timecode PictureTimecode(int64_t picture, const Timing& t)
{
    return FramesToTimecode(FloorDiv(picture, t.perTc), t.tcCount, t.drop);
}

struct ClipPlan {
    int index = 0;
    int card = 0;
    bool listed = true;
    std::string name, umid;
    int frames = 0, offset = 0;
    int64_t timeline = 0;  // pictures of earlier files, for motion and audio phase
    int firstNumber = 0;
    int64_t startPicture = 0;  // timecode position of the clip's first frame, in pictures
};

struct ClipResult {
    ClipInfo info;
    ClipXmlInfo xml;
};

ClipResult WriteClip(const CardOptions& o, const VideoFormat& f, const AudioLayout& a, const Timing& timing,
                     const ClipPlan& plan, const fs::path& cardRoot, const std::string& cardRel)
{
    const int fileFrames = plan.offset + plan.frames;
    const int clipNo = plan.index + 1;
    const int64_t dayPictures = FramesPerDay(timing.tcCount, timing.drop) * timing.perTc;
    const int64_t picture0 = plan.startPicture - plan.offset;

    ClipXmlInfo xml;
    xml.name = plan.name;
    xml.umid = plan.umid;
    xml.frames = plan.frames;
    xml.frameOffset = plan.offset;
    const Timecode startTc = PictureTimecode(plan.startPicture, timing);
    const Timecode endTc = PictureTimecode(plan.startPicture + std::max(0, plan.frames - 1), timing);
    xml.startTimecode = TimecodeText(startTc, timing.drop);
    xml.timecodeValue = BcdValue(startTc);
    xml.endValue = BcdValue(endTc);
    xml.tcFps = timing.tcCount;
    xml.halfStep = timing.perTc == 2;
    xml.dropFrame = timing.drop;
    xml.creationDate = CreationDate(startTc);
    const int mbps = int(o.bitrateMbps > 0 ? o.bitrateMbps : f.nominalMbps);
    const std::string nrtXml = ClipMetadataXml(xml, f, a, mbps);

    // Video.
    VideoJob job;
    job.format = &f;
    job.pictures = fileFrames;
    job.firstNumber = plan.firstNumber - plan.offset;
    job.motionBase = int(plan.timeline);
    job.tint = plan.index;
    job.gop = o.gop;
    job.mbps = o.bitrateMbps;
    const bool drop5994 = timing.drop && f.rateNum == 60000;
    job.gopTimecode = [&](int k) {
        // Counted in pictures: with half steps the two pictures of a
        // timecode frame get their own numbers. 59.94p drop-frame counts
        // 29.97 drop-frame timecode frames, two pictures each: the only
        // drop-frame time display the picture index's rate codes offer.
        const int64_t picture = picture0 + k;
        Timecode t = drop5994 ? FramesToTimecode(FloorDiv(picture, 2), 30, true) : PictureTimecode(picture, timing);
        if (timing.perTc == 2 && !drop5994)
            t.frames = t.frames * 2 + int(((picture % 2) + 2) % 2);
        return (uint32_t(timing.drop) << 24) | (uint32_t(t.hours) << 19) | (uint32_t(t.minutes) << 13) | (1u << 12) |
               (uint32_t(t.seconds) << 6) | uint32_t(t.frames);
    };
    std::vector<CodedPicture> coded = o.videoStream.empty() ? EncodeVideo(job) : SplitVideoStream(o.videoStream, job);
    if (int(coded.size()) != fileFrames)
        throw std::runtime_error("the video stream's frame count changed");

    if (const Fault* t = FindFault(o, "truncate-picture", clipNo)) {
        const int frame = t->frame >= 0 ? t->frame : std::min(fileFrames - 1, plan.offset + 1);
        for (auto& p : coded)
            if (p.displayIndex == frame)
                p.data.resize(p.data.size() / 2);
    }

    // Audio: one chunk per picture, all tracks one after another.
    std::vector<int64_t> audioStart(fileFrames), audioCount(fileFrames);
    std::vector<uint32_t> chunkSize(fileFrames);
    const int trackFrameBytes = a.channelsPerTrack * a.bytesPerSample;
    for (int k = 0; k < fileFrames; ++k) {
        audioStart[k] = AudioFrameStart(plan.timeline + k, f);
        audioCount[k] = AudioFrameStart(plan.timeline + k + 1, f) - audioStart[k];
        chunkSize[k] = uint32_t(audioCount[k] * trackFrameBytes * a.tracks);
    }

    uint64_t payload = 0;
    for (int j = 0; j < fileFrames; ++j)
        payload += coded[j].data.size() + chunkSize[j];
    std::vector<uint8_t> file = BuildFileType();
    const std::vector<uint8_t> mdatHeader = BuildMediaDataHeader(payload);
    file.insert(file.end(), mdatHeader.begin(), mdatHeader.end());
    file.reserve(file.size() + payload + 65536);

    // Pictures in decoding order; after the j-th picture comes the audio of
    // display frame j, so each chunk lies near, before or after, its picture.
    std::vector<uint64_t> picOffset(fileFrames), chunkOffset(fileFrames);
    for (int j = 0; j < fileFrames; ++j) {
        picOffset[coded[j].displayIndex] = file.size();
        file.insert(file.end(), coded[j].data.begin(), coded[j].data.end());
        chunkOffset[j] = file.size();
        for (int t = 0; t < a.tracks; ++t)
            AppendTrackSamples(file, a, t, audioStart[j], audioCount[j]);
    }

    Mp4Movie movie;
    movie.width = f.width;
    movie.height = f.height;
    movie.displayWidth = f.width == 1440 ? 1920 : f.width;
    if (f.width == 1440) {
        movie.parNum = 4;
        movie.parDen = 3;
    }
    movie.rateNum = f.rateNum;
    movie.rateDen = f.rateDen;
    movie.bitrate = uint32_t(mbps * 1000000u);
    movie.chroma422 = f.chroma422;
    for (int j = 0; j < fileFrames; ++j) {
        Mp4VideoSample s;
        s.offset = picOffset[coded[j].displayIndex];
        s.size = uint32_t(coded[j].data.size());
        s.displayIndex = coded[j].displayIndex;
        s.sync = coded[j].type == 'I';
        movie.video.push_back(s);
    }
    for (int t = 0; t < a.tracks; ++t) {
        Mp4AudioTrack track;
        track.channels = a.channelsPerTrack;
        track.bytesPerSample = a.bytesPerSample;
        for (int j = 0; j < fileFrames; ++j) {
            track.chunkOffsets.push_back(chunkOffset[j] + uint64_t(t) * (chunkSize[j] / a.tracks));
            track.chunkSamples.push_back(uint32_t(audioCount[j]));
        }
        movie.audio.push_back(track);
    }
    movie.nrtXml = nrtXml;
    const std::vector<uint8_t> moov = BuildMovie(movie);
    file.insert(file.end(), moov.begin(), moov.end());

    // Picture index, display order.
    std::vector<PpnEntry> entries(fileFrames);
    std::vector<char> types(fileFrames);
    std::vector<int> ppnTypes(fileFrames);
    for (int j = 0; j < fileFrames; ++j) {
        const CodedPicture& p = coded[j];
        PpnEntry& e = entries[p.displayIndex];
        e.type = p.ppnType;
        e.size = uint32_t(p.data.size());
        e.offset = picOffset[p.displayIndex];
        e.gopStart = p.sequenceHeader;
        e.temporalReference = p.temporalReference;
        types[p.displayIndex] = p.type;
        ppnTypes[p.displayIndex] = e.type;
    }
    for (int k = 0; k < fileFrames; ++k) {
        entries[k].audioSize = chunkSize[k];
        // The reader adds the header's adjustment to every position.
        entries[k].audioPosition =
            chunkSize[k] ? int32_t(int64_t(chunkOffset[k]) - int64_t(picOffset[k]) - o.audioAdjust) : 0;
    }

    if (const Fault* c = FindFault(o, "corrupt-picture", clipNo)) {
        const int frame = c->frame >= 0 ? c->frame : std::min(fileFrames - 1, plan.offset + 1);
        const PpnEntry& e = entries[frame];
        uint64_t state = o.seed * 977u + uint64_t(frame);
        const uint32_t from = e.size / 2, len = std::min<uint32_t>(256, e.size / 4);
        for (uint32_t i = 0; i < len; ++i)
            file[e.offset + from + i] = uint8_t(SplitMix(state) | 1);  // no zero bytes: no false start codes
    }
    if (const Fault* c = FindFault(o, "oversize-picture", clipNo))
        entries[c->frame >= 0 ? c->frame : plan.offset].size = kMaxPpnPicture + 1;
    if (const Fault* c = FindFault(o, "ppn-past-eof", clipNo))
        entries[c->frame >= 0 ? c->frame : fileFrames - 1].offset = file.size();
    if (const Fault* c = FindFault(o, "truncate-mp4", clipNo)) {
        if (c->frame >= 0) {
            file.resize(entries[c->frame].offset);
        } else {
            // Halfway into the last picture in decoding order: every entry
            // still starts inside the file, but that picture reads short.
            const CodedPicture& last = coded.back();
            file.resize(picOffset[last.displayIndex] + last.data.size() / 2);
        }
    }

    PpnHeader header;
    // Drop-frame clips, 29.97 and 59.94 alike, take the code of the 29.97
    // drop-frame display: a 59.94 drop-frame count runs two pictures to each
    // of its frames, and no code stands for a 59.94 drop-frame display.
    header.rateCode = timing.drop ? kPpnRateCodeDrop2997 : f.ppnRateCode;
    header.sampleSizeCode = a.bytesPerSample == 3 ? 2 : 1;
    header.layoutCode = a.ppnLayoutCode;
    header.audioAdjust = o.audioAdjust;
    header.timecodeStart = uint32_t(((picture0 % dayPictures) + dayPictures) % dayPictures);
    header.gopLength = f.gopLength;
    header.clipFrames = plan.frames;

    std::vector<Timecode> frameTc(fileFrames);
    for (int k = 0; k < fileFrames; ++k)
        frameTc[k] = PictureTimecode(picture0 + k, timing);

    const fs::path dir = cardRoot / "BPAV" / "CLPR" / plan.name;
    const std::string relDir = cardRel + "/BPAV/CLPR/" + plan.name + "/";
    WriteFile(dir / (plan.name + ".MP4"), file);
    if (!FindFault(o, "no-ppn", clipNo))
        WriteFile(dir / (plan.name + "I01.PPN"), BuildPictureIndex(header, entries));
    if (!FindFault(o, "no-xml", clipNo))
        WriteText(dir / (plan.name + "M01.XML"), nrtXml);
    if (!FindFault(o, "no-bim", clipNo))
        WriteFile(dir / (plan.name + "R01.BIM"), BuildBim(frameTc, timing.drop));
    WriteText(dir / (plan.name + ".SMI"), ClipPlaylistXml(xml, f));

    ClipResult r;
    r.xml = xml;
    ClipInfo& info = r.info;
    info.name = plan.name;
    info.card = cardRel;
    info.mp4 = relDir + plan.name + ".MP4";
    info.ppn = relDir + plan.name + "I01.PPN";
    info.xml = relDir + plan.name + "M01.XML";
    info.bim = relDir + plan.name + "R01.BIM";
    info.umid = plan.umid;
    info.frames = plan.frames;
    info.fileFrames = fileFrames;
    info.frameOffset = plan.offset;
    info.firstFrameNumber = plan.firstNumber;
    info.pictureTypes = types;
    info.ppnTypes = ppnTypes;
    Timecode shown = startTc;
    shown.frames *= timing.perTc;
    info.startTimecode = TimecodeText(shown, timing.drop);
    info.audioLayout = a.name;
    info.audioSamples = a.tracks == 0 ? 0 : audioStart.back() + audioCount.back() - audioStart.front();
    info.listed = plan.listed;
    return r;
}

void Validate(const CardOptions& o, const VideoFormat* f, const AudioLayout* a)
{
    if (o.outDir.empty())
        throw std::runtime_error("--out DIR is required");
    if (!f)
        throw std::runtime_error("unknown format " + o.format);
    if (!a)
        throw std::runtime_error("unknown audio layout " + o.audio);
    if (!PlainName(o.cardName))
        throw std::runtime_error("the card name must be a plain folder name");
    if (o.clips < 1 || o.clips > 999)
        throw std::runtime_error("--clips must be 1 to 999");
    if (o.frames < 1 || o.frames > 100000)
        throw std::runtime_error("--frames must be 1 to 100000");
    if (o.frameOffset < 0 || o.frameOffset > 100000)
        throw std::runtime_error("--frame-offset must be 0 to 100000");
    if (o.spanCards < 1 || (o.spanCards > 1 && !o.take) || o.spanCards > o.clips)
        throw std::runtime_error("--span-cards needs --take and at least as many clips as cards");
    if (o.audioAdjust < 0 || o.audioAdjust > 255)
        throw std::runtime_error("--audio-adjust must be 0 to 255");
    if (o.bitrateMbps < 0 || o.bitrateMbps > 80)
        throw std::runtime_error("--bitrate must be up to 80 Mbit/s");
    if (o.dropFrame && f->rateDen != 1001)
        throw std::runtime_error("--drop-frame needs a 29.97 or 59.94 format");
    if (o.dropFrame && f->rateNum == 24000)
        throw std::runtime_error("--drop-frame needs a 29.97 or 59.94 format");
    if (o.halfStep && (f->interlaced || f->tcFps < 50))
        throw std::runtime_error("--half-step needs a 50p or 59.94p format");
    if (o.chroma422 && !Has422Codec(*f))
        throw std::runtime_error(std::string("--chroma 422 needs 1080i59.94, 1080i50 or 1080p25, not ") + f->name);
    if (!o.videoStream.empty() && (o.clips != 1 || o.frameOffset != 0))
        throw std::runtime_error("a video stream of its own makes one clip without offset pictures");
    Timecode tc;
    if (!ParseTimecode(o.startTimecode, tc) || tc.frames >= (o.halfStep ? f->tcFps / 2 : f->tcFps))
        throw std::runtime_error("bad start timecode " + o.startTimecode);
    const int totalClips =
        o.clips + (o.faults.end() !=
                   std::find_if(o.faults.begin(), o.faults.end(), [](const Fault& x) { return x.kind == "unlisted"; }));
    for (const auto& x : o.faults) {
        if (x.clip < 1 || x.clip > totalClips)
            throw std::runtime_error("fault " + x.kind + " names a clip that is not generated");
        if (x.frame >= o.frameOffset + o.frames)
            throw std::runtime_error("fault " + x.kind + " names a frame past the end of the file");
    }
}

// A clip whose BiM record would have frame tens of 4 or 5 (frames 40-59
// of a 50p or 59.94p count without half steps): the record's frame tens
// have two bits (the next bit marks drop-frame), so the reader would see
// another timecode. Throws naming the clip.
void RefuseUnstorableStart(const ClipPlan& plan, const Timing& timing, const VideoFormat& f)
{
    const Timecode t = PictureTimecode(plan.startPicture, timing);
    if (t.frames < 40)
        return;
    throw std::runtime_error("clip " + plan.name + " would start at " + TimecodeText(t, timing.drop) +
                             ": the timecode file stores frame numbers 0-39 only, so a " + f.formatFps +
                             " clip cannot start on frames 40-" + std::to_string(timing.tcCount - 1) +
                             " without --half-step");
}

}  // namespace

Manifest MakeCards(const CardOptions& options)
{
    CardOptions o = options;
    const VideoFormat* named = FindVideoFormat(o.format);
    const AudioLayout* a = FindAudioLayout(o.audio);
    Validate(o, named, a);
    const VideoFormat format = o.chroma422 ? With422Chroma(*named, o.bitrateMbps) : *named;
    const VideoFormat* f = &format;
    if (!o.videoStream.empty()) {
        VideoJob probe;
        probe.format = f;
        o.frames = int(SplitVideoStream(o.videoStream, probe).size());
    }

    Timing timing;
    timing.perTc = o.halfStep ? 2 : 1;
    timing.tcCount = f->tcFps / timing.perTc;
    timing.drop = o.dropFrame;
    Timecode start;
    ParseTimecode(o.startTimecode, start);
    const int64_t startPicture = TimecodeToFrames(start, timing.tcCount, timing.drop) * timing.perTc;

    const int cardCount = o.spanCards;
    std::vector<std::string> cardNames;
    for (int k = 0; k < cardCount; ++k)
        cardNames.push_back(cardCount > 1 ? o.cardName + "_" + std::to_string(k + 1) : o.cardName);

    const bool unlisted =
        std::any_of(o.faults.begin(), o.faults.end(), [](const Fault& x) { return x.kind == "unlisted"; });
    std::vector<ClipPlan> plans;
    int64_t timeline = 0;
    int clipFrames = 0;
    for (int c = 0; c < o.clips + (unlisted ? 1 : 0); ++c) {
        ClipPlan p;
        p.index = c;
        p.listed = c < o.clips;
        p.card = p.listed ? c * cardCount / o.clips : cardCount - 1;
        p.name = ClipName(c);
        p.umid = MakeUmid(o.seed, 1, uint32_t(c));
        p.frames = o.frames;
        p.offset = o.frameOffset;
        p.timeline = timeline;
        p.firstNumber = o.take && p.listed ? clipFrames : 0;
        p.startPicture = startPicture + clipFrames;
        if (timing.tcCount >= 50)
            RefuseUnstorableStart(p, timing, *f);
        timeline += p.offset + p.frames;
        clipFrames += p.frames;
        plans.push_back(p);
    }

    const fs::path out(o.outDir);
    fs::create_directories(out);
    for (const auto& n : cardNames)
        fs::remove_all(out / n);

    Manifest m;
    m.format = f->name;
    m.width = f->width;
    m.height = f->height;
    m.frameRateNum = f->rateNum;
    m.frameRateDen = f->rateDen;
    m.interlaced = f->interlaced;
    m.codec = f->codec;
    m.chromaFormat = f->chroma422 ? "4:2:2" : "4:2:0";
    for (const auto& n : cardNames)
        m.cards.push_back(CardInfo{n});

    // Clips are independent once planned: write them side by side.
    std::vector<ClipResult> results(plans.size());
    std::vector<std::exception_ptr> failures(plans.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < plans.size();) {
            try {
                results[i] =
                    WriteClip(o, *f, *a, timing, plans[i], out / cardNames[plans[i].card], cardNames[plans[i].card]);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    {
        std::vector<std::thread> threads;
        for (size_t t = 0; t < std::min<size_t>(plans.size(), kClipWorkers); ++t)
            threads.emplace_back(worker);
        for (auto& t : threads)
            t.join();
    }
    for (const auto& e : failures)
        if (e)
            std::rethrow_exception(e);

    std::vector<std::vector<ClipXmlInfo>> cardClips(cardCount);
    for (size_t i = 0; i < plans.size(); ++i) {
        if (plans[i].listed)
            cardClips[plans[i].card].push_back(results[i].xml);
        m.clips.push_back(std::move(results[i].info));
    }

    std::vector<std::vector<TakeXmlInfo>> cardTakes(cardCount);
    if (o.take) {
        std::vector<std::string> allMp4s;
        for (const auto& c : m.clips)
            if (c.listed)
                allMp4s.push_back(c.mp4);
        for (int k = 0; k < cardCount; ++k) {
            TakeXmlInfo t;
            t.name = TakeName(k);
            t.umid = MakeUmid(o.seed, 2, uint32_t(k));
            // Each card's playlist holds the clips recorded so far and, unless
            // it is the last card, a final ref naming the take that goes on.
            for (int j = 0; j <= k; ++j)
                for (const auto& c : cardClips[j]) {
                    t.refUmids.push_back(c.umid);
                    t.refFrames.push_back(c.frames);
                    t.componentUmids.push_back(c.umid);
                    t.frames += c.frames;
                }
            if (k + 1 < cardCount)
                t.continuationUmid = MakeUmid(o.seed, 2, uint32_t(k + 1));
            const fs::path dir = out / cardNames[k] / "BPAV" / "TAKR" / t.name;
            WriteText(dir / (t.name + ".SMI"), TakePlaylistXml(t, *f));
            WriteText(dir / (t.name + "M01.XML"),
                      TakeMetadataXml(t, *f, *a, cardClips[0].empty() ? std::string() : cardClips[0][0].creationDate));
            cardTakes[k].push_back(t);

            TakeInfo info;
            info.name = t.name;
            info.card = cardNames[k];
            info.smi = cardNames[k] + "/BPAV/TAKR/" + t.name + "/" + t.name + ".SMI";
            info.umid = t.umid;
            info.mp4s = allMp4s;
            info.totalFrames = clipFrames - (unlisted ? o.frames : 0);
            m.takes.push_back(info);
        }
    }

    for (int k = 0; k < cardCount; ++k) {
        const std::string date = cardClips[k].empty() ? "2026-01-01T00:00:00+00:00" : cardClips[k][0].creationDate;
        WriteText(out / cardNames[k] / "BPAV" / "MEDIAPRO.XML",
                  MediaProfileXml(cardNames[k], *f, *a, cardClips[k], cardTakes[k], date));
    }
    WriteText(out / "manifest.json", ManifestToJson(m));
    return m;
}

}  // namespace cardgen
