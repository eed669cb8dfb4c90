// A small MPEG-2 video writer for tests: sequence and GOP headers, and
// field pictures built from chosen macroblocks (intra blocks with escaped
// or table-coded coefficients; predicted macroblocks with field, 16x8 and
// dual-prime vectors, with or without a residual; B fields predicted
// forward, backward or from both sides). Only what the field-picture tests
// need: 4:2:0 or 4:2:2, f_code 1, default matrices, linear quantiser scale.
//
// Exact blocks (see kExactScanPositions): every inverse DCT output lies well
// away from a rounding boundary, so that any accurate inverse DCT gives the
// same samples and two decoders that predict alike agree bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace sdtest {

class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      mCur = uint8_t((mCur << 1) | ((value >> i) & 1));
      if (++mBits == 8) Flush();
    }
  }
  void Code(const char* bits) {
    for (; *bits; ++bits) Put(*bits == '1', 1);
  }
  void StartCode(uint8_t code) {
    while (mBits) Put(0, 1);
    for (uint8_t b : {uint8_t(0), uint8_t(0), uint8_t(1), code}) mOut.push_back(b);
  }
  std::vector<uint8_t> Finish() {
    while (mBits) Put(0, 1);
    return mOut;
  }

 private:
  void Flush() {
    mOut.push_back(mCur);
    mCur = 0;
    mBits = 0;
  }
  std::vector<uint8_t> mOut;
  uint8_t mCur = 0;
  int mBits = 0;
};

// motion_code (f_code 1: the code is the vector difference), |v| <= 7.
inline void MotionCode(BitWriter& w, int v) {
  static const char* const kCodes[8] = {"1", "01", "001", "0001", "000011", "0000101", "0000100", "0000011"};
  const int m = v < 0 ? -v : v;
  w.Code(kCodes[m]);
  if (m) w.Put(v < 0, 1);
}

inline void DcSize(BitWriter& w, bool chroma, int size) {
  static const char* const kLuma[9] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
  static const char* const kChroma[9] = {"00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110"};
  w.Code(chroma ? kChroma[size] : kLuma[size]);
}

constexpr int kWidth = 96, kHeight = 128;  // 6 x 4 macroblocks per field

// Zigzag scan position -> natural (row-major) position.
inline constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// The default intra quantiser matrix, natural order.
inline constexpr int kIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                         19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                         22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                         26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// Exact blocks use only the coefficients at natural positions (0,0),
// (0,4), (4,0) and (4,4), whose basis functions are +-1/8 everywhere, with
// dequantised values that are multiples of 8: every inverse DCT output is
// then a whole number, plus at most 0.24 from the mismatch control's
// (7,7) coefficient, and every accurate inverse DCT rounds it alike.
inline constexpr int kExactScanPositions[4] = {0, 10, 14, 39};

// The coefficient codes of the writer's runs (0 to 5) and levels (1 to 20)
// in the first coefficient table, without their sign bits; null where the
// pair has none (it is escaped). They run from 2 to 16 bits, so that a block
// mixes codes the decoder reads in one lookup, codes long enough to need a
// second, and escapes. The first coefficient of a non-intra block reads
// run 0, level 1 as "1".
// clang-format off
inline constexpr const char* kTableZeroCodes[6][21] = {
    {nullptr, "11", "0100", "00101", "0000110", "00100110", "00100001", "0000001010", "000000011101",
     "000000011000", "000000010011", "000000010000", "0000000011010", "0000000011001", "0000000011000",
     "0000000010111", "00000000011111", "00000000011110", "00000000011101", "00000000011100", "00000000011011"},
    {nullptr, "011", "000110", "00100101", "0000001100", "000000011011", "0000000010110", "0000000010101",
     "000000000011111", "000000000011110", "000000000011101", "000000000011100", "000000000011011",
     "000000000011010", "000000000011001", "0000000000010011", "0000000000010010", "0000000000010001",
     "0000000000010000", nullptr, nullptr},
    {nullptr, "0101", "0000100", "0000001011", "000000010100", "0000000010100"},
    {nullptr, "00111", "00100100", "000000011100", "0000000010011"},
    {nullptr, "00110", "0000001111", "000000010010"},
    {nullptr, "000111", "0000001001", "0000000010010"},
};
// clang-format on

// A level's dequantised magnitude at scan position `pos` (quantiser scale q,
// default matrices).
inline int Dequantised(int level, int pos, bool intra, int q) {
  const int magnitude = std::abs(level);
  return intra ? (2 * magnitude * kIntraMatrix[kZigzag[pos]] * q) / 32 : ((2 * magnitude + 1) * 16 * q) / 32;
}

struct FieldWriter {
  BitWriter& w;
  std::mt19937& rng;
  int width = kWidth, height = kHeight;  // the frame's; field pictures are half as high
  bool exact = false;                    // exact blocks only (see above)
  bool smooth = false;                   // neighbouring blocks close in level, small coefficients
  bool chroma422 = false;                // 4:2:2: two blocks of each chroma plane per macroblock
  bool ownParity = false;                // the I/P frame's P field selects its own parity (invalid)
  bool lastPosition = false;             // every block also codes the last scan position, at odd and even levels
  // How the last position's coefficient is coded: escaped, or from 61 as
  // run 1, level +-1 ("011 s", short enough that the end of block after it
  // falls in the same table lookup). With pastLast, that code starts at 62
  // and so points past the block (an invalid stream).
  bool shortLast = false;
  bool pastLast = false;
  bool tableCodes = false;  // coefficients through kTableZeroCodes where it has them, else escaped
  bool longLast = false;    // each block's last coefficient one of the longest codes (run 0 or 1, level 16 to 18)
  int lastDc = 128;
  int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  int Columns() const { return (width + 15) / 16; }
  int FieldRows() const { return (height + 31) / 32; }

  void Sequence() {
    w.StartCode(0xB3);
    w.Put(uint32_t(width), 12);
    w.Put(uint32_t(height), 12);
    w.Put(1, 4);       // square samples
    w.Put(3, 4);       // 25 frames/s
    w.Put(20000, 18);  // bit rate
    w.Put(1, 1);
    w.Put(112, 10);  // vbv buffer
    w.Put(0, 3);     // not constrained, default matrices
    w.StartCode(0xB5);
    w.Put(1, 4);
    w.Put(chroma422 ? 0x82 : 0x44, 8);  // 4:2:2 profile or Main profile, High level
    w.Put(0, 1);                        // interlaced sequence
    w.Put(chroma422 ? 2 : 1, 2);        // chroma format
    w.Put(0, 2 + 2 + 12);
    w.Put(1, 1);
    w.Put(0, 8 + 1 + 2 + 5);
    w.StartCode(0xB8);    // closed GOP
    w.Put(1u << 12, 25);  // time code 0:00:00:00 with its marker bit
    w.Put(2, 2);
  }

  void PictureHeader(int temporalReference, int type, int structure) {
    w.StartCode(0x00);
    w.Put(uint32_t(temporalReference), 10);
    w.Put(uint32_t(type), 3);
    w.Put(0xFFFF, 16);
    if (type >= 2) w.Put(0x7, 4);  // full_pel_forward 0, forward_f_code 7
    if (type == 3) w.Put(0x7, 4);  // the same backward
    w.Put(0, 1);
    w.StartCode(0xB5);
    w.Put(8, 4);
    w.Put(type >= 2 ? 1 : 15, 4);
    w.Put(type >= 2 ? 1 : 15, 4);
    w.Put(type == 3 ? 1 : 15, 4);
    w.Put(type == 3 ? 1 : 15, 4);
    w.Put(0, 2);  // DC precision 8
    w.Put(uint32_t(structure), 2);
    w.Put(0, 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1);  // tff, frame_pred_frame_dct, ... progressive_frame, composite
  }

  // Escape-coded coefficients (6-bit run, 12-bit level), at least `least`,
  // after scan position `pos`.
  void Coefficients(int least, int pos, bool intra = false) {
    std::vector<std::pair<int, int>> drawn;  // scan position, level
    if (exact) {
      // Smooth exact blocks are flat: a reduced picture holds them.
      for (int k : kExactScanPositions) {
        if (k <= pos || (smooth && k > 0) || (drawn.size() >= size_t(least) && Rand(0, 1))) continue;
        for (int attempt = 0; attempt < 20; ++attempt) {
          const int level = smooth ? Rand(-4, 4) : Rand(-16, 16);
          if (level && Dequantised(level, k, intra, 2 * qcode) % 8 == 0) {
            drawn.push_back({k, level});
            break;
          }
        }
      }
      // Level 1 at (4,4) dequantises to 16 or 32, at the DC (non-intra) to 24.
      if (drawn.size() < size_t(least)) drawn.push_back({smooth ? 0 : 39, 1});
    } else {
      int at = pos;
      for (int k = Rand(least, 4); k > 0; --k) {
        const int run = Rand(0, 5);
        int level = smooth ? Rand(-2, 2) : Rand(-20, 20);
        if (!level) level = 3;
        at += run + 1;
        drawn.push_back({at, level});
      }
      if (longLast && at < 60) {
        at += Rand(1, 2);
        drawn.push_back({at, Rand(0, 1) ? Rand(16, 18) : -Rand(16, 18)});
      }
      if (lastPosition) {
        const int level = Rand(-3, 3);
        drawn.push_back({63, level ? level : 2});
      }
    }
    int at = pos;
    for (auto [p, level] : drawn) {
      const int from = pastLast ? 62 : 61;
      if (shortLast && p == 63 && at <= from) {
        if (at < from) {
          w.Code("000001");
          w.Put(uint32_t(from - at - 1), 6);
          w.Put(uint32_t(level) & 0xFFF, 12);
        }
        w.Code("011");
        w.Put(level < 0, 1);
        at = 63;
        continue;
      }
      const int run = p - at - 1, magnitude = std::abs(level);
      const char* code = tableCodes && run <= 5 && magnitude <= 20 ? kTableZeroCodes[run][magnitude] : nullptr;
      if (code) {
        w.Code(!intra && at < 0 && run == 0 && magnitude == 1 ? "1" : code);
        w.Put(level < 0, 1);
      } else {
        w.Code("000001");
        w.Put(uint32_t(run), 6);
        w.Put(uint32_t(level) & 0xFFF, 12);
      }
      at = p;
    }
    w.Code("10");  // end of block
  }

  // The slices' quantiser scale code: 4 (scale 8), or in predicted
  // pictures with exact blocks 8 (scale 16), where every non-intra level
  // dequantises to a multiple of 8.
  int qcode = 4;
  void SliceHeader(int row) {
    w.StartCode(uint8_t(row + 1));
    w.Put(uint32_t(qcode), 5);
    w.Put(0, 1);
  }

  // Where the macroblock being written lies (column, field row): smooth
  // exact pictures take their levels from a gentle wave over the picture
  // rather than a walk along the coding order, whose rows end far apart.
  int mbX = 0, mbRow = 0;
  int WaveDc(int block) const {
    const int x = mbX * 16 + (block < 4 ? (block & 1) * 8 : 4), y = mbRow * 16 + (block < 4 ? (block >> 1) * 8 : 4);
    const double kTwoPi = 6.283185307179586;
    return 128 + int(40 * std::sin(x * kTwoPi / 512) * std::cos(y * kTwoPi / 256)) +
           (block < 4 ? 0 : 8 * (block & 1));
  }

  void IntraBlocks(int dcPred[3]) {
    for (int b = 0; b < (chroma422 ? 8 : 6); ++b) {
      const int cc = b < 4 ? 0 : 1 + ((b - 4) & 1);
      const int dc = smooth && exact ? WaveDc(b) + Rand(-1, 1)
                     : smooth        ? (lastDc = std::clamp(lastDc + Rand(-6, 6), 60, 200))
                                     : Rand(40, 215);
      const int diff = dc - dcPred[cc];
      dcPred[cc] = dc;
      int size = 0;
      for (int m = diff < 0 ? -diff : diff; m; m >>= 1) ++size;
      DcSize(w, cc != 0, size);
      if (size) w.Put(uint32_t(diff > 0 ? diff : diff + (1 << size) - 1), size);
      Coefficients(0, 0, true);
    }
  }

  void IntraField(int structure, int temporalReference) {
    PictureHeader(temporalReference, 1, structure);
    qcode = 4;
    for (int row = 0; row < FieldRows(); ++row) {
      SliceHeader(row);
      int dcPred[3] = {128, 128, 128};
      for (int x = 0; x < Columns(); ++x) {
        mbX = x;
        mbRow = row;
        w.Code("1");  // address increment 1
        w.Code("1");  // intra
        IntraBlocks(dcPred);
      }
    }
  }

  // A predicted field: field, 16x8 and dual-prime vectors, some macroblocks
  // with a residual and some intra. onlyOwnFrame: the P field of an I/P
  // frame, whose only reference is the I field before it.
  void PredictedField(int structure, int temporalReference, bool onlyOwnFrame) {
    PictureHeader(temporalReference, 2, structure);
    qcode = exact ? 8 : 4;
    for (int row = 0; row < FieldRows(); ++row) {
      SliceHeader(row);
      int pmv[2][2] = {};
      int dcPred[3] = {128, 128, 128};
      for (int x = 0; x < Columns(); ++x) {
        mbX = x;
        mbRow = row;
        w.Code("1");
        const int mode = Rand(0, 7);
        if (mode == 0) {
          w.Code("00011");  // intra
          IntraBlocks(dcPred);
          pmv[0][0] = pmv[0][1] = pmv[1][0] = pmv[1][1] = 0;
          continue;
        }
        dcPred[0] = dcPred[1] = dcPred[2] = 128;
        const bool coded = mode > 4;
        w.Code(coded ? "1" : "001");  // motion compensated, with or without a residual
        // Vectors stay inside the reference: at an edge they point inwards,
        // and dual prime (whose derived vectors reach further) is for inner
        // macroblocks only.
        const int lastX = Columns() - 1, lastY = FieldRows() - 1;
        const bool inner = x > 0 && x < lastX && row > 0 && row < lastY;
        const int lo[2] = {x == 0 ? 0 : -6, row == 0 ? 0 : -6}, hi[2] = {x == lastX ? 0 : 6, row == lastY ? 0 : 6};
        const int kind = onlyOwnFrame || !inner ? Rand(1, 2) : Rand(1, 3);
        w.Put(uint32_t(kind), 2);
        const int parity = structure == 2 ? 1 : 0;
        auto vector = [&](int r, int* dmv) {
          for (int t = 0; t < 2; ++t) {
            const int v = std::clamp(pmv[r][t] + Rand(-3, 3), lo[t], hi[t]);
            const int delta = v - pmv[r][t];
            MotionCode(w, delta);
            pmv[r][t] = v;
            if (dmv) w.Code(dmv[t] == 0 ? "0" : (dmv[t] > 0 ? "10" : "11"));
          }
        };
        if (kind == 1) {
          w.Put(onlyOwnFrame ? uint32_t(ownParity ? parity : 1 - parity) : uint32_t(Rand(0, 1)), 1);
          vector(0, nullptr);
          pmv[1][0] = pmv[0][0];
          pmv[1][1] = pmv[0][1];
        } else if (kind == 2) {
          for (int r = 0; r < 2; ++r) {
            w.Put(onlyOwnFrame ? uint32_t(ownParity ? parity : 1 - parity) : uint32_t(Rand(0, 1)), 1);
            vector(r, nullptr);
          }
        } else {
          int dmv[2] = {Rand(-1, 1), Rand(-1, 1)};
          vector(0, dmv);
          pmv[1][0] = pmv[0][0];
          pmv[1][1] = pmv[0][1];
        }
        if (coded) Residual();
      }
    }
  }

  // A predicted macroblock's residual: all four luma blocks or the first
  // only, and in 4:2:2 some of the second Cb and Cr blocks.
  void Residual() {
    const bool all = Rand(0, 1);
    w.Code(all ? "111" : "1010");
    const int lower = chroma422 ? Rand(0, 3) : 0;
    if (chroma422) w.Put(uint32_t(lower), 2);
    for (int b = 0; b < (all ? 4 : 1); ++b) Coefficients(1, -1);
    for (int b = 6; b < 8; ++b)
      if (lower & (2 >> (b - 6))) Coefficients(1, -1);
  }

  // A B field predicting from the fields of the anchor frames on either
  // side: forward, backward or both, each by field or 16x8 vectors (either
  // parity of each reference frame), with or without a residual, and some
  // intra macroblocks.
  void BidirectionalField(int structure, int temporalReference) {
    PictureHeader(temporalReference, 3, structure);
    const int lastX = Columns() - 1, lastY = FieldRows() - 1;
    qcode = exact ? 8 : 4;
    for (int row = 0; row < FieldRows(); ++row) {
      SliceHeader(row);
      int pmv[2][2][2] = {};  // [r][s][t]
      int dcPred[3] = {128, 128, 128};
      for (int x = 0; x < Columns(); ++x) {
        mbX = x;
        mbRow = row;
        w.Code("1");
        const int mode = Rand(0, 9);
        if (mode == 0) {
          w.Code("00011");  // intra
          IntraBlocks(dcPred);
          for (auto& r : pmv)
            for (auto& d : r) d[0] = d[1] = 0;
          continue;
        }
        dcPred[0] = dcPred[1] = dcPred[2] = 128;
        const int directions = Rand(1, 3);  // 1 forward, 2 backward, 3 both
        const bool coded = Rand(0, 1);
        static const char* const kTypes[4][2] = {{"", ""}, {"0010", "0011"}, {"010", "011"}, {"10", "11"}};
        w.Code(kTypes[directions][coded]);
        const int kind = Rand(1, 2);  // field or 16x8
        w.Put(uint32_t(kind), 2);
        // Vectors stay inside the reference: at an edge they point inwards.
        const int lo[2] = {x == 0 ? 0 : -6, row == 0 ? 0 : -6}, hi[2] = {x == lastX ? 0 : 6, row == lastY ? 0 : 6};
        for (int s = 0; s < 2; ++s) {
          if (!(directions & (1 << s))) continue;
          for (int r = 0; r < kind; ++r) {
            w.Put(uint32_t(Rand(0, 1)), 1);  // reference field parity
            for (int t = 0; t < 2; ++t) {
              const int v = std::clamp(pmv[r][s][t] + Rand(-3, 3), lo[t], hi[t]);
              MotionCode(w, v - pmv[r][s][t]);
              pmv[r][s][t] = v;
            }
          }
          if (kind == 1) {
            pmv[1][s][0] = pmv[0][s][0];
            pmv[1][s][1] = pmv[0][s][1];
          }
        }
        if (coded) Residual();
      }
    }
  }
};

// A stream of exact blocks in display order I B B P B P, coded I/P P/P B/B
// B/B P/P B/B: each B frame has both anchors around it, and its second field
// predicts from the same two frames as its first. smooth: flat blocks on a
// gentle wave, which a reduced picture holds.
inline constexpr int kBidirectionalFrames = 6;
inline std::vector<uint8_t> BidirectionalFieldStream(int width, int height, bool topFirst, bool smooth,
                                                     uint32_t seed) {
  std::mt19937 rng(seed);
  BitWriter w;
  FieldWriter f{w, rng};
  f.width = width;
  f.height = height;
  f.smooth = smooth;
  f.exact = true;
  f.Sequence();
  const int first = topFirst ? 1 : 2, second = 3 - first;
  f.IntraField(first, 0);
  f.PredictedField(second, 0, true);
  auto anchor = [&](int tr) {
    f.PredictedField(first, tr, false);
    f.PredictedField(second, tr, false);
  };
  auto bidirectional = [&](int tr) {
    f.BidirectionalField(first, tr);
    f.BidirectionalField(second, tr);
  };
  anchor(3);
  bidirectional(1);
  bidirectional(2);
  anchor(5);
  bidirectional(4);
  w.StartCode(0xB7);
  return w.Finish();
}

}  // namespace sdtest
