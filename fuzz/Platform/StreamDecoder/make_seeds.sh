#!/usr/bin/env bash
# Writes a small seed corpus for streamdecoder_fuzz: single coded frames
# (I, P, B; progressive and interlaced; 4:2:0 and 4:2:2) of tiny streams
# from ffmpeg's mpeg2video encoder, each prefixed with the fuzzer's mode byte.
#   fuzz/Platform/StreamDecoder/make_seeds.sh OUTDIR
set -euo pipefail
out="${1:?usage: make_seeds.sh OUTDIR}"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
n=0
for format in yuv420p yuv422p; do
for flags in "" "+ilme+ildct"; do
  for extra in "-bf 2" "-bf 0 -intra_vlc 1 -alternate_scan 1"; do
    ffmpeg -v error -y -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 6 -c:v mpeg2video -g 6 \
      -pix_fmt $format ${flags:+-flags $flags} $extra -q:v 6 "$tmp/s.m2v"
    python3 - "$tmp/s.m2v" "$out" "$n" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
out, base = sys.argv[2], int(sys.argv[3])
starts = []
i = data.find(b'\x00\x00\x01')
# A frame begins at a sequence, GOP or picture header that follows slices.
frame_start, had_slices = 0, False
frames = []
while i >= 0 and i + 3 < len(data):
    code = data[i + 3]
    if code in (0xB3, 0xB8, 0x00) and had_slices:
        frames.append(data[frame_start:i]); frame_start, had_slices = i, False
    if 1 <= code <= 0xAF:
        had_slices = True
    i = data.find(b'\x00\x00\x01', i + 3)
frames.append(data[frame_start:])
for k, f in enumerate(frames):
    ptype = (f[f.find(b'\x00\x00\x01\x00') + 5] >> 3) & 7 if b'\x00\x00\x01\x00' in f else 1
    mode = ptype | (4 if ptype >= 2 else 0) | (8 if ptype == 3 else 0)
    open(f"{out}/seed-{base + k:03d}", 'wb').write(bytes([mode]) + f)
PY
    n=$((n + 10))
  done
done
done
echo "wrote $(ls "$out" | wc -l) seeds to $out"
