// Contenders timed in turn: each benchmark iteration is a round with one
// pass of each, in an order that rotates from round to round, each pass
// timed on its own. On a shared machine, rows run one after another see
// different machines; the passes of one round see the same one, so ratios
// taken within a round, and their median over the rounds, can be compared.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <vector>

namespace benchsupport {

// Runs pass(k) for k = 0 .. N-1 once per round; the milliseconds of each
// contender's passes, round by round.
template <size_t N, class Pass>
std::array<std::vector<double>, N> TimeRounds(benchmark::State& state, Pass&& pass) {
  std::array<std::vector<double>, N> ms;
  size_t round = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < N; ++k) {
      const size_t which = (round + k) % N;
      const auto start = std::chrono::steady_clock::now();
      pass(which);
      ms[which].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    ++round;
  }
  return ms;
}

// Round by round, a's time over b's.
inline std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r(std::min(a.size(), b.size()));
  for (size_t i = 0; i < r.size(); ++i) r[i] = a[i] / b[i];
  return r;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace benchsupport
