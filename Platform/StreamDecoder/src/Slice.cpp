// Slice and macroblock syntax: turns the bits of one slice into Macroblock
// records (modes, vectors, dequantised coefficients) and hands each to the
// reconstruction, in the form the reconstruction chose (ReconInput.h).
#include "Slice.h"

#include <cstring>

#include "ReconInput.h"
#include "Tables.h"
#include "Vlc.h"

namespace StreamDecoder {

namespace {

// The quantiser matrices, as SliceState keeps their weights.
enum WeightMatrix {
  kIntraLuma = 0,
  kIntraChroma = 1,
  kNonIntraLuma = 2,
  kNonIntraChroma = 3,
  kWeightMatrices = 4
};

// The coded block pattern of a macroblock whose blocks are all coded: the
// six of 4:2:0 (cbp), and 4:2:2's two more (cbp2).
constexpr int kAllBlocks = 0x3F;
constexpr int kAllBlocks422 = 0x3;

struct SliceState {
  const PictureContext* ctx;
  const VlcTables* vlc;
  int quantScale;
  // Quantiser matrix times scale in scan order, per WeightMatrix, made when
  // first needed at each scale.
  int weightScale[kWeightMatrices];
  int32_t weights[kWeightMatrices][64];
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

// An escaped coefficient after its code: 6 bits of run and 12 of signed
// level, from the cache (the caller ensured them). False for the forbidden
// levels 0 and -2048.
__attribute__((always_inline)) inline bool Escape(BitWindow& w, int& run, int& level) {
  const uint32_t bits = w.Peek(18);
  w.Skip(18);
  run = static_cast<int>(bits >> 12);
  level = (static_cast<int>(bits & 0xFFF) ^ 0x800) - 0x800;
  return level != 0 && level != -2048;
}

// The coefficients of one block after its first (intra: after the DC
// term), dequantised into out (the reconstruction's block) by scan
// position: each entry's factor times the weight, over 32. i is the scan
// position of the last coefficient so far, parity the low bit of their sum. Returns false on an invalid code,
// an escape with a forbidden level, or a position past 63.
//
// Each code, its sign and an escape fit in 24 bits; a sub-table adds at
// most six to the root's eleven. The window holds kDctWindowBits at the
// first entry (the caller tops it up) and after every refill, so that the
// bits left once a code is consumed (a sub-table code consumes at most 17
// before the next lookup) hold the next root index.
constexpr int kDctWindowBits = 56;
template <bool kIntra, class Block>
__attribute__((always_inline)) inline bool Coefficients(BitWindow& w, const DctEntry* root, const DctEntry* table,
                                                        DctEntry e, const int32_t* wq, Block& out, int& i,
                                                        int& parity) {
  for (;;) {
    w.Skip(e.length);
    // The next entry from the bits left after this code, before the refill
    // below: the refill's OR then stays off the chain from one lookup to
    // the next (consume, peek, load).
    const DctEntry next = root[w.Peek(kDctRootBits)];
    i += e.step;
    if (__builtin_expect(i > 63, 0)) {
      if (e.step <= kDctStepEob) {
        // The block ends: with its last coefficient joined to the end of
        // block, or (level 0, 64 positions further) with the end of block
        // alone. One path for both, without a branch between them, which
        // would mispredict as often as the loop's exit.
        const bool coefficient = e.level != 0;
        i -= kDctStepLast + (int(!coefficient) << 6);
        if (e.step < kDctStepLast || i > 63) return false;  // a coefficient past 63
        // The division written out: on this cold path the compiler
        // would otherwise emit a divide instruction.
        const int p = e.level * wq[i];
        const int v = SaturateRare((p + ((p >> 31) & 31)) >> 5);
        out.PutLast(i, v, coefficient);
        parity ^= v;
        return true;
      }
      i -= e.step;
      if (e.step >= kDctStepSub) {
        e = table[e.level + w.Peek(e.step - kDctStepSub)];
        continue;
      }
      if (e.step != kDctStepEscape) return false;
      int run, level;
      if (!Escape(w, run, level)) return false;
      i += run + 1;
      if (i > 63) return false;
      const int factor = kIntra ? 2 * level : 2 * level + (level > 0 ? 1 : -1);
      const int v = SaturateRare((factor * wq[i]) / 32);
      out.Put(i, v);
      parity ^= v;
      // The entry read ahead lay inside the escape's bits.
      w.TopUp(kDctWindowBits);
      e = root[w.Peek(kDctRootBits)];
      continue;
    }
    const int v = SaturateRare((e.level * wq[i]) / 32);
    out.Put(i, v);
    parity ^= v;
    // A refill on every code, though 56 bits would hold two codes and the
    // next index: a body unrolled to refill once per pair runs fewer
    // instructions, but no faster, as the loop waits on the chain from one
    // lookup to the next, which the refill stays off.
    w.TopUp(kDctWindowBits);
    e = next;
  }
}

const int32_t* Weights(SliceState& st, WeightMatrix kind) {
  int32_t* out = st.weights[kind];
  if (st.weightScale[kind] != st.quantScale) {
    const Sequence& seq = *st.ctx->seq;
    const uint8_t* m = kind == kIntraLuma      ? seq.intraMatrix
                       : kind == kIntraChroma  ? seq.chromaIntraMatrix
                       : kind == kNonIntraLuma ? seq.nonIntraMatrix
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
  if (v < low)
    v += range;
  else if (v > high)
    v -= range;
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

// Inlined at its three calls: on the grainy stream the call's saving and
// reloading of the reader cost more than the code it repeats.
__attribute__((always_inline)) inline bool MotionVectors(BitReader& br, SliceState& st, Macroblock& mb, int s) {
  const bool framePic = st.ctx->pic->structure == kFramePicture;
  int count;
  bool fieldFormat, dualPrime = mb.motionType == kMotionDualPrime;
  if (framePic) {
    count = mb.motionType == kMotionField ? 2 : 1;
    fieldFormat = mb.motionType != kMotionFrame;
  } else {
    count = mb.motionType == kMotion16x8 ? 2 : 1;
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

// All blocks of an intra macroblock, through one window on the bits; the
// caller tests for an overrun once the macroblock is read.
template <class Recon>
__attribute__((always_inline)) inline bool IntraBlocks(BitReader& br, SliceState& st, const Recon& recon,
                                                       Macroblock& mb, int blocks) {
  const PictureContext& ctx = *st.ctx;
  const VlcTables& vlc = *st.vlc;
  const DctTable& table = ctx.pic->intraVlcFormat ? vlc.intraOne : vlc.intraZero;
  const DctEntry* root = table.LoopRoot();
  const DctEntry* entries = table.Entries();
  const VlcEntry* dcLuma = vlc.dcLuma.Entries().data();
  const VlcEntry* dcChroma = vlc.dcChroma.Entries().data();
  const int32_t* wq[2] = {Weights(st, kIntraLuma), Weights(st, kIntraChroma)};
  BitWindow w(br);
  for (int b = 0; b < blocks; ++b) {
    const int cc = b < 4 ? 0 : 1 + ((b - 4) & 1);  // Cb, Cr, then 4:2:2's second Cb, Cr
    // The size code (each resolves in one lookup) and up to 11 bits of
    // difference.
    w.Ensure(32);
    const VlcEntry dc = cc == 0 ? dcLuma[w.Peek(kDcLumaRootBits)] : dcChroma[w.Peek(kDcChromaRootBits)];
    if (dc.length <= 0) return false;
    w.Skip(dc.length);
    const int size = dc.value;
    int diff = 0;
    if (size) {
      const int bits = static_cast<int>(w.Peek(size));
      w.Skip(size);
      diff = bits < (1 << (size - 1)) ? bits + 1 - (1 << size) : bits;
    }
    st.dcPred[cc] += diff;
    const int dcValue = Saturate(st.dcPred[cc] * ctx.intraDcMult);
    typename Recon::Block out = recon.Begin(mb, b);
    out.Put(0, dcValue);
    w.TopUp(kDctWindowBits);
    int i = 0, parity = dcValue;
    if (!Coefficients<true>(w, root, entries, root[w.Peek(kDctRootBits)], wq[cc != 0], out, i, parity)) return false;
    out.Finish(mb, b, i, parity);
  }
  w.Commit();
  return true;
}

// The coded blocks of a non-intra macroblock (bit blocks - 1 - b of
// pattern for block b), through one window on the bits.
template <class Recon>
__attribute__((always_inline)) inline bool NonIntraBlocks(BitReader& br, SliceState& st, const Recon& recon,
                                                          Macroblock& mb, int blocks, unsigned pattern) {
  const DctTable& table = st.vlc->nonIntra;
  const DctEntry* root = table.LoopRoot();
  const DctEntry* first = table.LoopFirstRoot();
  const DctEntry* entries = table.Entries();
  const int32_t* wq[2] = {Weights(st, kNonIntraLuma), Weights(st, kNonIntraChroma)};
  BitWindow w(br);
  while (pattern) {
    const int top = 31 - __builtin_clz(pattern);
    pattern ^= 1u << top;
    const int b = blocks - 1 - top;
    w.TopUp(kDctWindowBits);
    // The first coefficient through a root of its own ("1 s" is run 0,
    // level 1, and no end of block comes).
    int i = -1, parity = 0;
    typename Recon::Block out = recon.Begin(mb, b);
    if (!Coefficients<false>(w, root, entries, first[w.Peek(kDctRootBits)], wq[b >= 4], out, i, parity)) return false;
    out.Finish(mb, b, i, parity);
  }
  w.Commit();
  return true;
}

void ResetDc(SliceState& st) {
  int v = 1 << (7 + st.ctx->pic->intraDcPrecision);
  st.dcPred[0] = st.dcPred[1] = st.dcPred[2] = v;
}

int CurrentParity(const Picture& pic) { return pic.structure == kBottomField ? 1 : 0; }

// A macroblock that reuses or zeroes the prediction, as a skipped one does.
template <class Recon>
void PredictOnly(const Recon& recon, Macroblock& mb) {
  mb.cbp = mb.cbp2 = 0;
  recon.Build(mb);
}

// One slice, handed to the reconstruction in the form recon takes; a loop of
// its own for each form.
template <class Recon>
__attribute__((noinline)) bool ReadSlice(const PictureContext& ctx, const uint8_t* data, size_t size, int sliceCode,
                                         const Recon recon) {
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
  if (seq.verticalSize > kSliceRowExtensionHeight) row += static_cast<int>(br.Get(3)) << 7;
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
  const int blocks = seq.chromaFormat == kChroma422 ? 8 : 6;
  uint8_t* done = ctx.mbDone->data() + size_t(row) * ctx.mbWidth;
  // mb keeps the last decoded macroblock until the next one's modes are
  // read: a skipped run in a B picture takes its directions and field
  // selects. skip serves every skipped run of the slice (its block array is
  // never read: a skipped macroblock has no coded blocks), so its record is
  // cleared once here rather than per run.
  Macroblock mb;
  Macroblock skip;
  skip.y = row;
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
        increment += kMbaEscapeIncrement;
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
        // Only the first vectors and field selects are ever set here; the
        // rest of skip stays as cleared.
        skip.motionType = framePic ? kMotionFrame : kMotionField;
        if (pic.codingType == kCodingP) {
          skip.type = kMbForward;
          skip.fieldSelect[0][0] = parity;
          std::memset(st.pmv, 0, sizeof(st.pmv));
        } else {
          if (mb.type & kMbIntra) return false;
          // Same directions as the previous macroblock, predicted whole with
          // the current vector predictors (which hold frame units).
          skip.type = mb.type & (kMbForward | kMbBackward);
          for (int s = 0; s < 2; ++s) {
            skip.mv[0][s][0] = st.pmv[0][s][0];
            skip.mv[0][s][1] = st.pmv[0][s][1];
            skip.fieldSelect[0][s] = mb.fieldSelect[0][s];
          }
        }
        ResetDc(st);
        // Each skipped macroblock asks for lines ahead, as a coded one does,
        // so that the requests cover the row (see PrefetchMacroblock).
        for (int x = mbx + 1; x < mbx + increment; ++x) {
          skip.x = x;
          recon.Prefetch(skip);
          PredictOnly(recon, skip);
          done[x] = 1;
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
        mb.motionType = kMotionFrame;
      } else {
        mb.motionType = static_cast<int>(br.Get(2));
        if (mb.motionType == kMotionReserved) return false;
        if (mb.motionType == kMotionDualPrime && (pic.codingType != kCodingP || (type & kMbBackward))) return false;
      }
    } else {
      mb.motionType = framePic ? kMotionFrame : kMotionField;
      mb.fieldSelect[0][0] = parity;
    }
    if (framePic && !pic.framePredFrameDct && (intra || (type & kMbPattern))) mb.fieldDct = br.Get1();
    if (type & kMbQuant) {
      if (!QuantScale(pic, static_cast<int>(br.Get(5)), st.quantScale)) return false;
    }

    if (intra) {
      if (pic.concealmentMotionVectors) {
        mb.motionType = framePic ? kMotionFrame : kMotionField;
        if (!MotionVectors(br, st, mb, 0)) return false;
        if (!br.Get1()) return false;  // marker
      } else {
        std::memset(st.pmv, 0, sizeof(st.pmv));
      }
      mb.cbp = kAllBlocks;
      mb.cbp2 = blocks > 6 ? kAllBlocks422 : 0;
      recon.Prefetch(mb);
      if (!IntraBlocks(br, st, recon, mb, blocks)) {
        Recon::Abandon(mb);
        return false;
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
      recon.Prefetch(mb);
      mb.cbp = mb.cbp2 = 0;
      if (type & kMbPattern) {
        br.Ensure(kCbpRootBits);
        if (!st.vlc->cbp.DecodeCachedRoot<kCbpRootBits>(br, mb.cbp)) return false;
        if (blocks > 6) mb.cbp2 = static_cast<int>(br.Get(2));
      }
      const unsigned pattern = blocks > 6 ? unsigned(mb.cbp) << 2 | unsigned(mb.cbp2) : unsigned(mb.cbp);
      if (pattern && !NonIntraBlocks(br, st, recon, mb, blocks, pattern)) {
        Recon::Abandon(mb);
        return false;
      }
    }
    if (br.Overrun()) {
      Recon::Abandon(mb);
      return false;
    }
    recon.Build(mb);
    done[mbx] = 1;

    // The slice ends where 23 zero bits (the next start code or the end) follow.
    if (br.Peek(23) == 0) return true;
  }
}

}  // namespace

bool DecodeSlice(const PictureContext& ctx, const uint8_t* data, size_t size, int sliceCode) {
  return WithReconstruction(ctx, [&](const auto& recon) { return ReadSlice(ctx, data, size, sliceCode, recon); });
}

}  // namespace StreamDecoder
