// SSE2 form of the finish of summed reduced blocks: the rounding shift and
// 16-bit saturation of the sums in four lanes at a time, the prediction
// gathered into one register and added with saturation, then clipped by
// the pack to bytes.
#include <emmintrin.h>

#include "ReducedSums.h"

namespace StreamDecoder {

namespace {

inline __m128i Round(const __m128i* s) {
  const __m128i half = _mm_set1_epi32(1 << (kProductShift - 1));
  return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_load_si128(s), half), kProductShift),
                         _mm_srai_epi32(_mm_add_epi32(_mm_load_si128(s + 1), half), kProductShift));
}

template <int W, int H>
void Finish(const ReducedSumsBlock& b, bool add) {
  if (b.dcOnly) {
    ReducedFlat<W>((b.dc + 4) >> 3, b.dst, b.stride, H, add);
    return;
  }
  const __m128i* s = reinterpret_cast<const __m128i*>(b.sums);
  __m128i y0 = Round(s);
  __m128i y1 = W * H > 8 ? Round(s + 2) : _mm_setzero_si128();
  if (add) {
    uint64_t lo, hi;
    ReducedRowsLoad<W, H>(b.dst, b.stride, lo, hi);
    const __m128i d = _mm_set_epi64x(int64_t(hi), int64_t(lo)), zero = _mm_setzero_si128();
    // Saturating: whatever passes 32767 clips to 255 all the same.
    y0 = _mm_adds_epi16(y0, _mm_unpacklo_epi8(d, zero));
    y1 = _mm_adds_epi16(y1, _mm_unpackhi_epi8(d, zero));
  }
  const __m128i out = _mm_packus_epi16(y0, y1);
  ReducedRowsStore<W, H>(b.dst, b.stride, uint64_t(_mm_cvtsi128_si64(out)),
                         uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(out, out))));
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

}  // namespace

void ReducedSumsBlocksSse2(const ReducedSumsBlock* blocks, int count, int horizontal, bool add) {
  if (ReducedBasisSize(ReducedBasis(horizontal)) == 4) {
    for (int i = 0; i < count; ++i) FinishRows<4>(blocks[i], add);
  } else {
    for (int i = 0; i < count; ++i) FinishRows<2>(blocks[i], add);
  }
}

}  // namespace StreamDecoder
