#!/bin/bash
# Whole fonts to PSF2, timed as whole processes in pairs beside bdf2psf (the
# median of the paired runs), with pxt's peak memory:
#  - Terminus 16 unicode BDF (every glyph) against bdf2psf making its 512-glyph
#    console font of the same BDF;
#  - the whole of Unifont (57,000 glyphs) as BDF and as .hex against bdf2psf
#    reading the same BDF for the 512 glyphs it can hold at most.
# Usage: BUILD_DIR=build-bench bash bench/psf_whole.sh [runs]
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${1:-11}
pxt="$BUILD_DIR/pxt"
pcf=/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz
hex=/usr/share/unifont/unifont.hex
unipcf=/usr/share/fonts/X11/misc/unifont.pcf.gz
sets=/usr/share/bdf2psf
for tool in "$pxt" bdf2psf pcf2bdf /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "psf_whole: $tool not found, skipped"; exit 0; }
done
for f in "$pcf" "$hex" "$unipcf"; do [ -f "$f" ] || { echo "psf_whole: $f not installed, skipped"; exit 0; }; done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gzip -dc "$pcf" > "$tmp/ter.pcf"
pcf2bdf -o "$tmp/ter.bdf" "$tmp/ter.pcf"
gzip -dc "$unipcf" > "$tmp/uni.pcf"
pcf2bdf -o "$tmp/uni.bdf" "$tmp/uni.pcf"
: > "$tmp/none.equivalents"
awk '/^ENCODING/ && n++ < 512 { printf "U+%04X\n", $2 }' "$tmp/uni.bdf" > "$tmp/uni512.set"

ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# pair NAME OURS... -- THEIRS...: RUNS paired runs; medians of each side and of the ratio.
pair() {
  local name=$1 ours=() theirs=() side=ours
  shift
  for a in "$@"; do
    if [ "$a" = -- ]; then side=theirs; continue; fi
    if [ $side = ours ]; then ours+=("$a"); else theirs+=("$a"); fi
  done
  "${ours[@]}" 2>/dev/null || { echo "  $name: pxt failed"; return; }
  : > "$tmp/a"; : > "$tmp/b"; : > "$tmp/r"
  for ((i = 0; i < RUNS; i++)); do
    t0=$(ns); "${ours[@]}" 2>/dev/null; t1=$(ns); "${theirs[@]}" >/dev/null 2>&1; t2=$(ns)
    echo $((t1 - t0)) >> "$tmp/a"; echo $((t2 - t1)) >> "$tmp/b"
    awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN { printf "%.4f\n", b / a }' >> "$tmp/r"
  done
  peak=$(/usr/bin/time -f %M "${ours[@]}" 2>&1 >/dev/null | tail -1)
  awk -v a="$(median < "$tmp/a")" -v b="$(median < "$tmp/b")" -v r="$(median < "$tmp/r")" -v p="$peak" -v n="$name" \
    'BEGIN { printf "  %-34s pxt %8.1f ms  bdf2psf %8.1f ms  bdf2psf / pxt %6.2f  pxt peak %6.1f MiB\n", n, a / 1e6, b / 1e6, r, p / 1024 }'
}

echo "psf_whole: medians of $RUNS paired runs"
pair "Terminus 16 BDF -> PSF2" "$pxt" convert "$tmp/ter.bdf" "$tmp/ter.psf" -- \
  bdf2psf --fb "$tmp/ter.bdf" "$sets/standard.equivalents" "$sets/ascii.set+$sets/linux.set+$sets/useful.set" 512 "$tmp/theirs.psf"
pair "Unifont BDF -> PSF2 (every glyph)" "$pxt" convert "$tmp/uni.bdf" "$tmp/uni.psf" -- \
  bdf2psf --fb "$tmp/uni.bdf" "$tmp/none.equivalents" "$tmp/uni512.set" 512 "$tmp/theirs.psf"
pair "Unifont .hex -> PSF2 (every glyph)" "$pxt" convert "$hex" "$tmp/uni.psf" -- \
  bdf2psf --fb "$tmp/uni.bdf" "$tmp/none.equivalents" "$tmp/uni512.set" 512 "$tmp/theirs.psf"
