#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh                 Release build in build/
#   scripts/build.sh asan            Debug build with ASan and UBSan in build-asan/
#   scripts/build.sh tsan            Debug build with ThreadSanitizer in build-tsan/
#   scripts/build.sh bench           Release build with the benchmarks in build-bench/
#   scripts/build.sh fuzz            clang build with the libFuzzer targets in build-fuzz/
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
case "$kind" in
  release) dir=build;       args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    dir=build-asan;  args=(-DCMAKE_BUILD_TYPE=Debug -DQELVEX_SANITIZE=ON) ;;
  tsan)    dir=build-tsan;  args=(-DCMAKE_BUILD_TYPE=Debug -DQELVEX_TSAN=ON) ;;
  bench)   dir=build-bench; args=(-DCMAKE_BUILD_TYPE=Release -DQELVEX_BENCH=ON) ;;
  fuzz)    dir=build-fuzz;  args=(-DCMAKE_BUILD_TYPE=Debug -DQELVEX_FUZZ=ON -DQELVEX_TESTS=OFF
                                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: scripts/build.sh [release|asan|tsan|bench|fuzz]" >&2; exit 1 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${args[@]}"
fi
cmake --build "$dir" -j "$(nproc)"
