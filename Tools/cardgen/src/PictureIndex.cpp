#include "PictureIndex.h"

#include "Bytes.h"

namespace cardgen {

std::vector<uint8_t> BuildPictureIndex(const PpnHeader& h, const std::vector<PpnEntry>& entries)
{
    std::vector<uint8_t> out(32 + 16 * entries.size(), 0);
    uint8_t* p = out.data();
    p[0] = 0x01;  // index layout version
    p[5] = uint8_t(h.audioAdjust);
    p[7] = uint8_t((h.rateCode & 0x1F) << 3);
    p[10] = uint8_t(((h.sampleSizeCode & 3) << 6) | (h.layoutCode & 0x1F));
    PutBE(p + 12, h.timecodeStart & 0x0FFFFFFF, 4);
    PutBE(p + 16, entries.size(), 3);
    PutBE(p + 19, uint32_t(h.clipFrames), 3);
    PutBE(p + 22, uint32_t(h.gopLength), 2);
    for (size_t i = 0; i < entries.size(); ++i) {
        const PpnEntry& e = entries[i];
        const uint64_t a = (uint64_t(e.gopStart) << 63) | (uint64_t(e.type & 3) << 61) |
                           (uint64_t(e.size & 0x1FFFFF) << 40) | (e.offset & 0x7FFFFFFFFFull);
        const uint64_t b = (uint64_t(e.temporalReference & 0xFFFF) << 48) | (uint64_t(e.audioSize & 0x1FFFFF) << 24) |
                           (uint64_t(uint32_t(e.audioPosition)) & 0xFFFFFF);
        PutBE(p + 32 + 16 * i, a, 8);
        PutBE(p + 40 + 16 * i, b, 8);
    }
    return out;
}

std::vector<uint8_t> BuildBim(const std::vector<Timecode>& tcs, bool drop)
{
    std::vector<uint8_t> out(kBimTimecodeBase + kBimRecordSize * tcs.size(), 0);
    // A small header naming the file kind; readers look only at the records.
    const char magic[] = "QLVX-BIM";
    for (int i = 0; i < 8; ++i)
        out[i] = uint8_t(magic[i]);
    PutBE(out.data() + 8, tcs.size(), 4);
    auto bcd = [](int v) { return uint8_t(((v / 10) << 4) | (v % 10)); };
    for (size_t i = 0; i < tcs.size(); ++i) {
        uint8_t* r = out.data() + kBimTimecodeBase + kBimRecordSize * i;
        const Timecode& t = tcs[i];
        r[0] = uint8_t((((t.frames / 10) + (drop ? 4 : 0)) << 4) | (t.frames % 10));
        r[1] = bcd(t.seconds);
        r[2] = bcd(t.minutes);
        r[3] = bcd(t.hours);
    }
    return out;
}

}  // namespace cardgen
