#!/bin/bash
# The sfnt writers as whole processes beside fonttosfnt (xfonts-utils), both
# reading the same BDF: 96 full-cell checkerboards (64 by 48, the tracer's worst
# case), written as TrueType outlines and as a bitmap-only OpenType strike.
# Usage: BUILD_DIR=build-bench bash bench/sfnt_write.sh [runs]
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${1:-30}
pxt="$BUILD_DIR/pxt"
for tool in "$pxt" fonttosfnt; do
  command -v "$tool" >/dev/null || { echo "sfnt_write: $tool not found, skipped"; exit 0; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The checkerboard font as BDF: every glyph 64 by 48, each a checkerboard
# shifted by its code, on a line of 40 + 8.
awk 'BEGIN {
  print "STARTFONT 2.1"; print "FONT -Bench-Checkers-Medium-R-Normal--48-480-75-75-C-640-ISO10646-1"
  print "SIZE 48 75 75"; print "FONTBOUNDINGBOX 64 48 0 -8"
  print "STARTPROPERTIES 6"; print "FONT_ASCENT 40"; print "FONT_DESCENT 8"; print "PIXEL_SIZE 48"
  print "CHARSET_REGISTRY \"ISO10646\""; print "CHARSET_ENCODING \"1\""
  print "AVERAGE_WIDTH 640"; print "ENDPROPERTIES"; print "CHARS 96"
  for (c = 32; c < 128; c++) {
    printf "STARTCHAR c%d\nENCODING %d\nSWIDTH 1000 0\nDWIDTH 64 0\nBBX 64 48 0 -8\nBITMAP\n", c, c
    for (y = 0; y < 48; y++) print ((y + c) % 2 ? "5555555555555555" : "AAAAAAAAAAAAAAAA")
    print "ENDCHAR"
  }
  print "ENDFONT" }' > "$tmp/checkers.bdf"

ms() { awk -v t="$1" -v n="$RUNS" 'BEGIN { printf "%8.3f", t / n / 1e6 }'; }
ttf=0 otb=0 theirs=0
for ((i = 0; i < RUNS; i++)); do   # interleaved, so all see the same machine load
  t0=$(date +%s%N)
  "$pxt" convert "$tmp/checkers.bdf" "$tmp/ours.ttf" 2>/dev/null
  t1=$(date +%s%N)
  "$pxt" convert "$tmp/checkers.bdf" "$tmp/ours.otb" 2>/dev/null
  t2=$(date +%s%N)
  fonttosfnt -o "$tmp/theirs.otb" "$tmp/checkers.bdf"
  t3=$(date +%s%N)
  ttf=$((ttf + t1 - t0)) otb=$((otb + t2 - t1)) theirs=$((theirs + t3 - t2))
done
echo "sfnt_write: 96 full-cell checkerboards (64 by 48), $RUNS runs each"
echo "  pxt convert BDF -> TTF   $(ms $ttf) ms per process"
echo "  pxt convert BDF -> OTB   $(ms $otb) ms per process"
echo "  fonttosfnt BDF -> OTB    $(ms $theirs) ms per process"
awk -v a="$ttf" -v b="$otb" -v t="$theirs" 'BEGIN { printf "  TTF / fonttosfnt: %.2f (goal: at most 3)   OTB / fonttosfnt: %.2f\n", a / t, b / t }'
