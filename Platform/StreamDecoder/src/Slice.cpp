// Slice and macroblock syntax: turns the bits of one slice into Macroblock
// records (modes, vectors, dequantised coefficients) and hands each to the
// reconstruction.
#include <cstring>

#include "Decoder.h"
#include "Tables.h"
#include "Vlc.h"

namespace StreamDecoder {

namespace {

struct SliceState {
  const PictureContext* ctx;
  const VlcTables* vlc;
  int quantScale;
  // Quantiser matrix times scale in scan order, per matrix (intra luma,
  // intra chroma, non-intra luma, non-intra chroma), made when first needed
  // at each scale.
  int weightScale[4];
  int32_t weights[4][64];
  int dcPred[3];
  int pmv[2][2][2];  // [first/second][forward/backward][horizontal/vertical]
  const uint8_t* scan;
};

inline int Saturate(int v) { return v < -2048 ? -2048 : (v > 2047 ? 2047 : v); }

// The same where the value is nearly always in range already: one test on
// the common path.
inline int SaturateRare(int v) {
  if (__builtin_expect(static_cast<unsigned>(v + 2048) > 4095u, 0)) return v < 0 ? -2048 : 2047;
  return v;
}

// An escaped coefficient: 6 bits of run and 12 of signed level, from the
// cache (the caller ensured them).
inline bool Escape(BitReader& br, int& run, int& level) {
  run = static_cast<int>(br.PeekCached(6));
  level = static_cast<int>(br.PeekCached(18) & 0xFFF);
  br.SkipCached(18);
  level = (level ^ 0x800) - 0x800;
  return level != 0 && level != -2048;
}

const int32_t* Weights(SliceState& st, int kind) {
  int32_t* out = st.weights[kind];
  if (st.weightScale[kind] != st.quantScale) {
    const Sequence& seq = *st.ctx->seq;
    const uint8_t* m = kind == 0 ? seq.intraMatrix
                       : kind == 1 ? seq.chromaIntraMatrix
                       : kind == 2 ? seq.nonIntraMatrix
                                   : seq.chromaNonIntraMatrix;
    for (int i = 0; i < 64; ++i) out[i] = int32_t(m[st.scan[i]]) * st.quantScale;
    st.weightScale[kind] = st.quantScale;
  }
  return out;
}

bool QuantScale(const Picture& pic, int code, int& out) {
  if (code == 0) return false;
  out = pic.qScaleType ? kNonLinearQuantScale[code] : 2 * code;
  return true;
}

// One motion vector component (7.6.3.1 of the video syntax), from bits the
// caller has in the cache (at most 11 + 1 + 8).
// Inlined into the vector loops: the calls cost more than the decoding.
__attribute__((always_inline)) inline bool MotionComponent(BitReader& br, SliceState& st, int fCode, int prediction,
                                                           int& vector) {
  int magnitude;
  if (!st.vlc->motion.DecodeCachedRoot<kMotionRootBits>(br, magnitude)) return false;
  if (fCode < 1 || fCode > 9) return false;
  int rSize = fCode - 1;
  int delta = 0;
  if (magnitude != 0) {
    // The sign bit, then rSize bits of residual.
    const uint32_t bits = br.PeekCached(1 + rSize);
    br.SkipCached(1 + rSize);
    const bool negative = bits >> rSize;
    const int residual = static_cast<int>(bits & ((1u << rSize) - 1));
    delta = ((magnitude - 1) << rSize) + residual + 1;
    if (negative) delta = -delta;
  }
  int f = 1 << rSize;
  int low = -16 * f, high = 16 * f - 1, range = 32 * f;
  int v = prediction + delta;
  if (v < low) v += range;
  else if (v > high) v -= range;
  vector = v;
  return true;
}

// bothPredictors: a lone vector sets the second predictor too (stored from
// the register, not copied back out of the first, whose just-written halves
// a wider load would have to wait for).
__attribute__((always_inline)) inline bool MotionVector(BitReader& br, SliceState& st, Macroblock& mb, int r, int s,
                                                        bool fieldFormat, bool dualPrime, bool bothPredictors) {
  const Picture& pic = *st.ctx->pic;
  bool halveVertical = fieldFormat && pic.structure == kFramePicture;
  // Both components and their dual-prime differentials: at most 44 bits.
  br.Ensure(48);
  for (int t = 0; t < 2; ++t) {
    int pred = st.pmv[r][s][t];
    if (t == 1 && halveVertical) pred >>= 1;
    int v;
    if (!MotionComponent(br, st, pic.fCode[s][t], pred, v)) return false;
    mb.mv[r][s][t] = v;
    const int predictor = (t == 1 && halveVertical) ? v * 2 : v;
    st.pmv[r][s][t] = predictor;
    if (bothPredictors) st.pmv[1][s][t] = predictor;
    if (dualPrime) {
      int d;
      if (!st.vlc->dmv.DecodeCached(br, d)) return false;
      mb.dmv[t] = d;
    }
  }
  return true;
}

bool MotionVectors(BitReader& br, SliceState& st, Macroblock& mb, int s) {
  const bool framePic = st.ctx->pic->structure == kFramePicture;
  int count;
  bool fieldFormat, dualPrime = mb.motionType == 3;
  if (framePic) {
    count = mb.motionType == 1 ? 2 : 1;
    fieldFormat = mb.motionType != 2;
  } else {
    count = mb.motionType == 2 ? 2 : 1;
    fieldFormat = true;
  }
  if (count == 1) {
    if (fieldFormat && !dualPrime) mb.fieldSelect[0][s] = static_cast<int>(br.Get1());
    if (!MotionVector(br, st, mb, 0, s, fieldFormat, dualPrime, true)) return false;
  } else {
    mb.fieldSelect[0][s] = static_cast<int>(br.Get1());
    if (!MotionVector(br, st, mb, 0, s, fieldFormat, false, false)) return false;
    mb.fieldSelect[1][s] = static_cast<int>(br.Get1());
    if (!MotionVector(br, st, mb, 1, s, fieldFormat, false, false)) return false;
  }
  return true;
}

bool IntraBlock(BitReader& br, SliceState& st, Macroblock& mb, int b) {
  const PictureContext& ctx = *st.ctx;
  const Picture& pic = *ctx.pic;
  const int cc = b < 4 ? 0 : 1 + ((b - 4) & 1);  // Cb, Cr, then 4:2:2's second Cb, Cr
  // The size code and up to 11 bits of difference.
  br.Ensure(32);
  int size;
  if (cc == 0 ? !st.vlc->dcLuma.DecodeCachedRoot<kDcLumaRootBits>(br, size)
              : !st.vlc->dcChroma.DecodeCachedRoot<kDcChromaRootBits>(br, size))
    return false;
  int diff = 0;
  if (size) {
    int bits = static_cast<int>(br.PeekCached(size));
    br.SkipCached(size);
    diff = bits < (1 << (size - 1)) ? bits + 1 - (1 << size) : bits;
  }
  st.dcPred[cc] += diff;
  int16_t* blk = mb.block[b];
  int sum = Saturate(st.dcPred[cc] * ctx.intraDcMult);
  blk[0] = static_cast<int16_t>(sum);
  const int32_t* wq = Weights(st, cc == 0 ? 0 : 1);
  const VlcTable& table = pic.intraVlcFormat ? st.vlc->dctOneSigned : st.vlc->dctZeroSigned;
  const uint8_t* scan = st.scan;
  int i = 0;
  for (;;) {
    // One refill covers the longest code with its sign, or an escape.
    br.Ensure(32);
    int value;
    if (!table.DecodeCachedRoot<kDctSignedRootBits>(br, value)) return false;
    int run = DctRun(value), level;
    if (__builtin_expect(run >= kDctEob, 0)) {
      if (run == kDctEob) break;
      if (!Escape(br, run, level)) return false;
    } else {
      level = DctLevel(value);
    }
    i += run + 1;
    if (i > 63) return false;
    const int v = SaturateRare((level * 2 * wq[i]) / 32);
    blk[scan[i]] = static_cast<int16_t>(v);
    sum += v;
  }
  if (!(sum & 1)) blk[63] ^= 1;
  mb.dcOnly[b] = i == 0 && blk[63] == 0;
  return !br.Overrun();
}

bool NonIntraBlock(BitReader& br, SliceState& st, Macroblock& mb, int b) {
  const int cc = b < 4 ? 0 : 1;
  int16_t* blk = mb.block[b];
  const int32_t* wq = Weights(st, cc == 0 ? 2 : 3);
  const uint8_t* scan = st.scan;
  const VlcTable& table = st.vlc->dctZeroNonIntra;
  int sum = 0;
  int i = -1;
  int value;
  // The first coefficient has a table of its own ("1 s" is run 0, level 1,
  // and no end of block comes). Both tables give 2 * level + sign(level).
  br.Ensure(32);
  if (!st.vlc->dctZeroFirst.DecodeCachedRoot<kDctSignedRootBits>(br, value)) return false;
  for (;;) {
    int run = DctRun(value), factor;
    if (__builtin_expect(run >= kDctEob, 0)) {
      if (run == kDctEob) break;
      int level;
      if (!Escape(br, run, level)) return false;
      factor = 2 * level + (level > 0 ? 1 : -1);
    } else {
      factor = DctLevel(value);
    }
    i += run + 1;
    if (i > 63) return false;
    const int v = SaturateRare((factor * wq[i]) / 32);
    blk[scan[i]] = static_cast<int16_t>(v);
    sum += v;
    // One refill covers the longest code with its sign, or an escape.
    br.Ensure(32);
    if (!table.DecodeCachedRoot<kDctSignedRootBits>(br, value)) return false;
  }
  if (!(sum & 1)) blk[63] ^= 1;
  mb.dcOnly[b] = i == 0 && st.scan[0] == 0 && blk[63] == 0;
  return !br.Overrun();
}

void ResetDc(SliceState& st) {
  int v = 1 << (7 + st.ctx->pic->intraDcPrecision);
  st.dcPred[0] = st.dcPred[1] = st.dcPred[2] = v;
}

int CurrentParity(const Picture& pic) { return pic.structure == kBottomField ? 1 : 0; }

// A macroblock that reuses or zeroes the prediction, as a skipped one does.
void PredictOnly(const PictureContext& ctx, Macroblock& mb) {
  mb.cbp = mb.cbp2 = 0;
  ReconstructMacroblock(ctx, mb);
}

}  // namespace

bool DecodeSlice(const PictureContext& ctx, const uint8_t* data, size_t size, int sliceCode) {
  const Picture& pic = *ctx.pic;
  const Sequence& seq = *ctx.seq;
  BitReader br(data, size);
  SliceState st;
  st.ctx = &ctx;
  st.vlc = &GetVlcTables();
  st.scan = pic.alternateScan ? kAlternateScan : kZigzagScan;
  for (int& scale : st.weightScale) scale = -1;
  std::memset(st.pmv, 0, sizeof(st.pmv));
  ResetDc(st);

  int row = sliceCode - 1;
  if (seq.verticalSize > 2800) row += static_cast<int>(br.Get(3)) << 7;
  if (row >= ctx.mbHeight) return false;
  if (!QuantScale(pic, static_cast<int>(br.Get(5)), st.quantScale)) return false;
  if (br.Peek(1)) {
    br.Skip(9);
    while (br.Get1()) {
      br.Skip(8);
      if (br.Overrun()) return false;
    }
  } else {
    br.Skip(1);
  }

  const bool framePic = pic.structure == kFramePicture;
  const int parity = CurrentParity(pic);
  const int blocks = seq.chromaFormat == 2 ? 8 : 6;
  uint8_t* done = ctx.mbDone->data() + size_t(row) * ctx.mbWidth;
  Macroblock mb;
  Macroblock prev;  // last decoded macroblock, for skipped ones in B pictures
  bool havePrev = false;
  int mbx = -1;

  for (;;) {
    // macroblock_address_increment, with escapes
    int increment = 0;
    for (;;) {
      // Enough for the increment, and after it for the macroblock type.
      br.Ensure(32);
      int v;
      if (!st.vlc->mba.DecodeCachedRoot<kMbaRootBits>(br, v) || br.Overrun()) return false;
      if (v == kMbaEscape) {
        increment += 33;
      } else if (v != kMbaStuffing) {
        increment += v;
        break;
      }
    }
    if (mbx < 0) {
      mbx = increment - 1;
    } else {
      // Skipped macroblocks between the last one and this.
      if (mbx + increment >= ctx.mbWidth) return false;
      if (increment > 1) {
        if (pic.codingType == kCodingI) return false;
        Macroblock skip;
        if (pic.codingType == kCodingP) {
          skip.type = kMbForward;
          skip.motionType = framePic ? 2 : 1;
          skip.fieldSelect[0][0] = parity;
          std::memset(st.pmv, 0, sizeof(st.pmv));
        } else {
          if (!havePrev || (prev.type & kMbIntra)) return false;
          // Same directions as the previous macroblock, predicted whole with
          // the current vector predictors (which hold frame units).
          skip.type = prev.type & (kMbForward | kMbBackward);
          skip.motionType = framePic ? 2 : 1;
          for (int s = 0; s < 2; ++s) {
            skip.mv[0][s][0] = st.pmv[0][s][0];
            skip.mv[0][s][1] = st.pmv[0][s][1];
            skip.fieldSelect[0][s] = prev.fieldSelect[0][s];
          }
        }
        ResetDc(st);
        for (int k = 1; k < increment; ++k) {
          skip.x = mbx + k;
          skip.y = row;
          PredictOnly(ctx, skip);
          done[skip.x] = 1;
        }
      }
      mbx += increment;
    }
    if (mbx >= ctx.mbWidth) return false;

    // macroblock_modes
    int type;
    if (pic.codingType == kCodingI) {
      if (!st.vlc->mbTypeI.Decode(br, type)) return false;
    } else {
      const VlcTable& typeTable = pic.codingType == kCodingP ? st.vlc->mbTypeP : st.vlc->mbTypeB;
      if (!typeTable.DecodeCachedRoot<kMbTypeRootBits>(br, type)) return false;
    }
    mb.x = mbx;
    mb.y = row;
    mb.type = type;
    mb.fieldDct = false;
    std::memset(mb.mv, 0, sizeof(mb.mv));
    std::memset(mb.fieldSelect, 0, sizeof(mb.fieldSelect));
    mb.dmv[0] = mb.dmv[1] = 0;
    const bool intra = type & kMbIntra;
    if (type & (kMbForward | kMbBackward)) {
      if (framePic && pic.framePredFrameDct) {
        mb.motionType = 2;
      } else {
        mb.motionType = static_cast<int>(br.Get(2));
        if (mb.motionType == 0) return false;
        if (mb.motionType == 3 && (pic.codingType != kCodingP || (type & kMbBackward))) return false;
      }
    } else {
      mb.motionType = framePic ? 2 : 1;
      mb.fieldSelect[0][0] = parity;
    }
    if (framePic && !pic.framePredFrameDct && (intra || (type & kMbPattern))) mb.fieldDct = br.Get1();
    if (type & kMbQuant) {
      if (!QuantScale(pic, static_cast<int>(br.Get(5)), st.quantScale)) return false;
    }

    if (intra) {
      if (pic.concealmentMotionVectors) {
        mb.motionType = framePic ? 2 : 1;
        if (!MotionVectors(br, st, mb, 0)) return false;
        if (!br.Get1()) return false;  // marker
      } else {
        std::memset(st.pmv, 0, sizeof(st.pmv));
      }
      mb.cbp = 0x3F;
      mb.cbp2 = blocks > 6 ? 3 : 0;
      for (int b = 0; b < blocks; ++b) {
        if (!IntraBlock(br, st, mb, b)) {
          std::memset(mb.block, 0, sizeof(mb.block));
          return false;
        }
      }
    } else {
      ResetDc(st);
      if (type & kMbForward) {
        if (!MotionVectors(br, st, mb, 0)) return false;
      } else if (pic.codingType == kCodingP) {
        std::memset(st.pmv, 0, sizeof(st.pmv));
        mb.type |= kMbForward;  // predicted from the past reference with a zero vector
      }
      if ((type & kMbBackward) && !MotionVectors(br, st, mb, 1)) return false;
      mb.cbp = mb.cbp2 = 0;
      if (type & kMbPattern) {
        br.Ensure(kCbpRootBits);
        if (!st.vlc->cbp.DecodeCachedRoot<kCbpRootBits>(br, mb.cbp)) return false;
        if (blocks > 6) mb.cbp2 = static_cast<int>(br.Get(2));
      }
      for (int b = 0; b < blocks; ++b) {
        if (b < 6 ? mb.cbp & (0x20 >> b) : mb.cbp2 & (2 >> (b - 6))) {
          if (!NonIntraBlock(br, st, mb, b)) {
            std::memset(mb.block, 0, sizeof(mb.block));
            return false;
          }
        }
      }
    }
    if (br.Overrun()) {
      std::memset(mb.block, 0, sizeof(mb.block));
      return false;
    }
    ReconstructMacroblock(ctx, mb);
    done[mbx] = 1;
    prev.type = mb.type;
    prev.motionType = mb.motionType;
    std::memcpy(prev.mv, mb.mv, sizeof(mb.mv));
    std::memcpy(prev.fieldSelect, mb.fieldSelect, sizeof(mb.fieldSelect));
    havePrev = true;

    // The slice ends where 23 zero bits (the next start code or the end) follow.
    if (br.Peek(23) == 0) return true;
  }
}

}  // namespace StreamDecoder
