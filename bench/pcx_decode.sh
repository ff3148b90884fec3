#!/bin/bash
# Decoding a full-screen 640x480 PCX picture, timed as a whole process, against
# netpbm's pcxtoppm decoding the same file; both write a PPM of the picture.
# Two pictures: a typical one (bands of colour, long runs) and a noisy one
# (every pixel at random, almost no runs). Goals: pcxtoppm takes at least 2
# times as long as ours on the typical picture, 3 times on the noisy one.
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

# Times are microseconds from bash's own clock (EPOCHREALTIME without its
# decimal point), read in the shell itself: starting a process or a subshell
# for each reading would be timed with the program.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "pcx_decode: 640x480 PCX as a whole process, medians of $RUNS paired runs"
for kind in pattern noise; do
  goal=2; [ "$kind" = noise ] && goal=3
  "$probe" "$kind" "$tmp/$kind.ppm"
  ppmtopcx -planes=4 "$tmp/$kind.ppm" > "$tmp/$kind.pcx" 2>/dev/null

  # Both must produce the same picture before their times mean anything.
  "$probe" pcx "$tmp/$kind.pcx" "$tmp/ours.ppm"
  pcxtoppm "$tmp/$kind.pcx" > "$tmp/theirs.ppm" 2>/dev/null
  cmp -s "$tmp/ours.ppm" "$tmp/theirs.ppm" || { echo "pcx_decode: $kind: pictures differ"; exit 1; }
  cmp -s "$tmp/ours.ppm" "$tmp/$kind.ppm" || { echo "pcx_decode: $kind: picture differs from its source"; exit 1; }

  : > "$tmp/ours.txt"; : > "$tmp/theirs.txt"; : > "$tmp/ratio.txt"
  for ((i = 0; i < RUNS; i++)); do   # interleaved, so both see the same machine load
    t0=${EPOCHREALTIME/[.,]/}
    "$probe" pcx "$tmp/$kind.pcx" "$tmp/ours.ppm"
    t1=${EPOCHREALTIME/[.,]/}
    pcxtoppm "$tmp/$kind.pcx" > "$tmp/theirs.ppm" 2>/dev/null
    t2=${EPOCHREALTIME/[.,]/}
    echo $((10#$t1 - 10#$t0)) >> "$tmp/ours.txt"
    echo $((10#$t2 - 10#$t1)) >> "$tmp/theirs.txt"
    awk -v o=$((10#$t1 - 10#$t0)) -v t=$((10#$t2 - 10#$t1)) 'BEGIN { print t / o }' >> "$tmp/ratio.txt"
  done
  awk -v kind="$kind" -v size="$(stat -c %s "$tmp/$kind.pcx")" -v o="$(median < "$tmp/ours.txt")" \
      -v t="$(median < "$tmp/theirs.txt")" -v r="$(median < "$tmp/ratio.txt")" -v goal="$goal" 'BEGIN {
    printf "  %-8s (%6d bytes)  ours %6.3f ms   pcxtoppm %6.3f ms   pcxtoppm / ours %.2f   goal >= %d   %s\n",
      kind, size, o / 1000, t / 1000, r, goal, (r >= goal) ? "met" : "NOT MET"
  }'
done
