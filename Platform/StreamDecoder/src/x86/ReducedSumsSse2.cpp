// SSE2 form of the finish of summed reduced blocks: the rounding shift and
// 16-bit saturation of the sums four lanes at a time (a flat block is its
// term in every lane), the prediction's rows gathered straight into lanes
// and added with saturation, then clipped by the pack to bytes and the rows
// stored from their lanes.
#include <emmintrin.h>

#include <cstring>

#include "ReducedSums.h"
#include "x86/KernelInit.h"
#include "x86/NarrowLoads.h"

namespace StreamDecoder {

namespace {

inline __m128i Round(const __m128i* s) {
  const __m128i half = _mm_set1_epi32(1 << (kProductShift - 1));
  return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_load_si128(s), half), kProductShift),
                         _mm_srai_epi32(_mm_add_epi32(_mm_load_si128(s + 1), half), kProductShift));
}

// Up to eight samples as 16-bit lanes: R rows of W samples from row r.
template <int W, int R>
inline __m128i Rows(const uint8_t* dst, int stride, int r) {
  const uint8_t* p = dst + std::ptrdiff_t(r) * stride;
  __m128i v;
  if constexpr (W == 4) {
    v = R == 2 ? _mm_unpacklo_epi32(LoadBytes4(p), LoadBytes4(p + stride)) : LoadBytes4(p);
  } else {
    const auto row = [&](int m) {
      uint16_t x;
      std::memcpy(&x, p + std::ptrdiff_t(m) * stride, 2);
      return int(x);
    };
    v = _mm_insert_epi16(LoadBytes2(p), row(1), 1);
    if constexpr (R == 4) v = _mm_insert_epi16(_mm_insert_epi16(v, row(2), 2), row(3), 3);
  }
  return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

template <int W, int H>
inline void Store(uint8_t* dst, int stride, __m128i out) {
  for (int m = 0; m < H; ++m, dst += stride) {
    if constexpr (W == 4) {
      const int x = _mm_cvtsi128_si32(out);
      std::memcpy(dst, &x, 4);
      out = _mm_srli_si128(out, 4);
    } else {
      const uint16_t x = uint16_t(_mm_cvtsi128_si32(out));
      std::memcpy(dst, &x, 2);
      out = _mm_srli_si128(out, 2);
    }
  }
}

template <int W, int H>
void Finish(const ReducedSumsBlock& b, bool add) {
  constexpr bool kTwo = W * H > 8;  // outputs past the first eight lanes
  __m128i y0, y1;
  if (b.dcOnly) {
    y0 = y1 = _mm_set1_epi16(int16_t((b.dc + 4) >> 3));
  } else {
    const __m128i* s = reinterpret_cast<const __m128i*>(b.sums);
    y0 = Round(s);
    y1 = kTwo ? Round(s + 2) : _mm_setzero_si128();
  }
  if (add) {
    // Saturating: whatever passes 32767 clips to 255 all the same.
    constexpr int kRows = H < 8 / W ? H : 8 / W;  // rows per eight lanes
    y0 = _mm_adds_epi16(y0, Rows<W, kRows>(b.dst, b.stride, 0));
    if (kTwo) y1 = _mm_adds_epi16(y1, Rows<W, kRows>(b.dst, b.stride, kRows));
  }
  Store<W, H>(b.dst, b.stride, _mm_packus_epi16(y0, y1));
}

template <int W>
void FinishRows(const ReducedSumsBlock& b, bool add) {
  switch (ReducedBasisSize(ReducedBasis(b.vertical))) {
    case 4: Finish<W, 4>(b, add); break;
    case 2: Finish<W, 2>(b, add); break;
    default:
      if constexpr (W == 2) Finish<2, 8>(b, add);
      break;
  }
}

void ReducedSumsBlocksSse2(const ReducedSumsBlock* blocks, int count, int horizontal, bool add) {
  if (ReducedBasisSize(ReducedBasis(horizontal)) == 4) {
    for (int i = 0; i < count; ++i) FinishRows<4>(blocks[i], add);
  } else {
    for (int i = 0; i < count; ++i) FinishRows<2>(blocks[i], add);
  }
}

}  // namespace

// The coefficient loops sum the blocks (ReducedSums, SSE2 on every x86-64
// processor) for this finish.
void InitReducedSumsKernelsSse2(ReducedSumsKernels& k) {
  k = ReducedSumsKernels{.macroblock = ReducedSumsBlocksSse2, .inCoefficientLoops = true};
}

}  // namespace StreamDecoder
