// The averaging reconstruction, for a reduced size (width halved or
// quartered, height halved) and for 4:2:2 chroma taken to 4:2:0: each
// block's inverse DCT yields the box averages of its samples, and
// prediction interpolates the reduced references at the scaled vector.
// When the height is halved in interlaced material the two fields stay
// apart: every reduced line averages two lines of one field, and frame
// prediction is carried out field by field. 4:2:2 chroma taken to 4:2:0 is
// one more vertical halving of the same kind.
#include <cstring>
#include <type_traits>

#include "Recon.h"
#include "ReducedIdct.h"
#include "ReducedMc.h"
#include "ReducedSums.h"
#include "VlcCodes.h"

namespace StreamDecoder {

namespace {

using Basis = ReducedBasis;

// Rows of a block reduced by 2^shift; fieldsApart averages lines of one
// field only (a frame-organised block of interlaced material).
Basis VerticalBasis(int shift, bool fieldsApart) {
  if (shift == 0) return kBasisFull8;
  if (shift == 1) return fieldsApart ? kBasisFieldPairs4 : kBasisPairs4;
  return fieldsApart ? kBasisFieldQuads2 : kBasisQuads2;
}

int HorizontalBasis(int hShift) { return hShift == 0 ? kBasisFull8 : (hShift == 1 ? kBasisPairs4 : kBasisQuads2); }

// Frame-organised blocks of interlaced material keep their fields apart
// (the picture's field rules r.fields, with its chroma lines' reduction
// r.chromaVShift); field-DCT blocks and field pictures' hold one field
// already.
void VerticalBases(const PictureContext& ctx, const PictureContext::Averaging& r, bool fieldDct, int (&vertical)[8]) {
  const bool framePic = ctx.pic->structure == kFramePicture;
  const bool field = framePic && fieldDct;
  for (int b = 0; b < 4; ++b) vertical[b] = VerticalBasis(ctx.vShift, framePic && !field && r.fields[0]);
  if (!ctx.chromaTo420) {
    vertical[4] = vertical[5] = VerticalBasis(r.chromaVShift, framePic && r.fields[1]);
    vertical[6] = vertical[7] = kBasisFull8;  // no such blocks
    return;
  }
  // 4:2:2 chroma taken to 4:2:0: two blocks of each chroma plane, taken to
  // the 4:2:0 lines (a field-DCT pair holds the two fields).
  for (int b = 4; b < 8; ++b) vertical[b] = VerticalBasis(r.chromaVShift, framePic && !field && r.fields[1]);
}

// Rows of a packed W x h prediction (W 4 or 2) averaged into dst, a row
// to a word: per byte, (a | b) - ((a ^ b) >> 1) is (a + b + 1) >> 1, and
// never borrows from the next byte.
template <int W>
void AverageRows(uint8_t* dst, int stride, const uint8_t* src, int h) {
  using Word = std::conditional_t<W == 4, uint32_t, uint16_t>;
  const uint32_t low7 = 0x7F7F7F7Fu;
  for (int r = 0; r < h; ++r, dst += stride, src += W) {
    Word a, b;
    std::memcpy(&a, dst, W);
    std::memcpy(&b, src, W);
    const Word v = static_cast<Word>((uint32_t(a) | b) - (((uint32_t(a) ^ b) >> 1) & low7));
    std::memcpy(dst, &v, W);
  }
}

// Wider rows through the full-size kernels' whole-sample average.
void AverageInto(uint8_t* dst, int stride, const uint8_t* src, int w, int h, const Dsp& dsp) {
  switch (w) {
    case 16: dsp.mc.block[1][0][0](dst, stride, src, 16, h); break;
    case 8: dsp.mc.block[1][1][0](dst, stride, src, 8, h); break;
    case 4: AverageRows<4>(dst, stride, src, h); break;
    default: AverageRows<2>(dst, stride, src, h); break;
  }
}

// Where one direction's prediction of the macroblock goes: the picture
// itself for the first, packed planes for a second one to average in.
struct MbPrediction {
  uint8_t* plane[3];
  int stride[3];
};

struct PackedPrediction {
  uint8_t y[16 * 16], cb[8 * 8], cr[8 * 8];
};

class Reducer {
 public:
  // chromaOnly: the chroma residual alone; the full-size path does the luma
  // and predicts the chroma as 4:2:0 chroma.
  Reducer(const PictureContext& ctx, const Macroblock& mb, bool chromaOnly)
      : mCtx(ctx),
        mL(ctx.averaging),
        mMb(mb),
        mFirst(chromaOnly ? 1 : 0),
        mHs(ctx.hShift),
        mVs(ctx.vShift),
        mTo420(ctx.chromaTo420) {}

  // Reduced plane c of a frame's planes: the frame, or one field of it.
  static ReducedPlane PlaneOf(const ReducedPlane* f, int c, int field) {
    if (field < 0) return f[c];
    return ReducedPlane{f[c].base + (field ? f[c].stride : 0), f[c].stride * 2, f[c].width, f[c].height / 2};
  }

  // The macroblock's left edge in full-resolution half samples of plane c
  // (its reduced position scaled back up, exactly: 2^mHs divides 8).
  int LeftEdge(int c) const { return c ? mMb.x * 16 : mMb.x * 32; }

  // Predicts n rows of plane c of the macroblock (c 1: both chroma
  // planes), the first at row r0 and stepping by rowStep, from plane c
  // (field `field`, -1 for the frame) of f, the block's top-left at reduced
  // line `line` of that plane, with vector (vx, vy) in full-resolution half
  // samples of that plane.
  void PredictPlane(MbPrediction& out, int c, int r0, int rowStep, int n, const ReducedPlane* f, int field, int line,
                    int vx, int vy, bool average) const {
    if (n <= 0 || c < mFirst) return;
    const int w = mL.w[c];
    const int vs = c ? mL.chromaVShift : mVs;
    const McAxis ax{mHs, LeftEdge(c) + vx}, ay{vs, (line << vs) * 2 + vy};
    if (c == 0) {
      PredictReduced(out.plane[0] + r0 * out.stride[0], rowStep * out.stride[0], PlaneOf(f, 0, field), ax, ay, w, n,
                     average, *mCtx.dsp);
      return;
    }
    PredictReducedPair(out.plane[1] + r0 * out.stride[1], out.plane[2] + r0 * out.stride[2], rowStep * out.stride[1],
                       rowStep * out.stride[2], PlaneOf(f, 1, field), PlaneOf(f, 2, field), ax, ay, w, n, average,
                       *mCtx.dsp);
  }

  // The chroma vector of a luma vector: halved across, and down too unless
  // the chroma has all the lines (4:2:2).
  int ChromaY(int vy) const { return mTo420 ? vy : vy / 2; }

  // All three planes; luma rows as given (chroma follows at half), the
  // luma vector in full-resolution half samples.
  void Predict(MbPrediction& out, int row0, int rowStep, int rows, const ReducedPlane* f, int field, int lumaLine,
               int vx, int vy, bool average) const {
    PredictPlane(out, 0, row0, rowStep, rows, f, field, lumaLine, vx, vy, average);
    PredictPlane(out, 1, rowStep == 1 ? row0 / 2 : row0, rowStep, rows / 2, f, field, lumaLine / 2, vx / 2,
                 ChromaY(vy), average);
  }

  // A frame vector in interlaced material at half height, field by field
  // (see PredictReducedByFields).
  void PredictFrameVectorByFields(MbPrediction& out, int c, const ReducedPlane* ref, int vx, int vy) const {
    const int pvx = c ? vx / 2 : vx, pvy = c ? ChromaY(vy) : vy;  // half samples of plane c
    const int mbLine = mMb.y * mL.h[c];                           // reduced frame line of the macroblock
    const McAxis ax{mHs, LeftEdge(c) + pvx};
    const int vs = c ? mL.chromaVShift : mVs;
    if (c == 0) {
      PredictReducedByFields(out.plane[0], out.stride[0], ref[0], ax, vs, mbLine, pvy, mL.w[0], mL.h[0], *mCtx.dsp);
      return;
    }
    PredictReducedPairByFields(out.plane[1], out.plane[2], out.stride[1], out.stride[2], ref[1], ref[2], ax, vs,
                               mbLine, pvy, mL.w[1], mL.h[1], *mCtx.dsp);
  }

  void Direction(MbPrediction& out, int s) const {
    const Picture& pic = *mCtx.pic;
    const ReducedPlane* ref = s ? mL.future : mL.past;
    const bool framePic = pic.structure == kFramePicture;
    const int mh = mL.h[0];
    if (framePic) {
      const int mbLine = mMb.y * mh;  // first reduced frame line of the macroblock
      if (mMb.motionType == kMotionFrame) {
        const int vx = mMb.mv[0][s][0], vy = mMb.mv[0][s][1];
        for (int c = 0; c < 2; ++c) {  // luma, then both chroma planes
          if (mL.fields[c])
            PredictFrameVectorByFields(out, c, ref, vx, vy);
          else if (c == 0)
            PredictPlane(out, 0, 0, 1, mh, ref, -1, mbLine, vx, vy, false);
          else
            PredictPlane(out, c, 0, 1, mh / 2, ref, -1, mbLine / 2, vx / 2, ChromaY(vy), false);
        }
        return;
      }
      if (mMb.motionType == kMotionField) {
        for (int p = 0; p < 2; ++p)
          Predict(out, p, 2, mh / 2, ref, mMb.fieldSelect[p][s], mbLine / 2, mMb.mv[p][s][0], mMb.mv[p][s][1], false);
        return;
      }
      // Dual prime.
      const int mTopFromBottom = pic.topFieldFirst ? 1 : 3, mBottomFromTop = pic.topFieldFirst ? 3 : 1;
      for (int p = 0; p < 2; ++p) {
        const int* v = mMb.mv[0][0];
        const int m = p ? mBottomFromTop : mTopFromBottom, e = p ? 1 : -1;
        int dv[2] = {((v[0] * m + (v[0] > 0)) >> 1) + mMb.dmv[0], ((v[1] * m + (v[1] > 0)) >> 1) + e + mMb.dmv[1]};
        Predict(out, p, 2, mh / 2, ref, p, mbLine / 2, v[0], v[1], false);
        Predict(out, p, 2, mh / 2, ref, 1 - p, mbLine / 2, dv[0], dv[1], true);
      }
      return;
    }
    // Field picture: the macroblock lies in the current field's plane.
    const int parity = pic.structure == kBottomField ? 1 : 0;
    const int mbLine = mMb.y * mh;
    // As at full size: the second field of a P frame predicts from its own
    // frame's first field, which, without a past picture, stands in for a
    // select of its own parity too.
    auto fieldRef = [&](int& fs) -> const ReducedPlane* {
      if (s == 0 && mCtx.secondField && pic.codingType == kCodingP && (fs != parity || !mCtx.hasPast)) {
        fs = 1 - parity;
        return mL.target;
      }
      return s ? mL.future : mL.past;
    };
    if (mMb.motionType == kMotionField) {
      int fs = mMb.fieldSelect[0][s];
      const ReducedPlane* ref = fieldRef(fs);
      Predict(out, 0, 1, mh, ref, fs, mbLine, mMb.mv[0][s][0], mMb.mv[0][s][1], false);
    } else if (mMb.motionType == kMotion16x8) {
      for (int half = 0; half < 2; ++half) {
        int fs = mMb.fieldSelect[half][s];
        const ReducedPlane* ref = fieldRef(fs);
        Predict(out, half * mh / 2, 1, mh / 2, ref, fs, mbLine + half * mh / 2, mMb.mv[half][s][0],
                mMb.mv[half][s][1], false);
      }
    } else {
      const int* v = mMb.mv[0][0];
      int dv[2] = {((v[0] + (v[0] > 0)) >> 1) + mMb.dmv[0],
                   ((v[1] + (v[1] > 0)) >> 1) + (parity ? 1 : -1) + mMb.dmv[1]};
      int fsSame = parity, fsOther = 1 - parity;
      const ReducedPlane* refSame = fieldRef(fsSame);
      const ReducedPlane* refOther = fieldRef(fsOther);
      Predict(out, 0, 1, mh, refSame, fsSame, mbLine, v[0], v[1], false);
      Predict(out, 0, 1, mh, refOther, fsOther, mbLine, dv[0], dv[1], true);
    }
  }

  // kSummed: the coded blocks came as sums (SummedBlocks), else stored.
  template <bool kSummed>
  void Run(Macroblock& mb) {
    const bool framePic = mCtx.pic->structure == kFramePicture;
    const int* stride = mL.dstStride;
    uint8_t* dst[3];
    for (int c = 0; c < 3; ++c) dst[c] = mL.dst[c] + std::ptrdiff_t(mb.y * mL.h[c]) * stride[c] + mb.x * mL.w[c];
    const bool intra = mb.type & kMbIntra;
    if (!intra && !mFirst) {
      // The first direction straight into the picture; a second one (whose
      // parts may average among themselves) packed, then averaged in.
      const bool forward = mb.type & kMbForward, backward = mb.type & kMbBackward;
      MbPrediction first{{dst[0], dst[1], dst[2]}, {stride[0], stride[1], stride[2]}};
      if (forward || backward) Direction(first, forward ? 0 : 1);
      if (forward && backward) {
        PackedPrediction packed;
        MbPrediction second{{packed.y, packed.cb, packed.cr}, {mL.w[0], mL.w[1], mL.w[2]}};
        Direction(second, 1);
        for (int c = 0; c < 3; ++c) AverageInto(dst[c], stride[c], second.plane[c], mL.w[c], mL.h[c], *mCtx.dsp);
      }
    }
    const int cbp = intra ? 0x3F : mb.cbp;
    const int horizontal = mL.horizontal;
    const int bw = 8 >> mHs, bh = 8 >> mVs;
    const int* vertical = mL.vertical[mb.fieldDct];
    // The coded blocks gathered for one kernel call: their coefficients, or
    // their sums.
    ReducedIdctBlock blocks[8];
    ReducedSumsBlock summed[8];
    int n = 0;
    const auto take = [&](int b, uint8_t* d, int s) {
      if constexpr (kSummed)
        summed[n++] = ReducedSumsBlock{mb.sums[b], d, s, vertical[b], mb.dc[b], mb.dcOnly[b]};
      else
        blocks[n++] = ReducedIdctBlock{mb.block[b], d, s, vertical[b], mb.dcOnly[b]};
    };
    for (int b = 0; b < 4 && !mFirst; ++b) {
      if (!(cbp & (0x20 >> b))) continue;
      if (framePic && mb.fieldDct)
        take(b, dst[0] + (b >> 1) * stride[0] + (b & 1) * bw, stride[0] * 2);
      else
        take(b, dst[0] + (b >> 1) * bh * stride[0] + (b & 1) * bw, stride[0]);
    }
    if (!mTo420) {
      for (int c = 1; c < 3; ++c) {
        const int b = 3 + c;
        if (cbp & (0x20 >> b)) take(b, dst[c], stride[c]);
      }
    } else {
      // 4:2:2 chroma taken to 4:2:0: two blocks of each chroma plane, one
      // above the other (or the two fields, with field DCT), taken to this
      // picture's chroma lines.
      const int cbp2 = intra ? 3 : mb.cbp2;
      const int bhC = 8 >> mL.chromaVShift;
      for (int c = 1; c < 3; ++c)
        for (int half = 0; half < 2; ++half) {
          const int b = 3 + c + 2 * half;
          if (!(half ? cbp2 & (2 >> (b - 6)) : cbp & (0x20 >> b))) continue;
          if (framePic && mb.fieldDct)
            take(b, dst[c] + half * stride[c], stride[c] * 2);
          else
            take(b, dst[c] + half * bhC * stride[c], stride[c]);
        }
    }
    if (!n) return;
    if constexpr (kSummed)
      mCtx.dsp->reducedSums.macroblock(summed, n, horizontal, !intra);
    else
      mCtx.dsp->reducedIdct.macroblock(blocks, n, horizontal, !intra);
  }

 private:
  const PictureContext& mCtx;
  const PictureContext::Averaging& mL;
  const Macroblock& mMb;
  const int mFirst;  // first plane reconstructed here
  const int mHs, mVs;
  const bool mTo420;
};

}  // namespace

void PrepareReconstruction(PictureContext& ctx) {
  PictureContext::Averaging& r = ctx.averaging;
  r.horizontal = HorizontalBasis(ctx.hShift);
  r.chromaVShift = ctx.vShift + (ctx.chromaTo420 ? 1 : 0);
  r.fields[0] = ctx.fieldMode;
  r.fields[1] = r.fields[2] = !ctx.seq->progressiveSequence && r.chromaVShift > 0;
  r.w[0] = 16 >> ctx.hShift;
  r.h[0] = 16 >> ctx.vShift;
  r.w[1] = r.w[2] = 8 >> ctx.hShift;
  r.h[1] = r.h[2] = 8 >> ctx.vShift;
  const bool framePic = ctx.pic->structure == kFramePicture;
  const int parity = ctx.pic->structure == kBottomField ? 1 : 0;
  for (int c = 0; c < 3; ++c) {
    const int s = ctx.target.stride[c];
    r.dst[c] = ctx.target.plane[c] + (framePic ? 0 : parity * s);
    r.dstStride[c] = framePic ? s : 2 * s;
    const int w = c ? ctx.frameWidth / 2 : ctx.frameWidth, h = c ? ctx.frameHeight / 2 : ctx.frameHeight;
    r.past[c] = ReducedPlane{ctx.past.plane[c], ctx.past.stride[c], w, h};
    r.future[c] = ReducedPlane{ctx.future.plane[c], ctx.future.stride[c], w, h};
    r.target[c] = ReducedPlane{ctx.target.plane[c], ctx.target.stride[c], w, h};
  }
  for (int fieldDct = 0; fieldDct < 2; ++fieldDct) VerticalBases(ctx, r, fieldDct, r.vertical[fieldDct]);
  // Small enough reductions take their blocks summed as they are read
  // (SummedBlocks in ReconInput.h), where the kernels do.
  const bool sums = ctx.dsp->reducedSums.inCoefficientLoops && ReducedSumsFit(ctx.hShift, ctx.vShift);
  r.sums = sums ? ReducedSumsOutputs(ctx.hShift, ctx.vShift) : 0;
  for (int fieldDct = 0; fieldDct < 2 && sums; ++fieldDct)
    for (int b = 0; b < 8; ++b)
      r.sumRows[fieldDct][b] = ReducedSumRows(ctx.pic->alternateScan, r.horizontal, r.vertical[fieldDct][b]);
}

void ReconstructReducedSize(const PictureContext& ctx, Macroblock& mb) {
  Reducer r(ctx, mb, false);
  r.Run<false>(mb);
}

void ReconstructSummed(const PictureContext& ctx, Macroblock& mb) {
  Reducer r(ctx, mb, false);
  r.Run<true>(mb);
}

void ReconstructChromaTo420(const PictureContext& ctx, Macroblock& mb) {
  Reducer r(ctx, mb, true);
  r.Run<false>(mb);
}

}  // namespace StreamDecoder
