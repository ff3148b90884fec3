#!/bin/bash
# Decoding a full-screen 640x480 PCX picture, timed as a whole process, against
# netpbm's pcxtoppm decoding the same file; both write a PPM of the picture.
# Usage: BUILD_DIR=build-bench bash bench/pcx_decode.sh [runs]
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${1:-100}
probe="$BUILD_DIR/pxr_probe"
for tool in "$probe" ppmtopcx pcxtoppm; do
  command -v "$tool" >/dev/null || { echo "pcx_decode: $tool not found, skipped"; exit 0; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$probe" pattern "$tmp/pattern.ppm"
ppmtopcx -planes=4 "$tmp/pattern.ppm" > "$tmp/full.pcx" 2>/dev/null

# Both must produce the same picture before their times mean anything.
"$probe" pcx "$tmp/full.pcx" "$tmp/ours.ppm"
pcxtoppm "$tmp/full.pcx" > "$tmp/theirs.ppm" 2>/dev/null
cmp -s "$tmp/ours.ppm" "$tmp/theirs.ppm" || { echo "pcx_decode: pictures differ"; exit 1; }
cmp -s "$tmp/ours.ppm" "$tmp/pattern.ppm" || { echo "pcx_decode: picture differs from its source"; exit 1; }

# Microseconds from bash's own clock (EPOCHREALTIME without its decimal point):
# starting `date` for every reading would be timed with the process.
ours=0 theirs=0
for ((i = 0; i < RUNS; i++)); do   # interleaved, so both see the same machine load
  t0=${EPOCHREALTIME/[.,]/}
  "$probe" pcx "$tmp/full.pcx" "$tmp/ours.ppm"
  t1=${EPOCHREALTIME/[.,]/}
  pcxtoppm "$tmp/full.pcx" > "$tmp/theirs.ppm" 2>/dev/null
  t2=${EPOCHREALTIME/[.,]/}
  ours=$((ours + 10#$t1 - 10#$t0))
  theirs=$((theirs + 10#$t2 - 10#$t1))
done
awk -v o="$ours" -v t="$theirs" -v n="$RUNS" -v size="$(stat -c %s "$tmp/full.pcx")" 'BEGIN {
  printf "pcx_decode: 640x480 PCX (%d bytes), %d runs each\n", size, n
  printf "  pxr_probe pcx  %8.3f ms per process\n", o / n / 1e3
  printf "  pcxtoppm       %8.3f ms per process\n", t / n / 1e3
  printf "  ratio pcxtoppm / ours: %.2f (%s)\n", t / o, (o < t) ? "faster than pcxtoppm" : "NOT faster than pcxtoppm"
}'
