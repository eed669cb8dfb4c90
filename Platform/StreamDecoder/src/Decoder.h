// One decoder instance: sequence state and the decode of one coded frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Dsp.h"
#include "Headers.h"
#include "ReducedMc.h"
#include "SliceTasks.h"
#include "StreamDecoder/StreamDecoder.h"

namespace StreamDecoder {

// Plane set with pointer arithmetic helpers.
struct Frame {
  uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  int stride[3] = {0, 0, 0};
  bool Valid() const { return plane[0] && plane[1] && plane[2]; }
};

// What the macroblock syntax yields; reconstruction works from this alone.
struct Macroblock {
  int x = 0, y = 0;         // macroblock column and row in the picture being decoded
  int type = 0;             // kMb* flags
  int motionType = 2;       // frame pictures: 1 field, 2 frame, 3 dual prime; field pictures: 1 field, 2 16x8, 3 dual prime
  bool fieldDct = false;
  int cbp = 0;              // bit 5 = block 0 ... bit 0 = block 5
  int cbp2 = 0;             // 4:2:2: bit 1 = block 6, bit 0 = block 7
  int mv[2][2][2] = {};     // [first/second vector][forward/backward][horizontal/vertical], half samples
  int fieldSelect[2][2] = {};
  int dmv[2] = {};
  bool dcOnly[8] = {};
  alignas(32) int16_t block[8][64] = {};  // 4:2:2 adds a second Cb and Cr block below the first
  // Pictures whose blocks the coefficient loops sum (reduced.sums of the
  // PictureContext) leave each coded block's output sums here instead, or
  // for a flat block (dcOnly) its DC term; set per coded block.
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
  int mbHeight = 0;     // rows of this picture (half the frame's rows for a field picture)
  int frameWidth = 0;   // coded luma size of the frame
  int frameHeight = 0;
  bool secondField = false;
  std::vector<uint8_t>* mbDone = nullptr;  // per macroblock of this picture
  int intraDcMult = 8;
  const Dsp* dsp = nullptr;
  int hShift = 0, vShift = 0;  // output reduced by these powers of two
  bool fieldMode = false;      // half height of interlaced material: fields kept apart
  bool chroma422 = false;      // 4:2:2 chroma, taken down to the 4:2:0 layout
  // What reduced reconstruction's macroblocks share (PrepareReduced).
  struct Reduced {
    int horizontal = 0;      // the reduced inverse DCT's basis across (ReducedBasis)
    int vsC = 0;             // chroma lines reduced by 2^vsC (one more for 4:2:2)
    bool fields[3] = {};     // per plane: reduced lines average within one field
    int w[3] = {}, h[3] = {};  // a macroblock's size in each plane
    uint8_t* dst[3] = {};    // this picture's lines of the target (a field's, for a field picture)
    int dstStride[3] = {};
    ReducedPlane past[3] = {}, future[3] = {}, target[3] = {};  // whole frames
    int vertical[2][8] = {};  // the basis down of each block, by DCT type (frame, field)
    // Every block at most 16 outputs: summed as it is read (ReducedSums.h),
    // with this many sums (0: stored for the inverse DCT), from these rows
    // of the product in the picture's scan order, by DCT type and block.
    int sums = 0;
    const int32_t* sumRows[2][8] = {};
  } reduced;
};

class Decoder {
 public:
  Decoder(uint32_t bufferSize);
  bool Ok() const { return !mBuffer.empty(); }
  uint8_t* Buffer() { return mBuffer.data(); }
  uint32_t BufferSize() const { return mBufferSize; }

  int32_t Decode(uint32_t byteCount, int32_t pictureType, const StreamDecoder_Planes* target,
                 const StreamDecoder_Planes* past, const StreamDecoder_Planes* future, int hShift, int vShift);

  bool HasSequence() const { return mHaveSequence; }
  const Sequence& CurrentSequence() const { return mSequence; }
  void SetSliceThreads(int n) { mSliceThreads = n; }
  void SetKernelLevel(int maxLevel) { mDsp = &SelectDsp(maxLevel); }
  // The coded luma size the caller's pictures have room for.
  void SetPictureSize(int width, int height) {
    mLockedWidth = width;
    mLockedHeight = height;
    mSizeFromCaller = width > 0;
  }

 private:
  std::vector<uint8_t> mBuffer;
  uint32_t mBufferSize;
  Sequence mSequence;
  bool mHaveSequence = false;
  int mSliceThreads = 0;
  int mLockedWidth = 0;
  int mLockedHeight = 0;
  bool mSizeFromCaller = false;
  const Dsp* mDsp = &SelectDsp(kDspBest);
  std::vector<uint8_t> mMbDone;
  std::unique_ptr<SlicePool> mPool;  // made when slice threads are set above 1
  std::vector<SliceRef> mSlices;     // the current picture's, for the pool
};

// Slice and macroblock syntax; returns false when the slice is damaged.
// Macroblocks decoded before the damage stay marked in ctx.mbDone.
bool DecodeSlice(const PictureContext& ctx, const uint8_t* data, size_t size, int sliceCode);

// Reconstruction of one macroblock into ctx.target.
void ReconstructMacroblock(const PictureContext& ctx, Macroblock& mb);

// The same at reduced resolution (ctx.hShift or ctx.vShift non-zero), and
// for 4:2:2 sequences, whose chroma is reduced to the 4:2:0 layout.
void ReconstructReduced(const PictureContext& ctx, Macroblock& mb);

// The chroma residual of a 4:2:2 macroblock at full size, taken down to
// 4:2:0 lines and added to the chroma the full-size path predicted (as
// 4:2:0 chroma) or, for an intra macroblock, put.
void ReconstructReducedChroma(const PictureContext& ctx, Macroblock& mb);

// Sets what reduced reconstruction and the summing coefficient loops need
// of the picture ctx describes (ctx.reduced), before its slices.
void PrepareReduced(PictureContext& ctx);

// Fills damaged macroblocks from the past reference (grey without one).
void ConcealMacroblock(const PictureContext& ctx, int mbx, int mby);
void FillGrey(const Frame& f, int width, int height);

}  // namespace StreamDecoder
