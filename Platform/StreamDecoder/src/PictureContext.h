// What the slices of one picture share, and the macroblock record the slice
// syntax fills and the reconstruction builds pixels from.
//
// "Reduced" has two meanings here, each with its own name:
//  - a reduced size: the output's width and height divided by 2^hShift and
//    2^vShift (ReducedSize());
//  - 4:2:2 chroma taken to 4:2:0 (chromaTo420): the coded chroma lines
//    averaged in pairs into the 4:2:0 layout, at any size.
// Both are done by the averaging reconstruction (ReconAveraged.cpp), whose
// per-picture setup is `averaging`; its Reduced* kernels (ReducedIdct.h,
// ReducedMc.h, ReducedSums.h) average samples for either.
#pragma once

#include <cstdint>
#include <vector>

#include "Dsp.h"
#include "Headers.h"
#include "ReducedMc.h"

namespace StreamDecoder {

// Plane set with pointer arithmetic helpers.
struct Frame {
  uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  int stride[3] = {0, 0, 0};
  bool Valid() const { return plane[0] && plane[1] && plane[2]; }
};

// What the macroblock syntax yields; reconstruction works from this alone.
struct Macroblock {
  int x = 0, y = 0;               // macroblock column and row in the picture being decoded
  int type = 0;                   // kMb* flags
  int motionType = kMotionFrame;  // MotionType
  bool fieldDct = false;
  int cbp = 0;           // bit 5 = block 0 ... bit 0 = block 5
  int cbp2 = 0;          // 4:2:2: bit 1 = block 6, bit 0 = block 7
  int mv[2][2][2] = {};  // [first/second vector][forward/backward][horizontal/vertical], half samples
  int fieldSelect[2][2] = {};
  int dmv[2] = {};
  bool dcOnly[8] = {};
  alignas(32) int16_t block[8][64] = {};  // 4:2:2 adds a second Cb and Cr block below the first
  // Pictures whose blocks the reconstruction takes summed (SummedBlocks in
  // ReconInput.h) leave each coded block's output sums here instead,
  // or for a flat block (dcOnly) its DC term; set per coded block.
  alignas(16) int32_t sums[8][16];
  int dc[8];
};

// Everything one picture's slices share.
struct PictureContext {
  const Sequence* seq = nullptr;
  const Picture* pic = nullptr;
  Frame target, past, future;
  bool hasPast = false, hasFuture = false;
  int mbWidth = 0;
  int mbHeight = 0;    // rows of this picture (half the frame's rows for a field picture)
  int frameWidth = 0;  // coded luma size of the frame, at the output's size
  int frameHeight = 0;
  bool secondField = false;
  std::vector<uint8_t>* mbDone = nullptr;  // per macroblock of this picture
  bool prefetchReferences = false;         // PrefetchMacroblock asks for coded macroblocks' own reference lines
  int intraDcMult = 8;
  const Dsp* dsp = nullptr;
  int hShift = 0, vShift = 0;  // reduced size: width and height divided by these powers of two
  bool fieldMode = false;      // reduced to half height in interlaced material: fields kept apart
  bool chromaTo420 = false;    // 4:2:2 chroma taken to 4:2:0
  bool ReducedSize() const { return hShift || vShift; }
  // What the averaging reconstruction's macroblocks share (PrepareReconstruction).
  struct Averaging {
    int horizontal = 0;  // the reduced inverse DCT's basis across (ReducedBasis)
    // Chroma lines averaged by 2^chromaVShift: vShift, one more for 4:2:2
    // chroma taken to 4:2:0.
    int chromaVShift = 0;
    bool fields[3] = {};       // per plane: averaged lines come from one field
    int w[3] = {}, h[3] = {};  // a macroblock's size in each plane
    uint8_t* dst[3] = {};      // this picture's lines of the target (a field's, for a field picture)
    int dstStride[3] = {};
    ReducedPlane past[3] = {}, future[3] = {}, target[3] = {};  // whole frames
    int vertical[2][8] = {};  // the basis down of each block, by DCT type (frame, field)
    // Every block at most 16 outputs: taken as sums (ReconInput.h),
    // this many (0: stored for the inverse DCT), from these rows of the
    // product in the picture's scan order, by DCT type and block.
    int sums = 0;
    const int32_t* sumRows[2][8] = {};
  } averaging;
};

}  // namespace StreamDecoder
