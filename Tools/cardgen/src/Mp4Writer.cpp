#include "Mp4Writer.h"

#include "Bytes.h"

#include <algorithm>

namespace cardgen {

namespace {

constexpr uint32_t kAudioRate = 48000;

void Matrix(Bytes& b)
{
    const uint32_t m[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (uint32_t v : m)
        b.U32(v);
}

void Handler(Bytes& b, const char* type, const std::string& name)
{
    const size_t at = b.BeginFull("hdlr", 0, 0);
    b.U32(0);
    b.FourCC(type);
    b.Zeros(12);
    b.Text(name);
    b.U8(0);
    b.End(at);
}

void DataInfo(Bytes& b)
{
    const size_t dinf = b.Begin("dinf");
    const size_t dref = b.BeginFull("dref", 0, 0);
    b.U32(1);
    const size_t url = b.BeginFull("url ", 0, 1);
    b.End(url);
    b.End(dref);
    b.End(dinf);
}

void TrackHeader(Bytes& b, uint32_t id, uint64_t duration, bool audio, uint32_t width, uint32_t height)
{
    const size_t at = b.BeginFull("tkhd", 0, 3);
    b.U32(0);
    b.U32(0);
    b.U32(id);
    b.U32(0);
    b.U32(uint32_t(duration));
    b.Zeros(8);
    b.U16(0);
    b.U16(audio ? 1 : 0);
    b.U16(audio ? 0x0100 : 0);
    b.U16(0);
    Matrix(b);
    b.U32(width << 16);
    b.U32(height << 16);
    b.End(at);
}

void MediaHeader(Bytes& b, uint32_t timescale, uint64_t duration)
{
    const size_t at = b.BeginFull("mdhd", 0, 0);
    b.U32(0);
    b.U32(0);
    b.U32(timescale);
    b.U32(uint32_t(duration));
    b.U16(0x55C4);  // "und"
    b.U16(0);
    b.End(at);
}

// The boxes a track's media keeps open around its sample table.
struct MediaBoxes {
    size_t mdia, minf, stbl;
};

// mdia with its header and handler, and in it minf with the media header
// (smhd for sound, vmhd for video) and data information, up to an open stbl.
MediaBoxes BeginMedia(Bytes& b, bool audio, uint32_t timescale, uint64_t duration)
{
    MediaBoxes boxes;
    boxes.mdia = b.Begin("mdia");
    MediaHeader(b, timescale, duration);
    Handler(b, audio ? "soun" : "vide", audio ? "Sound Media Handler" : "Video Media Handler");
    boxes.minf = b.Begin("minf");
    if (audio) {
        const size_t smhd = b.BeginFull("smhd", 0, 0);
        b.U32(0);
        b.End(smhd);
    } else {
        const size_t vmhd = b.BeginFull("vmhd", 0, 1);
        b.Zeros(8);
        b.End(vmhd);
    }
    DataInfo(b);
    boxes.stbl = b.Begin("stbl");
    return boxes;
}

void EndMedia(Bytes& b, const MediaBoxes& boxes)
{
    b.End(boxes.stbl);
    b.End(boxes.minf);
    b.End(boxes.mdia);
}

// Every sample of the track lasts the same time.
void TimeToSample(Bytes& b, uint64_t samples, uint32_t delta)
{
    const size_t stts = b.BeginFull("stts", 0, 0);
    b.U32(1);
    b.U32(uint32_t(samples));
    b.U32(delta);
    b.End(stts);
}

void ChunkOffsets(Bytes& b, const std::vector<uint64_t>& offsets)
{
    const bool large = !offsets.empty() && *std::max_element(offsets.begin(), offsets.end()) > 0xFFFFFFFFull;
    const size_t at = b.BeginFull(large ? "co64" : "stco", 0, 0);
    b.U32(uint32_t(offsets.size()));
    for (uint64_t o : offsets) {
        if (large)
            b.U64(o);
        else
            b.U32(uint32_t(o));
    }
    b.End(at);
}

void Descriptor(Bytes& b, uint8_t tag, const Bytes& body)
{
    b.U8(tag);
    // Four-byte length form, as many writers use, keeps sizes independent of content.
    const uint32_t n = uint32_t(body.Size());
    b.U8(0x80 | ((n >> 21) & 0x7F));
    b.U8(0x80 | ((n >> 14) & 0x7F));
    b.U8(0x80 | ((n >> 7) & 0x7F));
    b.U8(n & 0x7F);
    b.Raw(body.data.data(), body.Size());
}

void VideoSampleEntry(Bytes& b, const Mp4Movie& m)
{
    const size_t at = b.Begin("mp4v");
    b.Zeros(6);
    b.U16(1);
    b.U16(0);
    b.U16(0);
    b.Zeros(12);
    b.U16(uint32_t(m.width));
    b.U16(uint32_t(m.height));
    b.U32(0x00480000);
    b.U32(0x00480000);
    b.U32(0);
    b.U16(1);
    b.Zeros(32);
    b.U16(0x0018);
    b.U16(0xFFFF);

    Bytes dcd;
    dcd.U8(m.chroma422 ? 0x65 : 0x61);  // ISO/IEC 13818-2 422 or Main profile
    dcd.U8((4 << 2) | 1);               // visual stream
    dcd.U24(0);
    dcd.U32(m.bitrate);
    dcd.U32(m.bitrate);
    Bytes sl;
    sl.U8(2);
    Bytes es;
    es.U16(1);
    es.U8(0);
    Descriptor(es, 0x04, dcd);
    Descriptor(es, 0x06, sl);
    const size_t esds = b.BeginFull("esds", 0, 0);
    Descriptor(b, 0x03, es);
    b.End(esds);

    if (m.parNum != m.parDen) {
        const size_t pasp = b.Begin("pasp");
        b.U32(uint32_t(m.parNum));
        b.U32(uint32_t(m.parDen));
        b.End(pasp);
    }
    b.End(at);
}

void VideoTrack(Bytes& b, const Mp4Movie& m, uint32_t id)
{
    const uint64_t n = m.video.size();
    const uint32_t delta = uint32_t(m.rateDen);
    int shift = 0;
    for (size_t i = 0; i < n; ++i)
        shift = std::max(shift, int(i) - m.video[i].displayIndex);
    const uint64_t duration = n * delta;

    const size_t trak = b.Begin("trak");
    TrackHeader(b, id, duration, false, uint32_t(m.displayWidth ? m.displayWidth : m.width), uint32_t(m.height));
    if (shift > 0) {
        // Composition starts late by the reordering delay; the edit list
        // brings the first displayed picture to time zero.
        const size_t edts = b.Begin("edts");
        const size_t elst = b.BeginFull("elst", 0, 0);
        b.U32(1);
        b.U32(uint32_t(duration));
        b.U32(uint32_t(shift) * delta);
        b.U32(0x00010000);
        b.End(elst);
        b.End(edts);
    }
    const MediaBoxes media = BeginMedia(b, false, uint32_t(m.rateNum), duration);

    const size_t stsd = b.BeginFull("stsd", 0, 0);
    b.U32(1);
    VideoSampleEntry(b, m);
    b.End(stsd);

    TimeToSample(b, n, delta);

    // Composition offsets, run-length coded.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t off = uint32_t(m.video[i].displayIndex - int(i) + shift) * delta;
        if (!runs.empty() && runs.back().second == off)
            ++runs.back().first;
        else
            runs.push_back({1, off});
    }
    const size_t ctts = b.BeginFull("ctts", 0, 0);
    b.U32(uint32_t(runs.size()));
    for (const auto& r : runs) {
        b.U32(r.first);
        b.U32(r.second);
    }
    b.End(ctts);

    std::vector<uint32_t> syncs;
    for (size_t i = 0; i < n; ++i)
        if (m.video[i].sync)
            syncs.push_back(uint32_t(i + 1));
    const size_t stss = b.BeginFull("stss", 0, 0);
    b.U32(uint32_t(syncs.size()));
    for (uint32_t s : syncs)
        b.U32(s);
    b.End(stss);

    // One picture per chunk: pictures and audio chunks alternate in the file.
    const size_t stsc = b.BeginFull("stsc", 0, 0);
    b.U32(1);
    b.U32(1);
    b.U32(1);
    b.U32(1);
    b.End(stsc);

    const size_t stsz = b.BeginFull("stsz", 0, 0);
    b.U32(0);
    b.U32(uint32_t(n));
    for (const auto& s : m.video)
        b.U32(s.size);
    b.End(stsz);

    std::vector<uint64_t> offsets;
    for (const auto& s : m.video)
        offsets.push_back(s.offset);
    ChunkOffsets(b, offsets);

    EndMedia(b, media);
    b.End(trak);
}

uint64_t AudioSamples(const Mp4AudioTrack& t)
{
    uint64_t total = 0;
    for (uint32_t s : t.chunkSamples)
        total += s;
    return total;
}

void AudioTrack(Bytes& b, const Mp4Movie& m, const Mp4AudioTrack& t, uint32_t id)
{
    const uint64_t samples = AudioSamples(t);
    const uint64_t movieDuration = samples * uint64_t(m.rateNum) / kAudioRate;
    const size_t trak = b.Begin("trak");
    TrackHeader(b, id, movieDuration, true, 0, 0);
    const MediaBoxes media = BeginMedia(b, true, kAudioRate, samples);

    const size_t stsd = b.BeginFull("stsd", 0, 0);
    b.U32(1);
    const size_t entry = b.Begin(t.bytesPerSample == 3 ? "in24" : "twos");
    b.Zeros(6);
    b.U16(1);
    b.U16(0);
    b.U16(0);
    b.U32(0);
    b.U16(uint32_t(t.channels));
    b.U16(uint32_t(t.bytesPerSample * 8));
    b.U16(0);
    b.U16(0);
    b.U32(kAudioRate << 16);
    b.End(entry);
    b.End(stsd);

    TimeToSample(b, samples, 1);

    std::vector<std::pair<uint32_t, uint32_t>> runs;  // first chunk (1-based), samples per chunk
    for (size_t i = 0; i < t.chunkSamples.size(); ++i)
        if (runs.empty() || runs.back().second != t.chunkSamples[i])
            runs.push_back({uint32_t(i + 1), t.chunkSamples[i]});
    const size_t stsc = b.BeginFull("stsc", 0, 0);
    b.U32(uint32_t(runs.size()));
    for (const auto& r : runs) {
        b.U32(r.first);
        b.U32(r.second);
        b.U32(1);
    }
    b.End(stsc);

    const size_t stsz = b.BeginFull("stsz", 0, 0);
    b.U32(uint32_t(t.channels * t.bytesPerSample));
    b.U32(uint32_t(samples));
    b.End(stsz);

    ChunkOffsets(b, t.chunkOffsets);

    EndMedia(b, media);
    b.End(trak);
}

}  // namespace

std::vector<uint8_t> BuildFileType()
{
    Bytes b;
    const size_t at = b.Begin("ftyp");
    b.FourCC("mp42");
    b.U32(1);
    b.FourCC("mp42");
    b.FourCC("isom");
    b.End(at);
    return b.data;
}

std::vector<uint8_t> BuildMediaDataHeader(uint64_t payloadSize)
{
    Bytes b;
    if (payloadSize + 8 <= 0xFFFFFFFFull) {
        b.U32(uint32_t(payloadSize + 8));
        b.FourCC("mdat");
    } else {
        b.U32(1);
        b.FourCC("mdat");
        b.U64(payloadSize + 16);
    }
    return b.data;
}

std::vector<uint8_t> BuildMovie(const Mp4Movie& m)
{
    Bytes b;
    const size_t moov = b.Begin("moov");
    const size_t mvhd = b.BeginFull("mvhd", 0, 0);
    b.U32(0);
    b.U32(0);
    b.U32(uint32_t(m.rateNum));
    b.U32(uint32_t(m.video.size() * uint64_t(m.rateDen)));
    b.U32(0x00010000);
    b.U16(0x0100);
    b.Zeros(10);
    Matrix(b);
    b.Zeros(24);
    b.U32(uint32_t(2 + m.audio.size()));
    b.End(mvhd);

    VideoTrack(b, m, 1);
    for (size_t i = 0; i < m.audio.size(); ++i)
        AudioTrack(b, m, m.audio[i], uint32_t(2 + i));

    // Movie-level metadata: a handler box named for the non-real-time
    // metadata, then an XML box with the clip's metadata document.
    const size_t meta = b.BeginFull("meta", 0, 0);
    Handler(b, "nrtm", "NRT Metadata Handler");
    const size_t xml = b.BeginFull("xml ", 0, 0);
    b.Text(m.nrtXml);
    b.U8(0);
    b.End(xml);
    b.End(meta);

    b.End(moov);
    return b.data;
}

}  // namespace cardgen
