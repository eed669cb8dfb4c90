// The clip's picture index (<clip>I01.PPN) and timecode file (<clip>R01.BIM).
#pragma once

#include "Timecode.h"

#include <cstdint>
#include <vector>

namespace cardgen {

struct PpnHeader {
    int rateCode = 0;                     // 5 bits
    int sampleSizeCode = 1;               // 1: 16-bit, 2: 24-bit
    int layoutCode = 0;                   // 0, 1, 2, 4, 17, 18
    uint32_t timecodeStart = 0x0FFFFFFF;  // frames; all ones: none
    int audioAdjust = 0;
    int gopLength = 0;
    int clipFrames = 0;
};

struct PpnEntry {           // one per picture, display order
    int type = 0;           // 0 I, 1 P, 2 B one reference, 3 B two references
    uint32_t size = 0;      // 21 bits
    uint64_t offset = 0;    // 39 bits
    bool gopStart = false;  // picture carries a sequence header
    int temporalReference = 0;
    uint32_t audioSize = 0;     // 21 bits
    int32_t audioPosition = 0;  // signed 24 bits, relative to offset
};

std::vector<uint8_t> BuildPictureIndex(const PpnHeader& header, const std::vector<PpnEntry>& entries);

// One 1024-byte record per file frame from byte 65548, each opening with
// the frame's timecode as BCD frames, seconds, minutes, hours (frame tens
// + 4 marks drop-frame).
constexpr uint32_t kBimTimecodeBase = 65548;
constexpr uint32_t kBimRecordSize = 1024;
std::vector<uint8_t> BuildBim(const std::vector<Timecode>& frameTimecodes, bool drop);

}  // namespace cardgen
