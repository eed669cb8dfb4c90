// The decoder's kernels one by one, every variant this processor runs
// (portable, SSE2, AVX2, AVX-512), on inputs of the shapes decoding
// produces: inverse DCT put and add of sparse and dense blocks, flat-block
// add, luma and chroma prediction at every half-sample position, alone and
// averaged.
#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

#include "Dsp.h"

namespace {

using namespace StreamDecoder;

// 256 blocks: half with a few low coefficients, half dense, each with the
// mismatch coefficient set as decoding leaves it about half the time.
const std::vector<int16_t>& Blocks() {
  static const std::vector<int16_t> blocks = [] {
    std::mt19937 rng(3);
    std::vector<int16_t> b(256 * 64, 0);
    for (int i = 0; i < 256; ++i) {
      int16_t* x = &b[size_t(i) * 64];
      const int n = i & 1 ? 40 : 4;
      for (int k = 0; k < n; ++k)
        x[(i & 1 ? rng() % 64 : (rng() % 3) * 8 + rng() % 3)] = int16_t(int(rng() % 400) - 200);
      if (rng() & 1) x[63] ^= 1;
    }
    return b;
  }();
  return blocks;
}

void SkipIfMissing(benchmark::State& state, const Dsp* d) {
  if (!d)
    state.SkipWithError("variant not runnable on this processor");
  else
    state.SetLabel(d->name);
}

// Args: level, add.
void BM_Idct(benchmark::State& state) {
  const Dsp* d = DspVariant(int(state.range(0)));
  SkipIfMissing(state, d);
  if (!d) return;
  const IdctKernel k = state.range(1) ? d->idct.add : d->idct.put;
  const std::vector<int16_t>& blocks = Blocks();
  // Each block's non-zero coefficients as the lists the slice parser
  // stores them from, one at a time into the block the transform left
  // cleared: a whole-block copy instead would let wide loads take the
  // copy's wide stores, which the decoder never does.
  std::vector<std::vector<std::pair<uint8_t, int16_t>>> lists(256);
  for (size_t b = 0; b < 256; ++b)
    for (uint8_t n = 0; n < 64; ++n)
      if (const int16_t v = blocks[b * 64 + n]) lists[b].emplace_back(n, v);
  alignas(64) int16_t work[64] = {};
  std::vector<uint8_t> picture(64 * 64, 128);
  size_t i = 0;
  for (auto _ : state) {
    for (const auto& [n, v] : lists[i & 255]) work[n] = v;
    k(work, picture.data() + (i & 7) * 8 + ((i >> 3) & 7) * 8 * 64, 64);
    ++i;
  }
  benchmark::DoNotOptimize(picture.data());
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Idct)->ArgsProduct({{kDspPortable, kDspSse2, kDspAvx2, kDspAvx512}, {0, 1}})->ArgNames({"level", "add"});

void BM_IdctAddDc(benchmark::State& state) {
  const Dsp* d = DspVariant(int(state.range(0)));
  SkipIfMissing(state, d);
  if (!d) return;
  alignas(32) int16_t work[64] = {};
  std::vector<uint8_t> picture(64 * 64, 128);
  size_t i = 0;
  for (auto _ : state) {
    work[0] = int16_t(int(i & 63) - 32);
    d->idct.addDc(work, picture.data() + (i & 7) * 8 + ((i >> 3) & 7) * 8 * 64, 64);
    ++i;
  }
  benchmark::DoNotOptimize(picture.data());
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_IdctAddDc)->Arg(kDspPortable)->Arg(kDspSse2)->Arg(kDspAvx2)->ArgName("level");

// Args: level, width (16 luma, 8 chroma pair), half-sample position, average.
void BM_Predict(benchmark::State& state) {
  const Dsp* d = DspVariant(int(state.range(0)));
  SkipIfMissing(state, d);
  if (!d) return;
  const bool luma = state.range(1) == 16;
  const int k = int(state.range(2)), avg = int(state.range(3));
  std::mt19937 rng(4);
  std::vector<uint8_t> ref(256 * 64), ref2(256 * 64), dst(64 * 32), dst2(64 * 32);
  for (auto& v : ref) v = uint8_t(rng());
  for (auto& v : ref2) v = uint8_t(rng());
  size_t i = 0;
  for (auto _ : state) {
    const size_t off = (i & 31) * 3 + ((i >> 5) & 15) * 256 * 2;
    if (luma)
      d->mc.block[avg][0][k](dst.data(), 64, ref.data() + off, 256, 16);
    else
      d->mc.pair[avg][k](dst.data(), dst2.data(), 64, ref.data() + off, ref2.data() + off, 256, 8);
    ++i;
  }
  benchmark::DoNotOptimize(dst.data());
  benchmark::DoNotOptimize(dst2.data());
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Predict)
    ->ArgsProduct({{kDspPortable, kDspSse2, kDspAvx2}, {16, 8}, {0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"level", "w", "hxhy", "avg"});

}  // namespace

BENCHMARK_MAIN();
