#!/bin/bash
# pxt's start: `pxt --version` (a process that loads the program and its
# libraries, then does nothing) against /bin/true, in interleaved pairs, the
# median of the pairs' ratios (the goal: within 2.5 times); and the peak memory
# of `pxt render` of a big picture, which holds the picture once.
# Usage: BUILD_DIR=build-bench bash bench/pxt_start.sh [pairs]
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
PAIRS=${1:-200}
pxt="$BUILD_DIR/pxt"
[ -x "$pxt" ] || { echo "pxt_start: $pxt not built, skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for ((i = 0; i < 5; i++)); do "$pxt" --version >/dev/null; /bin/true; done  # warm the page cache
for ((i = 0; i < PAIRS; i++)); do
  t0=$(date +%s%N)
  "$pxt" --version >/dev/null
  t1=$(date +%s%N)
  /bin/true
  t2=$(date +%s%N)
  echo "$((t1 - t0)) $((t2 - t1))"
done > "$tmp/pairs"
sort -n -k1,1 "$tmp/pairs" | awk '{ a[NR] = $1 } END { printf "pxt_start: pxt --version %.3f ms (median of %d)\n", a[int((NR + 1) / 2)] / 1e6, NR }'
sort -n -k2,2 "$tmp/pairs" | awk '{ a[NR] = $2 } END { printf "pxt_start: /bin/true     %.3f ms\n", a[int((NR + 1) / 2)] / 1e6 }'
awk '{ print $1 / $2 }' "$tmp/pairs" | sort -g | awk '{ a[NR] = $1 } END { printf "pxt_start: ratio         %.2f (median of the pairs; goal 2.5 or less)\n", a[int((NR + 1) / 2)] }'
if ldd "$pxt" | grep -q SDL; then echo "pxt_start: pxt links SDL2"; fi

# 60 lines of 78 characters of Terminus 16 at --scale 8: a picture of 4992 by
# 7680 pixels; the peak is the picture once (unscaled), not once a line and
# once scaled.
font=/usr/share/fonts/X11/misc/ter-u16n_iso-8859-1.pcf.gz
if command -v /usr/bin/time >/dev/null && [ -f "$font" ]; then
  line=$(printf '%.0sTerminus ' {1..9} | cut -c1-78)
  for ((i = 0; i < 60; i++)); do echo "$line"; done > "$tmp/text"
  if /usr/bin/time -f "%M" -o "$tmp/peak" "$pxt" render "$font" - -o "$tmp/big.png" --scale 8 < "$tmp/text" 2>/dev/null; then
    echo "pxt_start: pxt render of 60 lines of 78 at scale 8: peak $(tail -1 "$tmp/peak") KiB"
  fi
fi
