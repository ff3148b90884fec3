#!/usr/bin/env bash
# Regenerates the README's pictures of pxt render and pxt sheet from X11's
# Terminus font:  tools/pxt_screenshots.sh [BUILD_DIR]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="$root/docs/screenshots"
font=/usr/share/fonts/X11/misc/ter-u16b_iso-8859-1.pcf.gz
# Colour escapes (byte 127, then the colour) come through standard input, where a 0 byte can go.
printf 'Fonts in and out: BDF, PCF, PSF, .hex, yaff,\n\x7f\x04TrueType\x7f\x00 at a pixel size, \x7f\x01PNG\x7f\x00 sheets and BMFont.\n' |
  "$build/pxt" render "$font" - -o "$out/pxt_render.png" --scale 2 --fg black --bg white
"$build/pxt" sheet "$font" -o "$out/pxt_sheet.png" --scale 2 --chars 32-126
