// A small MPEG-2 video writer for tests: sequence and GOP headers, and
// field pictures built from chosen macroblocks (intra blocks with escape-coded
// coefficients; predicted macroblocks with field, 16x8 and dual-prime
// vectors, with or without a residual). Only what the field-picture tests
// need: 4:2:0 or 4:2:2, f_code 1, default matrices, linear quantiser scale.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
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

struct FieldWriter {
  BitWriter& w;
  std::mt19937& rng;
  bool smooth = false;     // neighbouring blocks close in level, small coefficients
  bool chroma422 = false;  // 4:2:2: two blocks of each chroma plane per macroblock
  bool ownParity = false;  // the I/P frame's P field selects its own parity (invalid)
  bool lastPosition = false;  // every block also codes the last scan position, at odd and even levels
  int lastDc = 128;
  int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  void Sequence() {
    w.StartCode(0xB3);
    w.Put(kWidth, 12);
    w.Put(kHeight, 12);
    w.Put(1, 4);       // square samples
    w.Put(3, 4);       // 25 frames/s
    w.Put(20000, 18);  // bit rate
    w.Put(1, 1);
    w.Put(112, 10);    // vbv buffer
    w.Put(0, 3);       // not constrained, default matrices
    w.StartCode(0xB5);
    w.Put(1, 4);
    w.Put(chroma422 ? 0x82 : 0x44, 8);  // 4:2:2 profile or Main profile, High level
    w.Put(0, 1);       // interlaced sequence
    w.Put(chroma422 ? 2 : 1, 2);  // chroma format
    w.Put(0, 2 + 2 + 12);
    w.Put(1, 1);
    w.Put(0, 8 + 1 + 2 + 5);
    w.StartCode(0xB8);  // closed GOP
    w.Put(1u << 12, 25);  // time code 0:00:00:00 with its marker bit
    w.Put(2, 2);
  }

  void PictureHeader(int temporalReference, int type, int structure) {
    w.StartCode(0x00);
    w.Put(uint32_t(temporalReference), 10);
    w.Put(uint32_t(type), 3);
    w.Put(0xFFFF, 16);
    if (type == 2) w.Put(0x7, 4);  // full_pel_forward 0, forward_f_code 7
    w.Put(0, 1);
    w.StartCode(0xB5);
    w.Put(8, 4);
    w.Put(type == 2 ? 1 : 15, 4);
    w.Put(type == 2 ? 1 : 15, 4);
    w.Put(15, 4);
    w.Put(15, 4);
    w.Put(0, 2);               // DC precision 8
    w.Put(uint32_t(structure), 2);
    w.Put(0, 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1);  // tff, frame_pred_frame_dct, ... progressive_frame, composite
  }

  // Escape-coded coefficients (6-bit run, 12-bit level), at least `least`,
  // after scan position `pos`.
  void Coefficients(int least, int pos) {
    auto escape = [&](int run, int level) {
      w.Code("000001");
      w.Put(uint32_t(run), 6);
      w.Put(uint32_t(level) & 0xFFF, 12);
    };
    for (int k = Rand(least, 4); k > 0; --k) {
      const int run = Rand(0, 5);
      int level = smooth ? Rand(-2, 2) : Rand(-20, 20);
      if (!level) level = 3;
      escape(run, level);
      pos += run + 1;
    }
    if (lastPosition) {
      const int level = Rand(-3, 3);
      escape(62 - pos, level ? level : 2);
    }
    w.Code("10");  // end of block
  }

  void IntraBlocks(int dcPred[3]) {
    for (int b = 0; b < (chroma422 ? 8 : 6); ++b) {
      const int cc = b < 4 ? 0 : 1 + ((b - 4) & 1);
      const int dc = smooth ? (lastDc = std::clamp(lastDc + Rand(-6, 6), 60, 200)) : Rand(40, 215);
      const int diff = dc - dcPred[cc];
      dcPred[cc] = dc;
      int size = 0;
      for (int m = diff < 0 ? -diff : diff; m; m >>= 1) ++size;
      DcSize(w, cc != 0, size);
      if (size) w.Put(uint32_t(diff > 0 ? diff : diff + (1 << size) - 1), size);
      Coefficients(0, 0);
    }
  }

  void IntraField(int structure, int temporalReference) {
    PictureHeader(temporalReference, 1, structure);
    for (int row = 0; row < kHeight / 32; ++row) {
      w.StartCode(uint8_t(row + 1));
      w.Put(4, 5);  // quantiser scale 8
      w.Put(0, 1);
      int dcPred[3] = {128, 128, 128};
      for (int x = 0; x < kWidth / 16; ++x) {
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
    for (int row = 0; row < kHeight / 32; ++row) {
      w.StartCode(uint8_t(row + 1));
      w.Put(4, 5);
      w.Put(0, 1);
      int pmv[2][2] = {};
      int dcPred[3] = {128, 128, 128};
      for (int x = 0; x < kWidth / 16; ++x) {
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
        const int lastX = kWidth / 16 - 1, lastY = kHeight / 32 - 1;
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
        if (coded) {
          // All four luma blocks, or the first only.
          const bool all = Rand(0, 1);
          w.Code(all ? "111" : "1010");
          const int lower = chroma422 ? Rand(0, 3) : 0;  // the second Cb and Cr blocks
          if (chroma422) w.Put(uint32_t(lower), 2);
          for (int b = 0; b < (all ? 4 : 1); ++b) Coefficients(1, -1);
          for (int b = 6; b < 8; ++b)
            if (lower & (2 >> (b - 6))) Coefficients(1, -1);
        }
      }
    }
  }
};

}  // namespace sdtest
