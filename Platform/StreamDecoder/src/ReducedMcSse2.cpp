// SSE2 form of the reduced-size prediction filter: eight (or four) outputs
// per register, the pass across in 16 bits, the pass down in 32.
#include <emmintrin.h>

#include <cstring>

#include "ReducedMc.h"

namespace StreamDecoder {

namespace {

// N bytes at p (N = 8 or 4), and the same widened to 16 bits.
template <int N>
inline __m128i LoadBytes(const uint8_t* p) {
  if constexpr (N == 8) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  } else {
    int v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
  }
}

template <int N>
inline __m128i Load(const uint8_t* p) {
  return _mm_unpacklo_epi8(LoadBytes<N>(p), _mm_setzero_si128());
}

template <int N>
inline void Put(uint8_t* dst, __m128i bytes, bool average) {
  if (average) bytes = _mm_avg_epu8(bytes, LoadBytes<N>(dst));
  if constexpr (N == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
  } else {
    const int x = _mm_cvtsi128_si32(bytes);
    std::memcpy(dst, &x, 4);
  }
}

// The taps' sum over samples p[j * step] for N columns, in 16 bits.
template <int N>
inline __m128i Taps(const uint8_t* p, std::ptrdiff_t step, const __m128i* t) {
  __m128i acc = _mm_mullo_epi16(Load<N>(p), t[0]);
  for (int j = 1; j < kTaps; ++j) acc = _mm_add_epi16(acc, _mm_mullo_epi16(Load<N>(p + j * step), t[j]));
  return acc;
}

inline __m128i Round6(__m128i v) {
  const __m128i r = _mm_srai_epi16(_mm_add_epi16(v, _mm_set1_epi16(32)), 6);
  return _mm_packus_epi16(r, r);
}

template <int N>
void Columns(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const int16_t* tx, const int16_t* ty,
             int h, bool average) {
  const bool ix = tx[1] == 64, iy = ty[1] == 64;
  __m128i vx[kTaps], vy[kTaps];
  for (int j = 0; j < kTaps; ++j) {
    vx[j] = _mm_set1_epi16(tx[j]);
    vy[j] = _mm_set1_epi16(ty[j]);
  }
  if (ix && iy) {
    const uint8_t* in = src + srcStride + 1;
    for (int r = 0; r < h; ++r, dst += dstStride, in += srcStride) Put<N>(dst, LoadBytes<N>(in), average);
  } else if (iy) {
    const uint8_t* in = src + srcStride;
    for (int r = 0; r < h; ++r, dst += dstStride, in += srcStride) Put<N>(dst, Round6(Taps<N>(in, 1, vx)), average);
  } else if (ix) {
    const uint8_t* in = src + 1;
    for (int r = 0; r < h; ++r, dst += dstStride, in += srcStride)
      Put<N>(dst, Round6(Taps<N>(in, srcStride, vy)), average);
  } else {
    const __m128i p01 = _mm_set1_epi32(int(uint16_t(ty[0])) | (int(ty[1]) << 16));
    const __m128i p23 = _mm_set1_epi32(int(uint16_t(ty[2])) | (int(ty[3]) << 16));
    const __m128i round = _mm_set1_epi32(2048);
    __m128i rows[16 + kTaps - 1];
    for (int r = 0; r < h + kTaps - 1; ++r) rows[r] = Taps<N>(src + r * srcStride, 1, vx);
    for (int r = 0; r < h; ++r, dst += dstStride) {
      const __m128i a = rows[r], b = rows[r + 1], c = rows[r + 2], d = rows[r + 3];
      __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), p01), _mm_madd_epi16(_mm_unpacklo_epi16(c, d), p23));
      __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), p01), _mm_madd_epi16(_mm_unpackhi_epi16(c, d), p23));
      lo = _mm_srai_epi32(_mm_add_epi32(lo, round), 12);
      hi = _mm_srai_epi32(_mm_add_epi32(hi, round), 12);
      const __m128i v = _mm_packs_epi32(lo, hi);
      Put<N>(dst, _mm_packus_epi16(v, v), average);
    }
  }
}

// Four-wide blocks two rows per register: row r in the low half, r + 1 high.
inline __m128i Bytes4(const uint8_t* p) {
  int v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

inline __m128i LoadPair(const uint8_t* p, int stride) {
  return _mm_unpacklo_epi8(_mm_unpacklo_epi32(Bytes4(p), Bytes4(p + stride)), _mm_setzero_si128());
}

inline void PutPair(uint8_t* dst, int stride, __m128i bytes, bool average) {
  if (average) bytes = _mm_avg_epu8(bytes, _mm_unpacklo_epi32(Bytes4(dst), Bytes4(dst + stride)));
  const int a = _mm_cvtsi128_si32(bytes), b = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 4));
  std::memcpy(dst, &a, 4);
  std::memcpy(dst + stride, &b, 4);
}

inline __m128i TapsPair(const uint8_t* p, std::ptrdiff_t step, int stride, const __m128i* t) {
  __m128i acc = _mm_mullo_epi16(LoadPair(p, stride), t[0]);
  for (int j = 1; j < kTaps; ++j) acc = _mm_add_epi16(acc, _mm_mullo_epi16(LoadPair(p + j * step, stride), t[j]));
  return acc;
}

// [a's high half, b's low half]
inline __m128i Middle(__m128i a, __m128i b) {
  return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 1));
}

void Columns4(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const int16_t* tx, const int16_t* ty,
              int h, bool average) {
  const bool ix = tx[1] == 64, iy = ty[1] == 64;
  const int pairs = h / 2;
  if (ix && iy) {
    Columns<4>(dst, dstStride, src, srcStride, tx, ty, h, average);
    return;
  }
  __m128i vx[kTaps], vy[kTaps];
  for (int j = 0; j < kTaps; ++j) {
    vx[j] = _mm_set1_epi16(tx[j]);
    vy[j] = _mm_set1_epi16(ty[j]);
  }
  if (iy || ix) {
    const uint8_t* in = iy ? src + srcStride : src + 1;
    const std::ptrdiff_t step = iy ? 1 : srcStride;
    const __m128i* t = iy ? vx : vy;
    for (int i = 0; i < pairs; ++i, dst += 2 * dstStride, in += 2 * srcStride)
      PutPair(dst, dstStride, Round6(TapsPair(in, step, srcStride, t)), average);
  } else {
    const __m128i p01 = _mm_set1_epi32(int(uint16_t(ty[0])) | (int(ty[1]) << 16));
    const __m128i p23 = _mm_set1_epi32(int(uint16_t(ty[2])) | (int(ty[3]) << 16));
    const __m128i round = _mm_set1_epi32(2048);
    // Across, rows 2i and 2i + 1 in each register.
    __m128i across[(16 + kTaps) / 2];
    for (int i = 0; i < pairs + 1; ++i) across[i] = TapsPair(src + 2 * i * srcStride, 1, srcStride, vx);
    across[pairs + 1] = Taps<4>(src + 2 * (pairs + 1) * srcStride, 1, vx);  // its row h + 2 alone is read
    for (int i = 0; i < pairs; ++i, dst += 2 * dstStride) {
      const __m128i a = across[i], b = Middle(across[i], across[i + 1]), c = across[i + 1],
                    d = Middle(across[i + 1], across[i + 2]);
      __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), p01), _mm_madd_epi16(_mm_unpacklo_epi16(c, d), p23));
      __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), p01), _mm_madd_epi16(_mm_unpackhi_epi16(c, d), p23));
      lo = _mm_srai_epi32(_mm_add_epi32(lo, round), 12);
      hi = _mm_srai_epi32(_mm_add_epi32(hi, round), 12);
      const __m128i v = _mm_packs_epi32(lo, hi);
      PutPair(dst, dstStride, _mm_packus_epi16(v, v), average);
    }
  }
  if (h & 1)  // an odd last row on its own
    Columns<4>(dst, dstStride, src + 2 * pairs * srcStride, srcStride, tx, ty, 1, average);
}

// Chroma blocks W = 4 or 2 wide, both planes in one register: a Cb row in
// the low lanes, the Cr row at the same place after it.
template <int W>
inline __m128i PairBytes(const uint8_t* cb, const uint8_t* cr) {
  if constexpr (W == 4) {
    return _mm_unpacklo_epi32(Bytes4(cb), Bytes4(cr));
  } else {
    uint16_t a, b;
    std::memcpy(&a, cb, 2);
    std::memcpy(&b, cr, 2);
    return _mm_cvtsi32_si128(int(a | uint32_t(b) << 16));
  }
}

template <int W>
inline void PutPlanes(uint8_t* cb, uint8_t* cr, __m128i bytes, bool average) {
  if (average) bytes = _mm_avg_epu8(bytes, PairBytes<W>(cb, cr));
  const uint64_t v = uint64_t(_mm_cvtsi128_si64(bytes));
  if constexpr (W == 4) {
    const uint32_t a = uint32_t(v), b = uint32_t(v >> 32);
    std::memcpy(cb, &a, 4);
    std::memcpy(cr, &b, 4);
  } else {
    const uint16_t a = uint16_t(v), b = uint16_t(v >> 16);
    std::memcpy(cb, &a, 2);
    std::memcpy(cr, &b, 2);
  }
}

template <int W>
inline __m128i PlanesTaps(const uint8_t* cb, const uint8_t* cr, std::ptrdiff_t step, const __m128i* t) {
  const __m128i z = _mm_setzero_si128();
  __m128i acc = _mm_mullo_epi16(_mm_unpacklo_epi8(PairBytes<W>(cb, cr), z), t[0]);
  for (int j = 1; j < kTaps; ++j)
    acc = _mm_add_epi16(acc, _mm_mullo_epi16(_mm_unpacklo_epi8(PairBytes<W>(cb + j * step, cr + j * step), z), t[j]));
  return acc;
}

template <int W>
void Planes(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* cb, const uint8_t* cr, int srcStride,
            const int16_t* tx, const int16_t* ty, int h, bool average) {
  const bool ix = tx[1] == 64, iy = ty[1] == 64;
  if (ix && iy) {
    cb += srcStride + 1;
    cr += srcStride + 1;
    for (int r = 0; r < h; ++r, dstCb += dstStride, dstCr += dstStride, cb += srcStride, cr += srcStride)
      PutPlanes<W>(dstCb, dstCr, PairBytes<W>(cb, cr), average);
    return;
  }
  __m128i vx[kTaps], vy[kTaps];
  for (int j = 0; j < kTaps; ++j) {
    vx[j] = _mm_set1_epi16(tx[j]);
    vy[j] = _mm_set1_epi16(ty[j]);
  }
  if (iy || ix) {
    const std::ptrdiff_t start = iy ? srcStride : 1, step = iy ? 1 : srcStride;
    cb += start;
    cr += start;
    for (int r = 0; r < h; ++r, dstCb += dstStride, dstCr += dstStride, cb += srcStride, cr += srcStride)
      PutPlanes<W>(dstCb, dstCr, Round6(PlanesTaps<W>(cb, cr, step, iy ? vx : vy)), average);
    return;
  }
  const __m128i p01 = _mm_set1_epi32(int(uint16_t(ty[0])) | (int(ty[1]) << 16));
  const __m128i p23 = _mm_set1_epi32(int(uint16_t(ty[2])) | (int(ty[3]) << 16));
  const __m128i round = _mm_set1_epi32(2048);
  __m128i rows[16 + kTaps - 1];
  for (int r = 0; r < h + kTaps - 1; ++r) rows[r] = PlanesTaps<W>(cb + r * srcStride, cr + r * srcStride, 1, vx);
  for (int r = 0; r < h; ++r, dstCb += dstStride, dstCr += dstStride) {
    const __m128i a = rows[r], b = rows[r + 1], c = rows[r + 2], d = rows[r + 3];
    __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), p01), _mm_madd_epi16(_mm_unpacklo_epi16(c, d), p23));
    lo = _mm_srai_epi32(_mm_add_epi32(lo, round), 12);
    __m128i hi = lo;
    if constexpr (W == 4) {
      hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), p01), _mm_madd_epi16(_mm_unpackhi_epi16(c, d), p23));
      hi = _mm_srai_epi32(_mm_add_epi32(hi, round), 12);
    }
    const __m128i v = _mm_packs_epi32(lo, hi);
    PutPlanes<W>(dstCb, dstCr, _mm_packus_epi16(v, v), average);
  }
}

}  // namespace

void ReducedMcPairSse2(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* srcCb, const uint8_t* srcCr,
                       int srcStride, const int16_t* tx, const int16_t* ty, int w, int h, bool average) {
  switch (w) {
    case 4: Planes<4>(dstCb, dstCr, dstStride, srcCb, srcCr, srcStride, tx, ty, h, average); break;
    case 2: Planes<2>(dstCb, dstCr, dstStride, srcCb, srcCr, srcStride, tx, ty, h, average); break;
    default:
      ReducedMcSse2(dstCb, dstStride, srcCb, srcStride, tx, ty, w, h, average);
      ReducedMcSse2(dstCr, dstStride, srcCr, srcStride, tx, ty, w, h, average);
      break;
  }
}

void ReducedMcSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const int16_t* tx,
                   const int16_t* ty, int w, int h, bool average) {
  switch (w) {
    case 16:
      Columns<8>(dst, dstStride, src, srcStride, tx, ty, h, average);
      Columns<8>(dst + 8, dstStride, src + 8, srcStride, tx, ty, h, average);
      break;
    case 8: Columns<8>(dst, dstStride, src, srcStride, tx, ty, h, average); break;
    case 4: Columns4(dst, dstStride, src, srcStride, tx, ty, h, average); break;
    default: ReducedMcC(dst, dstStride, src, srcStride, tx, ty, w, h, average); break;  // two samples a row
  }
}

}  // namespace StreamDecoder
