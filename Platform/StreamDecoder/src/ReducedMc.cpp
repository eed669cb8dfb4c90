#include "ReducedMc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "MotionComp.h"

namespace StreamDecoder {

namespace {

inline uint8_t Clip8(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

void SetFilter(ReducedFilter& f, const int (&t)[kReducedTaps]) {
  for (int j = 0; j < kReducedTaps; ++j) f.t[j] = int16_t(t[j]);
  for (int i = 0; i < 8; ++i) {
    f.pairs[0][2 * i] = int8_t(t[0]);
    f.pairs[0][2 * i + 1] = int8_t(t[1]);
    f.pairs[1][2 * i] = int8_t(t[2]);
    f.pairs[1][2 * i + 1] = int8_t(t[3]);
  }
  f.identity = t[1] == 64;
}

// Largest window a block needs: 16 + 3 samples of 16 + 3 rows, or the
// frame rows of both fields (two sets of field rows, one line apart at most).
constexpr int kWin = 32;
constexpr int kWinRows = 2 * (16 + kReducedTaps) + 4;

// Samples x0 .. x0 + n - 1 of a row `width` long, its edge samples repeated
// beyond it.
void CopyClamped(uint8_t* out, const uint8_t* row, int x0, int n, int width) {
  const int lo = Clamp(-x0, 0, n);          // outputs left of the row
  const int hi = Clamp(width - x0, lo, n);  // outputs before its end
  std::memset(out, row[0], size_t(lo));
  if (hi > lo) std::memcpy(out + lo, row + x0 + lo, size_t(hi - lo));
  std::memset(out + hi, row[width - 1], size_t(n - hi));
}

}  // namespace

ReducedTapTable::ReducedTapTable() {
  for (int p = 0; p < 8; ++p) {
    // Unreduced: whole or half samples only.
    const int whole[kReducedTaps] = {0, 64 - 8 * p, 8 * p, 0};
    SetFilter(f[0][p], whole);
    // Cubic convolution (a = -1/2) at p / 8.
    const double x = p / 8.0;
    const double w[kReducedTaps] = {(-x * x * x + 2 * x * x - x) / 2, (3 * x * x * x - 5 * x * x + 2) / 2,
                                    (-3 * x * x * x + 4 * x * x + x) / 2, (x * x * x - x * x) / 2};
    int t[kReducedTaps], sum = 0, largest = 0;
    for (int j = 0; j < kReducedTaps; ++j) {
      t[j] = int(std::lround(w[j] * 64));
      sum += t[j];
      if (w[j] > w[largest]) largest = j;
    }
    t[largest] += 64 - sum;
    SetFilter(f[1][p], t);
  }
  for (int shift = 0; shift < 3; ++shift)
    for (int low = 0; low < 8; ++low)
      byPosition[shift][low] = &f[shift ? 1 : 0][(low & ((2 << shift) - 1)) << (2 - shift)];
}

const ReducedTapTable kReducedTapTable;  // built when the library loads

void ReducedAcrossC(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const ReducedFilter& f, int w,
                    int h, bool average) {
  const int16_t* t = f.t;
  for (int r = 0; r < h; ++r, dst += dstStride, src += srcStride)
    for (int c = 0; c < w; ++c) {
      const uint8_t* p = src + c;
      const uint8_t v = Clip8((t[0] * p[0] + t[1] * p[1] + t[2] * p[2] + t[3] * p[3] + 32) >> 6);
      dst[c] = average ? uint8_t((dst[c] + v + 1) >> 1) : v;
    }
}

void ReducedDownC(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const ReducedFilter& f, int w,
                  int h, bool average) {
  const int16_t* t = f.t;
  for (int r = 0; r < h; ++r, dst += dstStride, src += srcStride)
    for (int c = 0; c < w; ++c) {
      const uint8_t* p = src + c;
      const uint8_t v =
          Clip8((t[0] * p[0] + t[1] * p[srcStride] + t[2] * p[2 * srcStride] + t[3] * p[3 * srcStride] + 32) >> 6);
      dst[c] = average ? uint8_t((dst[c] + v + 1) >> 1) : v;
    }
}

void ReducedAcrossPairC(uint8_t* dst, int dstStride, const uint8_t* srcCb, const uint8_t* srcCr, int srcStride,
                        const ReducedFilter& f, int w, int h) {
  ReducedAcrossC(dst, dstStride, srcCb, srcStride, f, w, h, false);
  ReducedAcrossC(dst + w, dstStride, srcCr, srcStride, f, w, h, false);
}

void ReducedDownPairC(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* src, int srcStride,
                      const ReducedFilter& f, int w, int h, bool average) {
  ReducedDownC(dstCb, dstStride, src, srcStride, f, w, h, average);
  ReducedDownC(dstCr, dstStride, src + w, srcStride, f, w, h, average);
}

void ReducedFieldsDownC(uint8_t* dst, int dstStride, const ReducedFieldParts& parts, int srcStride, int w, int n) {
  for (int p = 0; p < 2; ++p)
    for (int k = 0; k < parts.count; ++k)
      ReducedDownC(dst + p * dstStride, 2 * dstStride, parts.src[p + k], srcStride, *parts.f[p + k], w, n, k == 1);
}

void ReducedFieldsDownPairC(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const ReducedFieldParts& parts,
                            int srcStride, int w, int n) {
  for (int p = 0; p < 2; ++p)
    for (int k = 0; k < parts.count; ++k)
      ReducedDownPairC(dstCb + p * dstStride, dstCr + p * dstStride, 2 * dstStride, parts.src[p + k], srcStride,
                       *parts.f[p + k], w, n, k == 1);
}

void ReducedMc(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const ReducedFilter& fx,
               const ReducedFilter& fy, int w, int h, bool average, const Dsp& dsp) {
  if (fx.identity) {
    dsp.reducedMc.down(dst, dstStride, src + 1, srcStride, fy, w, h, average);
  } else if (fy.identity) {
    dsp.reducedMc.across(dst, dstStride, src + srcStride, srcStride, fx, w, h, average);
  } else {
    alignas(16) uint8_t rows[(16 + kReducedTaps - 1) * 16];
    dsp.reducedMc.across(rows, 16, src, srcStride, fx, w, h + kReducedTaps - 1, false);
    dsp.reducedMc.down(dst, dstStride, rows, 16, fy, w, h, average);
  }
}

void PredictReducedAtEdge(uint8_t* dst, int dstStride, const ReducedPlane& ref, int x0, int y0,
                          const ReducedFilter& fx, const ReducedFilter& fy, int w, int h, bool average,
                          const Dsp& dsp) {
  alignas(16) uint8_t win[(16 + kReducedTaps - 1) * kWin];
  const int ww = w + kReducedTaps - 1;
  const bool across = x0 >= 0 && x0 + ww <= ref.width;  // only rows past the top or bottom repeat
  for (int r = 0; r < h + kReducedTaps - 1; ++r) {
    const uint8_t* line = ref.base + std::ptrdiff_t(Clamp(y0 + r, 0, ref.height - 1)) * ref.stride;
    if (across)
      std::memcpy(win + r * kWin, line + x0, size_t(ww));
    else
      CopyClamped(win + r * kWin, line, x0, ww, ref.width);
  }
  ReducedMc(dst, dstStride, win, kWin, fx, fy, w, h, average, dsp);
}

void PredictReducedPair(uint8_t* dstCb, uint8_t* dstCr, int dstStrideCb, int dstStrideCr, const ReducedPlane& cb,
                        const ReducedPlane& cr, McAxis x, McAxis y, int w, int h, bool average, const Dsp& dsp) {
  int kx, ky;
  const ReducedFilter& fx = ReducedTaps(x, kx);
  const ReducedFilter& fy = ReducedTaps(y, ky);
  const int x0 = kx - 1, y0 = ky - 1;
  if (dstStrideCb == dstStrideCr && cb.stride == cr.stride && x0 >= 0 && y0 >= 0 &&
      x0 + w + kReducedTaps - 1 <= cb.width && y0 + h + kReducedTaps - 1 <= cb.height) {
    const std::ptrdiff_t offset = std::ptrdiff_t(y0) * cb.stride + x0;
    alignas(16) uint8_t rows[(16 + kReducedTaps - 1) * 16];
    // Down to the planes from rows of both; the identity down reads just
    // the block's own rows, from the second on.
    if (fy.identity)
      dsp.reducedMc.acrossPair(rows + 16, 16, cb.base + offset + cb.stride, cr.base + offset + cb.stride, cb.stride,
                               fx, w, h);
    else
      dsp.reducedMc.acrossPair(rows, 16, cb.base + offset, cr.base + offset, cb.stride, fx, w, h + kReducedTaps - 1);
    dsp.reducedMc.downPair(dstCb, dstCr, dstStrideCb, rows, 16, fy, w, h, average);
    return;
  }
  PredictReducedAtEdge(dstCb, dstStrideCb, cb, x0, y0, fx, fy, w, h, average, dsp);
  PredictReducedAtEdge(dstCr, dstStrideCr, cr, x0, y0, fx, fy, w, h, average, dsp);
}

namespace {

// The field rows one frame vector reads. Field p's part k lies s = p + d
// frame lines away (d = vy >> 1, plus k for a half line), so the second
// part of field 0 and the first of field 1 are the same: parts 0 .. count
// by s. Frame row R holds field row R >> 1 of field R & 1.
struct FieldParts {
  int count;   // parts per field: 1, or 2 for a half line
  int n;       // rows per field
  int row[3];  // frame row of the first tap row
  const ReducedFilter* fy[3];
  int first, last;  // frame rows read, all parts together
  bool inside;      // every part's rows lie within its field
};

// A shift of s frame lines reads field s & 1 from (s >> 1) field lines
// down, which is 2^-VS reduced lines each: whole lines and phase.
template <int VS>
inline FieldParts FieldPartsAt(int line, int vy, int h, int fieldHeight) {
  FieldParts fp;
  fp.count = 1 + (vy & 1);
  fp.n = h / 2;
  const int lo = vy >> 1, fieldLine = line / 2;
  const ReducedFilter* filters = kReducedTapTable.f[VS ? 1 : 0];
  int y0[3];
  for (int i = 0; i < 3; ++i) {
    const int s = lo + i, off = s >> 1;
    y0[i] = fieldLine + (off >> VS) - 1;
    fp.fy[i] = &filters[(off & ((1 << VS) - 1)) << (3 - VS)];
    fp.row[i] = 2 * y0[i] + (s & 1);
  }
  const bool two = fp.count == 2;
  const int lastRow = two ? fp.row[2] : fp.row[1];
  fp.first = std::min(std::min(fp.row[0], fp.row[1]), lastRow);
  fp.last = std::max(std::max(fp.row[0], fp.row[1]), lastRow) + 2 * (fp.n + kReducedTaps - 2);
  fp.inside = y0[0] >= 0 && (two ? y0[2] : y0[1]) + fp.n + kReducedTaps - 1 <= fieldHeight;  // y0 grows with s
  return fp;
}

inline FieldParts FieldPartsOf(int vShift, int line, int vy, int h, int fieldHeight) {
  switch (vShift) {
    case 1: return FieldPartsAt<1>(line, vy, h, fieldHeight);
    case 2: return FieldPartsAt<2>(line, vy, h, fieldHeight);
    default: return FieldPartsAt<0>(line, vy, h, fieldHeight);
  }
}

// The frame rows first .. last of a plane, columns x0 .. x0 + ww - 1, each
// field's edges repeated within that field.
void GatherFieldRows(uint8_t* win, const ReducedPlane& frame, int fieldHeight, int x0, int ww, int first, int last) {
  const bool across = x0 >= 0 && x0 + ww <= frame.width;  // only rows past the top or bottom repeat
  for (int r = first; r <= last; ++r, win += kWin) {
    const int fieldRow = Clamp(r >> 1, 0, fieldHeight - 1);
    const uint8_t* line = frame.base + std::ptrdiff_t(2 * fieldRow + (r & 1)) * frame.stride;
    if (across)
      std::memcpy(win, line + x0, size_t(ww));
    else
      CopyClamped(win, line, x0, ww, frame.width);
  }
}

// The parts' first tap rows, from rows starting at frame row `origin`.
inline ReducedFieldParts PartsAt(const FieldParts& fp, const uint8_t* src, int srcStride, int origin) {
  ReducedFieldParts parts;
  for (int i = 0; i < 3; ++i) {
    parts.src[i] = src + std::ptrdiff_t(fp.row[i] - origin) * srcStride;  // the third read with two parts only
    parts.f[i] = fp.fy[i];
  }
  parts.count = fp.count;
  return parts;
}

}  // namespace

void PredictReducedByFields(uint8_t* dst, int dstStride, const ReducedPlane& frame, McAxis x, int vShift, int line,
                            int vy, int w, int h, const Dsp& dsp) {
  int kx;
  const ReducedFilter& fx = ReducedTaps(x, kx);
  const int x0 = kx - 1, fieldHeight = frame.height / 2;
  const FieldParts fp = FieldPartsOf(vShift, line, vy, h, fieldHeight);
  const int rows = fp.last - fp.first + 1;
  alignas(16) uint8_t across[kWinRows * 16];
  if (fp.inside && x0 >= 0 && x0 + w + kReducedTaps - 1 <= frame.width) {
    const uint8_t* src = frame.base + std::ptrdiff_t(fp.first) * frame.stride + x0;
    if (fx.identity) {
      dsp.reducedMc.fieldsDown(dst, dstStride, PartsAt(fp, src + 1, frame.stride, fp.first), 2 * frame.stride, w,
                               fp.n);
      return;
    }
    dsp.reducedMc.across(across, 16, src, frame.stride, fx, w, rows, false);
  } else {
    alignas(16) uint8_t win[kWinRows * kWin];
    GatherFieldRows(win, frame, fieldHeight, x0, w + kReducedTaps - 1, fp.first, fp.last);
    dsp.reducedMc.across(across, 16, win, kWin, fx, w, rows, false);
  }
  dsp.reducedMc.fieldsDown(dst, dstStride, PartsAt(fp, across, 16, fp.first), 32, w, fp.n);
}

void PredictReducedPairByFields(uint8_t* dstCb, uint8_t* dstCr, int dstStrideCb, int dstStrideCr,
                                const ReducedPlane& cb, const ReducedPlane& cr, McAxis x, int vShift, int line,
                                int vy, int w, int h, const Dsp& dsp) {
  int kx;
  const ReducedFilter& fx = ReducedTaps(x, kx);
  const int x0 = kx - 1, fieldHeight = cb.height / 2;
  const FieldParts fp = FieldPartsOf(vShift, line, vy, h, fieldHeight);
  const int rows = fp.last - fp.first + 1;
  alignas(16) uint8_t across[kWinRows * 16];
  if (dstStrideCb != dstStrideCr || cb.stride != cr.stride) {
    PredictReducedByFields(dstCb, dstStrideCb, cb, x, vShift, line, vy, w, h, dsp);
    PredictReducedByFields(dstCr, dstStrideCr, cr, x, vShift, line, vy, w, h, dsp);
    return;
  }
  if (fp.inside && x0 >= 0 && x0 + w + kReducedTaps - 1 <= cb.width) {
    const std::ptrdiff_t offset = std::ptrdiff_t(fp.first) * cb.stride + x0;
    dsp.reducedMc.acrossPair(across, 16, cb.base + offset, cr.base + offset, cb.stride, fx, w, rows);
  } else {
    alignas(16) uint8_t win[2][kWinRows * kWin];
    GatherFieldRows(win[0], cb, fieldHeight, x0, w + kReducedTaps - 1, fp.first, fp.last);
    GatherFieldRows(win[1], cr, fieldHeight, x0, w + kReducedTaps - 1, fp.first, fp.last);
    dsp.reducedMc.acrossPair(across, 16, win[0], win[1], kWin, fx, w, rows);
  }
  dsp.reducedMc.fieldsDownPair(dstCb, dstCr, dstStrideCb, PartsAt(fp, across, 16, fp.first), 32, w, fp.n);
}

void InitReducedMcKernels(ReducedMcKernels& k) {
  k = ReducedMcKernels{.across = ReducedAcrossC,
                       .down = ReducedDownC,
                       .acrossPair = ReducedAcrossPairC,
                       .downPair = ReducedDownPairC,
                       .fieldsDown = ReducedFieldsDownC,
                       .fieldsDownPair = ReducedFieldsDownPairC};
}

}  // namespace StreamDecoder
