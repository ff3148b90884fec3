#!/bin/bash
# pxt convert of a Terminus BDF to PSF2, timed as a whole process, against
# bdf2psf making a PSF2 of the same font; and a PXT -> BDF -> PXT round trip.
# Usage: BUILD_DIR=build-bench bash bench/pxt_convert.sh [runs]
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${1:-50}
pxt="$BUILD_DIR/pxt"
pcf=/usr/share/fonts/X11/misc/ter-u16n_iso-8859-1.pcf.gz
sets=/usr/share/bdf2psf
for tool in "$pxt" bdf2psf pcf2bdf; do
  command -v "$tool" >/dev/null || { echo "pxt_convert: $tool not found, skipped"; exit 0; }
done
[ -f "$pcf" ] || { echo "pxt_convert: $pcf not installed, skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Terminus as BDF, made by pcf2bdf, so neither side reads a file the other wrote.
gzip -dc "$pcf" > "$tmp/ter.pcf"
pcf2bdf -o "$tmp/ter.bdf" "$tmp/ter.pcf"

ms() { awk -v t="$1" -v n="$RUNS" 'BEGIN { printf "%8.3f", t / n / 1e6 }'; }

echo "pxt_convert: Terminus 16 ($(stat -c %s "$tmp/ter.bdf") bytes of BDF), $RUNS runs each"
psf=yes
"$pxt" convert "$tmp/ter.bdf" "$tmp/ours.psf" 2>/dev/null || psf=no
ours=0 theirs=0 plain=0
for ((i = 0; i < RUNS; i++)); do   # interleaved, so all see the same machine load
  t0=$(date +%s%N)
  [ "$psf" = yes ] && "$pxt" convert "$tmp/ter.bdf" "$tmp/ours.psf" 2>/dev/null
  t1=$(date +%s%N)
  bdf2psf --fb "$tmp/ter.bdf" "$sets/standard.equivalents" "$sets/ascii.set" 256 "$tmp/theirs.psf"
  t2=$(date +%s%N)
  "$pxt" convert "$tmp/ter.bdf" "$tmp/ours.pxt" 2>/dev/null
  t3=$(date +%s%N)
  ours=$((ours + t1 - t0))
  theirs=$((theirs + t2 - t1))
  plain=$((plain + t3 - t2))
done
if [ "$psf" = yes ]; then
  echo "  pxt convert BDF -> PSF2  $(ms $ours) ms per process"
else
  echo "  pxt convert BDF -> PSF2  not built (no PSF2 writer in this build)"
fi
echo "  bdf2psf BDF -> PSF2      $(ms $theirs) ms per process"
echo "  pxt convert BDF -> PXT   $(ms $plain) ms per process"
[ "$psf" = yes ] && awk -v o="$ours" -v t="$theirs" 'BEGIN { printf "  ratio bdf2psf / pxt: %.2f\n", t / o }'

# PXT -> BDF -> PXT: the round trip must give the font back before its time means anything.
src=tests/fixtures/varied.pxt
[ -f "$src" ] || src="$(dirname "$0")/../tests/fixtures/varied.pxt"
"$pxt" convert "$src" "$tmp/direct.pxt"
trip=0
for ((i = 0; i < RUNS; i++)); do
  t0=$(date +%s%N)
  "$pxt" convert "$src" "$tmp/trip.bdf"
  "$pxt" convert "$tmp/trip.bdf" "$tmp/trip.pxt"
  t1=$(date +%s%N)
  trip=$((trip + t1 - t0))
done
cmp -s "$tmp/direct.pxt" "$tmp/trip.pxt" || { echo "pxt_convert: the round trip changed the font"; exit 1; }
echo "  PXT -> BDF -> PXT        $(ms $trip) ms per round trip (two processes), font unchanged"
