#!/usr/bin/env bash
# Installs, only when missing, every Debian package that the build, the tests,
# the tools and the benchmarks need. Safe to run again: a machine that has
# everything is left alone and no package index is fetched.
set -euo pipefail

packages=(
  # the build
  build-essential cmake ninja-build pkgconf
  libxerces-c-dev libboost-dev libboost-thread-dev
  # tests and benchmarks (nm reads the plug-in's dynamic symbols; python3's
  # own JSON parser reads back the text the serialization tests write)
  googletest libgtest-dev libgmock-dev libbenchmark-dev binutils python3
  # peers of the tests, tools and benchmarks, never of the plug-in
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  mjpegtools libmpeg2-4-dev
  # the command-line program's picture and sound files
  libpng-dev libsndfile1-dev
  # fuzzing (libFuzzer) and the decoder's seed script (python3, above)
  clang libclang-rt-14-dev ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
