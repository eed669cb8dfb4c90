// Reconstruction of a macroblock from its Macroblock record at full size:
// prediction from the reference planes, then the inverse DCT of each coded
// block. Reads no bits.
#include "Recon.h"

#include <algorithm>
#include <cstring>

#include "Idct.h"
#include "MotionComp.h"
#include "Prefetch.h"
#include "VlcCodes.h"

namespace StreamDecoder {

namespace {

// Plane c of frame f as the current picture addresses it: the whole frame,
// or the field of the given parity.
RefPlane PlaneOf(const PictureContext& ctx, const Frame& f, int c, int field /* -1 frame, 0 top, 1 bottom */) {
  int w = c ? ctx.frameWidth / 2 : ctx.frameWidth;
  int h = c ? ctx.frameHeight / 2 : ctx.frameHeight;
  if (field < 0) return RefPlane{f.plane[c], f.stride[c], w, h};
  return RefPlane{f.plane[c] + (field ? f.stride[c] : 0), f.stride[c] * 2, w, h / 2};
}

// Prediction of one area of the macroblock: luma rectangle at (lx, ly) of
// size 16 x lh in the destination plane set, chroma at half that.
struct Area {
  uint8_t* dst[3];
  int dstStride[3];
  int lx, ly;  // luma position of the area in the reference plane's lines
  int lh;      // luma height
};

void PredictArea(const PictureContext& ctx, const Area& a, const RefPlane ref[3], const int* v, bool average) {
  int vx = v[0], vy = v[1];
  PredictBlock(a.dst[0], a.dstStride[0], ref[0], a.lx + (vx >> 1), a.ly + (vy >> 1), vx & 1, vy & 1, 16, a.lh,
               average, ctx.dsp);
  int cx = vx / 2, cy = vy / 2;
  PredictChroma(a.dst[1], a.dst[2], a.dstStride[1], a.dstStride[2], ref[1], ref[2], a.lx / 2 + (cx >> 1),
                a.ly / 2 + (cy >> 1), cx & 1, cy & 1, a.lh / 2, average, ctx.dsp);
}

void RefPlanes(const PictureContext& ctx, const Frame& f, int field, RefPlane out[3]) {
  for (int c = 0; c < 3; ++c) out[c] = PlaneOf(ctx, f, c, field);
}

// Vector for the opposite-parity prediction of a dual-prime macroblock.
void DualPrimeVector(const int* v, const int* dmv, int m, int e, int* out) {
  out[0] = ((v[0] * m + (v[0] > 0)) >> 1) + dmv[0];
  out[1] = ((v[1] * m + (v[1] > 0)) >> 1) + e + dmv[1];
}

void PredictFramePicture(const PictureContext& ctx, const Macroblock& mb, uint8_t* const dst[3], const int* stride) {
  const Picture& pic = *ctx.pic;
  bool average = false;
  for (int s = 0; s < 2; ++s) {
    if (!(mb.type & (s ? kMbBackward : kMbForward))) continue;
    const Frame& ref = s ? ctx.future : ctx.past;
    if (mb.motionType == kMotionFrame) {
      RefPlane planes[3];
      RefPlanes(ctx, ref, -1, planes);
      Area a{{dst[0], dst[1], dst[2]}, {stride[0], stride[1], stride[2]}, mb.x * 16, mb.y * 16, 16};
      PredictArea(ctx, a, planes, mb.mv[0][s], average);
    } else if (mb.motionType == kMotionField) {
      for (int p = 0; p < 2; ++p) {
        RefPlane planes[3];
        RefPlanes(ctx, ref, mb.fieldSelect[p][s], planes);
        Area a{{dst[0] + p * stride[0], dst[1] + p * stride[1], dst[2] + p * stride[2]},
               {stride[0] * 2, stride[1] * 2, stride[2] * 2},
               mb.x * 16,
               mb.y * 8,
               8};
        PredictArea(ctx, a, planes, mb.mv[p][s], average);
      }
    } else {
      // Dual prime: each field averages its same-parity prediction with one
      // from the other field at a derived vector.
      const int mTopFromBottom = pic.topFieldFirst ? 1 : 3;
      const int mBottomFromTop = pic.topFieldFirst ? 3 : 1;
      for (int p = 0; p < 2; ++p) {
        Area a{{dst[0] + p * stride[0], dst[1] + p * stride[1], dst[2] + p * stride[2]},
               {stride[0] * 2, stride[1] * 2, stride[2] * 2},
               mb.x * 16,
               mb.y * 8,
               8};
        RefPlane same[3], other[3];
        RefPlanes(ctx, ref, p, same);
        RefPlanes(ctx, ref, 1 - p, other);
        int dv[2];
        DualPrimeVector(mb.mv[0][0], mb.dmv, p ? mBottomFromTop : mTopFromBottom, p ? 1 : -1, dv);
        PredictArea(ctx, a, same, mb.mv[0][0], false);
        PredictArea(ctx, a, other, dv, true);
      }
    }
    average = true;
  }
}

// One direction's prediction of a macroblock area without the area and plane
// records of the general path: luma 16 x lh from (x, y) plus the vector in
// the reference lines, both chroma blocks 8 x lh / 2 at half that.
__attribute__((always_inline)) inline void PredictLines(const Dsp& dsp, uint8_t* const dst[3], int lumaStride,
                                                        int chromaStride, const RefPlane& luma, const RefPlane& cb,
                                                        const RefPlane& cr, int lx, int ly, int lh, const int* v,
                                                        bool average) {
  const int vx = v[0], vy = v[1];
  const int x = lx + (vx >> 1), y = ly + (vy >> 1), hx = vx & 1, hy = vy & 1;
  const int cvx = vx / 2, cvy = vy / 2;
  const int cx = lx / 2 + (cvx >> 1), cy = ly / 2 + (cvy >> 1), chx = cvx & 1, chy = cvy & 1, ch = lh / 2;
  if (x >= 0 && y >= 0 && x + 16 + hx <= luma.width && y + lh + hy <= luma.height)
    dsp.mc.block[average][0][hx * 2 + hy](dst[0], lumaStride, luma.base + std::ptrdiff_t(y) * luma.stride + x,
                                          luma.stride, lh);
  else
    PredictBlockSlow(dst[0], lumaStride, luma, x, y, hx, hy, 16, lh, average, &dsp);
  if (cb.stride == cr.stride && cx >= 0 && cy >= 0 && cx + 8 + chx <= cb.width && cy + ch + chy <= cb.height) {
    const std::ptrdiff_t offset = std::ptrdiff_t(cy) * cb.stride + cx;
    dsp.mc.pair[average][chx * 2 + chy](dst[1], dst[2], chromaStride, cb.base + offset, cr.base + offset, cb.stride,
                                        ch);
  } else {
    PredictChromaSlow(dst[1], dst[2], chromaStride, chromaStride, cb, cr, cx, cy, chx, chy, ch, average, &dsp);
  }
}

// The commonest macroblocks, a frame picture's frame and field vectors, by
// PredictLines; dual prime, and a target whose chroma planes differ in line
// step, by the general path.
void PredictFramePictureLines(const PictureContext& ctx, const Macroblock& mb, uint8_t* const dst[3],
                              const int* stride) {
  if (mb.motionType == kMotionDualPrime || stride[1] != stride[2]) {
    PredictFramePicture(ctx, mb, dst, stride);
    return;
  }
  const int w = ctx.frameWidth, h = ctx.frameHeight;
  bool average = false;
  for (int s = 0; s < 2; ++s) {
    if (!(mb.type & (s ? kMbBackward : kMbForward))) continue;
    const Frame& ref = s ? ctx.future : ctx.past;
    if (mb.motionType == kMotionFrame) {
      const RefPlane luma{ref.plane[0], ref.stride[0], w, h};
      const RefPlane cb{ref.plane[1], ref.stride[1], w / 2, h / 2}, cr{ref.plane[2], ref.stride[2], w / 2, h / 2};
      PredictLines(*ctx.dsp, dst, stride[0], stride[1], luma, cb, cr, mb.x * 16, mb.y * 16, 16, mb.mv[0][s], average);
    } else {
      for (int p = 0; p < 2; ++p) {
        const int fs = mb.fieldSelect[p][s];
        const RefPlane luma{ref.plane[0] + fs * ref.stride[0], ref.stride[0] * 2, w, h / 2};
        const RefPlane cb{ref.plane[1] + fs * ref.stride[1], ref.stride[1] * 2, w / 2, h / 4};
        const RefPlane cr{ref.plane[2] + fs * ref.stride[2], ref.stride[2] * 2, w / 2, h / 4};
        uint8_t* const field[3] = {dst[0] + p * stride[0], dst[1] + p * stride[1], dst[2] + p * stride[2]};
        PredictLines(*ctx.dsp, field, stride[0] * 2, stride[1] * 2, luma, cb, cr, mb.x * 16, mb.y * 8, 8, mb.mv[p][s],
                     average);
      }
    }
    average = true;
  }
}

// Field picture: the reference for field select fs, in direction s. The
// second field of a P frame may predict from the first field of its own
// frame; without a past picture that field is its only reference, so a
// select of its own parity (never valid, and a read of the lines being
// decoded, by other slice threads too) takes the first field as well.
const Frame& FieldReference(const PictureContext& ctx, int s, int& fs) {
  const int parity = ctx.pic->structure == kBottomField ? 1 : 0;
  if (s == 0 && ctx.secondField && ctx.pic->codingType == kCodingP && (fs != parity || !ctx.hasPast)) {
    fs = 1 - parity;
    return ctx.target;
  }
  return s ? ctx.future : ctx.past;
}

void PredictFieldPicture(const PictureContext& ctx, const Macroblock& mb, uint8_t* const dst[3], const int* stride) {
  const int parity = ctx.pic->structure == kBottomField ? 1 : 0;
  bool average = false;
  for (int s = 0; s < 2; ++s) {
    if (!(mb.type & (s ? kMbBackward : kMbForward))) continue;
    if (mb.motionType == kMotionField || mb.motionType == kMotion16x8) {
      const int parts = mb.motionType == kMotion16x8 ? 2 : 1;
      for (int p = 0; p < parts; ++p) {
        RefPlane planes[3];
        int fs = mb.fieldSelect[p][s];
        const Frame& ref = FieldReference(ctx, s, fs);
        RefPlanes(ctx, ref, fs, planes);
        const int lh = 16 / parts;
        Area a{{dst[0] + p * lh * stride[0], dst[1] + p * (lh / 2) * stride[1], dst[2] + p * (lh / 2) * stride[2]},
               {stride[0], stride[1], stride[2]},
               mb.x * 16,
               mb.y * 16 + p * lh,
               lh};
        PredictArea(ctx, a, planes, mb.mv[p][s], average);
      }
    } else {
      Area a{{dst[0], dst[1], dst[2]}, {stride[0], stride[1], stride[2]}, mb.x * 16, mb.y * 16, 16};
      RefPlane same[3], other[3];
      int fsSame = parity, fsOther = 1 - parity;
      const Frame& refSame = FieldReference(ctx, 0, fsSame);
      const Frame& refOther = FieldReference(ctx, 0, fsOther);
      RefPlanes(ctx, refSame, fsSame, same);
      RefPlanes(ctx, refOther, fsOther, other);
      int dv[2];
      DualPrimeVector(mb.mv[0][0], mb.dmv, 1, parity ? 1 : -1, dv);
      PredictArea(ctx, a, same, mb.mv[0][0], false);
      PredictArea(ctx, a, other, dv, true);
    }
    average = true;
  }
}

// The macroblock's top-left sample in each plane of the target, and the line
// step of the picture.
void TargetOf(const PictureContext& ctx, const Macroblock& mb, uint8_t* dst[3], int stride[3]) {
  const bool framePic = ctx.pic->structure == kFramePicture;
  const int parity = ctx.pic->structure == kBottomField ? 1 : 0;
  for (int c = 0; c < 3; ++c) {
    int s = ctx.target.stride[c];
    uint8_t* base = ctx.target.plane[c];
    if (!framePic) {
      base += parity * s;
      s *= 2;
    }
    int size = c ? 8 : 16;
    dst[c] = base + std::ptrdiff_t(mb.y * size) * s + mb.x * size;
    stride[c] = s;
  }
}

// The target lines a few macroblocks ahead, a share of them at each
// macroblock. A recycled picture's lines are long out of the caches, and a
// macroblock writes 32 of them at once, too many misses at a time for the
// processor to keep in flight; asked for ahead, a few at a time, they are
// there when the writes come. A luma line holds four macroblocks' samples
// and a chroma line eight, so each macroblock asks for a quarter of the
// luma rows of the line two lines ahead, and an eighth of the chroma rows
// likewise; past the row's end, for the next row's first. (Measured on a
// low-motion camera clip into recycled pictures: 0.89-0.91x the time of
// asking for each macroblock's own 32 lines as it begins, 0.95-0.99x in
// reused ones; 0.99-1.01x on 35-50 Mbit/s streams.)
constexpr int kLumaAhead = 8, kChromaAhead = 16;  // macroblocks: two lines of each

// The macroblock ahead macroblocks after (x, y) in the picture's order, in
// (xa, ya), or in a picture narrower than that, the next row's last; false
// past the picture's last row.
bool MacroblockAhead(const PictureContext& ctx, int x, int y, int ahead, int& xa, int& ya) {
  xa = x + ahead;
  ya = y;
  if (xa >= ctx.mbWidth) {
    xa = std::min(xa - ctx.mbWidth, ctx.mbWidth - 1);
    ++ya;
  }
  return ya < ctx.mbHeight;
}

void PrefetchTargetAhead(const PictureContext& ctx, int x, int y) {
  const bool field = ctx.pic->structure != kFramePicture;
  const int parity = ctx.pic->structure == kBottomField ? 1 : 0;
  int xa, ya;
  if (MacroblockAhead(ctx, x, y, kLumaAhead, xa, ya)) {
    const std::ptrdiff_t st = std::ptrdiff_t(ctx.target.stride[0]) << field;
    const uint8_t* p = ctx.target.plane[0] + parity * ctx.target.stride[0] + (ya * 16 + (x & 3) * 4) * st + xa * 16;
    PrefetchLine(p);
    PrefetchLine(p + st);
    PrefetchLine(p + 2 * st);
    PrefetchLine(p + 3 * st);
  }
  int xc, yc;
  if (MacroblockAhead(ctx, x, y, kChromaAhead, xc, yc))
    for (int c = 1; c < 3; ++c) {
      const std::ptrdiff_t st = std::ptrdiff_t(ctx.target.stride[c]) << field;
      PrefetchLine(ctx.target.plane[c] + parity * ctx.target.stride[c] + (yc * 8 + (x & 7)) * st + xc * 8);
    }
}

// Below this many coded bytes per macroblock a frame's macroblocks are
// mostly skipped or nearly empty: too little parsing to hide a request for
// a macroblock's own reference lines behind, and those requests cost more
// than they save (measured on a low-motion camera clip: 1.18x with them at
// 2-9 bytes per macroblock; on 35-50 Mbit/s streams, 13-47 bytes per
// macroblock, 0.95x). Such frames ask for reference lines ahead instead,
// as for the target (PrefetchReferenceAhead).
constexpr int kPrefetchBytesPerMb = 8;

// The reference lines a 16- or 8-wide block at (x, y), h lines and one more
// for a half-sample vector, reads: the start of each line and, where the
// line crosses into the next cache line, its end. Clamped to the plane as
// the prediction's edge repeat is.
void PrefetchBlock(const RefPlane& ref, int x, int y, int w, int h) {
  const int x0 = Clamp(x, 0, ref.width - 1), x1 = Clamp(x + w, 0, ref.width - 1);
  const int y0 = Clamp(y, 0, ref.height - 1), y1 = Clamp(y + h, 0, ref.height - 1);
  const uint8_t* line = ref.base + std::ptrdiff_t(y0) * ref.stride;
  for (int r = y0; r <= y1; ++r, line += ref.stride) {
    PrefetchLine(line + x0);
    if (((reinterpret_cast<uintptr_t>(line + x0) ^ reinterpret_cast<uintptr_t>(line + x1)) >> 6) != 0)
      PrefetchLine(line + x1);
  }
}

// One vector's reference lines: luma 16 x lh at (lx, ly) plus the vector,
// chroma at half that.
void PrefetchVector(const RefPlane planes[3], int lx, int ly, int lh, const int* v) {
  PrefetchBlock(planes[0], lx + (v[0] >> 1), ly + (v[1] >> 1), 16, lh);
  const int cx = v[0] / 2, cy = v[1] / 2;
  for (int c = 1; c < 3; ++c) PrefetchBlock(planes[c], lx / 2 + (cx >> 1), ly / 2 + (cy >> 1), 8, lh / 2);
}

// The reference lines of a macroblock with coded blocks: reading its
// coefficients leaves them time to arrive. Dual prime is left to the
// caches. Out of line, so that PrefetchMacroblock stays a leaf for the
// frames that do without.
__attribute__((noinline)) void PrefetchPrediction(const PictureContext& ctx, const Macroblock& mb) {
  if (!(mb.type & kMbPattern) || (mb.type & kMbIntra) || mb.motionType == kMotionDualPrime) return;
  const bool framePic = ctx.pic->structure == kFramePicture;
  for (int s = 0; s < 2; ++s) {
    if (!(mb.type & (s ? kMbBackward : kMbForward))) continue;
    RefPlane planes[3];
    if (framePic && mb.motionType == kMotionFrame) {
      RefPlanes(ctx, s ? ctx.future : ctx.past, -1, planes);
      PrefetchVector(planes, mb.x * 16, mb.y * 16, 16, mb.mv[0][s]);
    } else if (framePic) {
      for (int p = 0; p < 2; ++p) {
        RefPlanes(ctx, s ? ctx.future : ctx.past, mb.fieldSelect[p][s], planes);
        PrefetchVector(planes, mb.x * 16, mb.y * 8, 8, mb.mv[p][s]);
      }
    } else {
      const int parts = mb.motionType == kMotion16x8 ? 2 : 1, lh = 16 / parts;
      for (int p = 0; p < parts; ++p) {
        int fs = mb.fieldSelect[p][s];
        RefPlanes(ctx, FieldReference(ctx, s, fs), fs, planes);
        PrefetchVector(planes, mb.x * 16, mb.y * 16 + p * lh, lh, mb.mv[p][s]);
      }
    }
  }
}

// The same share of a frame reference's lines as PrefetchTargetAhead asks
// for of the target, displaced by the vector of the macroblock at (x, y):
// in the sparse frames that take this, the macroblocks ahead mostly move
// alike, and most are skipped, copies that read their reference lines at
// once. (On a low-motion camera clip, in recycled pictures 0.84-0.89x the
// time without, in reused ones 0.87-0.90x; dense frames keep asking for
// each coded macroblock's own lines, where this measured 1.01-1.02x.)
// Frame pictures' frame references only; field pictures leave it.
void PrefetchReferenceAhead(const PictureContext& ctx, const Frame& f, int x, int y, const int* v) {
  RefPlane planes[3];
  RefPlanes(ctx, f, -1, planes);
  int xa, ya;
  if (MacroblockAhead(ctx, x, y, kLumaAhead, xa, ya)) {
    const RefPlane& r = planes[0];
    const int px = Clamp(xa * 16 + (v[0] >> 1), 0, r.width - 1);
    for (int k = 0; k < 4; ++k) {
      const int py = Clamp(ya * 16 + (x & 3) * 4 + k + (v[1] >> 1), 0, r.height - 1);
      PrefetchLine(r.base + std::ptrdiff_t(py) * r.stride + px);
    }
  }
  int xc, yc;
  if (MacroblockAhead(ctx, x, y, kChromaAhead, xc, yc))
    for (int c = 1; c < 3; ++c) {
      const RefPlane& r = planes[c];
      const int px = Clamp(xc * 8 + ((v[0] / 2) >> 1), 0, r.width - 1);
      const int py = Clamp(yc * 8 + (x & 7) + ((v[1] / 2) >> 1), 0, r.height - 1);
      PrefetchLine(r.base + std::ptrdiff_t(py) * r.stride + px);
    }
}

}  // namespace

bool PrefetchesReferences(uint32_t frameBytes, int macroblocks) {
  return frameBytes >= uint32_t(kPrefetchBytesPerMb) * uint32_t(macroblocks);
}

void PrefetchMacroblock(const PictureContext& ctx, const Macroblock& mb) {
  if (ctx.ReducedSize()) return;
  PrefetchTargetAhead(ctx, mb.x, mb.y);
  if (ctx.prefetchReferences)
    PrefetchPrediction(ctx, mb);
  else if (ctx.pic->structure == kFramePicture && !(mb.type & kMbIntra))
    for (int s = 0; s < 2; ++s)
      if (mb.type & (s ? kMbBackward : kMbForward))
        PrefetchReferenceAhead(ctx, s ? ctx.future : ctx.past, mb.x, mb.y, mb.mv[0][s]);
}

void ReconstructMacroblock(const PictureContext& ctx, Macroblock& mb) {
  if (ctx.ReducedSize()) {
    ReconstructReducedSize(ctx, mb);
    return;
  }
  const bool framePic = ctx.pic->structure == kFramePicture;
  uint8_t* dst[3];
  int stride[3];
  TargetOf(ctx, mb, dst, stride);

  if (mb.type & kMbIntra) {
    for (int b = 0; b < 4; ++b) {
      uint8_t* d =
          mb.fieldDct ? dst[0] + (b >> 1) * stride[0] + (b & 1) * 8 : dst[0] + (b >> 1) * 8 * stride[0] + (b & 1) * 8;
      int ds = mb.fieldDct ? stride[0] * 2 : stride[0];
      if (mb.dcOnly[b])
        ctx.dsp->idct.putDc(mb.block[b], d, ds);
      else
        ctx.dsp->idct.put(mb.block[b], d, ds);
    }
    for (int c = 1; c < 3 && !ctx.chromaTo420; ++c) {
      int b = 3 + c;
      if (mb.dcOnly[b])
        ctx.dsp->idct.putDc(mb.block[b], dst[c], stride[c]);
      else
        ctx.dsp->idct.put(mb.block[b], dst[c], stride[c]);
    }
    if (ctx.chromaTo420) ReconstructChromaTo420(ctx, mb);
    return;
  }

  if (framePic)
    PredictFramePictureLines(ctx, mb, dst, stride);
  else
    PredictFieldPicture(ctx, mb, dst, stride);
  // 4:2:2 chroma taken to 4:2:0: predicted as 4:2:0 chroma (the vector
  // halved down too), its residual taken to 4:2:0 lines.
  if (ctx.chromaTo420) ReconstructChromaTo420(ctx, mb);

  if (!mb.cbp) return;
  for (int b = 0; b < 4; ++b) {
    if (!(mb.cbp & (0x20 >> b))) continue;
    uint8_t* d =
        mb.fieldDct ? dst[0] + (b >> 1) * stride[0] + (b & 1) * 8 : dst[0] + (b >> 1) * 8 * stride[0] + (b & 1) * 8;
    int ds = mb.fieldDct ? stride[0] * 2 : stride[0];
    if (mb.dcOnly[b])
      ctx.dsp->idct.addDc(mb.block[b], d, ds);
    else
      ctx.dsp->idct.add(mb.block[b], d, ds);
  }
  for (int c = 1; c < 3 && !ctx.chromaTo420; ++c) {
    int b = 3 + c;
    if (!(mb.cbp & (0x20 >> b))) continue;
    if (mb.dcOnly[b])
      ctx.dsp->idct.addDc(mb.block[b], dst[c], stride[c]);
    else
      ctx.dsp->idct.add(mb.block[b], dst[c], stride[c]);
  }
}

}  // namespace StreamDecoder
