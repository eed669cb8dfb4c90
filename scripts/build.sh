#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh                 Release build in build/
#   scripts/build.sh asan            Debug build with ASan and UBSan in build-asan/
#   scripts/build.sh tsan            Debug build with ThreadSanitizer in build-tsan/
#   scripts/build.sh bench           Release build with the benchmarks in build-bench/
#   scripts/build.sh fuzz            clang build with the libFuzzer targets in build-fuzz/
# Further arguments go to cmake's configure step (scripts/build.sh release
# -DQELVEX_WERROR=OFF). A tree configured with other arguments than these is
# configured afresh, so that no option of an earlier run lingers in its cache.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
[ $# -gt 0 ] && shift
case "$kind" in
  release) dir=build;       args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    dir=build-asan;  args=(-DCMAKE_BUILD_TYPE=Debug -DQELVEX_SANITIZE=ON) ;;
  tsan)    dir=build-tsan;  args=(-DCMAKE_BUILD_TYPE=Debug -DQELVEX_TSAN=ON) ;;
  bench)   dir=build-bench; args=(-DCMAKE_BUILD_TYPE=Release -DQELVEX_BENCH=ON) ;;
  fuzz)    dir=build-fuzz;  args=(-DCMAKE_BUILD_TYPE=Debug -DQELVEX_FUZZ=ON -DQELVEX_TESTS=OFF
                                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: scripts/build.sh [release|asan|tsan|bench|fuzz] [cmake -D options...]" >&2; exit 1 ;;
esac
args+=("$@")
stamp="$dir/qelvex-configure-args"
wanted="$(printf '%s\n' "${args[@]}")"
if [ ! -f "$dir/build.ninja" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$wanted" ]; then
  fresh=()
  [ -f "$dir/CMakeCache.txt" ] && fresh=(--fresh)
  cmake "${fresh[@]}" -S . -B "$dir" -G Ninja "${args[@]}"
  printf '%s\n' "$wanted" > "$stamp"
fi
cmake --build "$dir" -j "${QELVEX_BUILD_JOBS:-$(nproc)}"
