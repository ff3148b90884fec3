#!/usr/bin/env bash
# The editor's window carries the application's icon: its _NET_WM_ICON is,
# pixel for pixel, the 64x64 icon the install puts in place (run through with_xvfb.sh).
#   window_icon.sh PXT_EDIT PXT_EDIT.PXR ICON_64.png
set -u
editor="$(realpath "$1")"
library="$(realpath "$2")"
icon="$(realpath "$3")"

. "$(dirname "$0")/editor_lib.sh"
for tool in xdotool xprop pngtopnm python3; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool missing" >&2; exit 77; }
done

in_temp_dir window_icon
PXT_EDIT_PXR="$library" "$editor" missing.pxt out.pxt 2>err.txt &
pid=$!
find_window "$pid" err.txt
# The property as plain numbers: width, height, then one ARGB word a pixel.
xprop -id "$wid" -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON >icon.txt 2>&1
kill -TERM "$pid"
wait "$pid"
pid=""
pngtopnm -plain "$icon" >icon.ppm || fail "pngtopnm $icon"
python3 - icon.txt icon.ppm <<'PY' || fail "the window's icon is not the installed one: $(head -c 300 icon.txt)"
import sys
words = open(sys.argv[1]).read().split("=", 1)[1].replace(",", " ").split()
values = [int(w) for w in words]
ppm = open(sys.argv[2]).read().split()
assert ppm[0] == "P3", ppm[:4]
w, h = int(ppm[1]), int(ppm[2])
rgb = [int(v) for v in ppm[4:]]
assert values[:2] == [w, h], ("size", values[:2], (w, h))
pixels = values[2:2 + w * h]
assert len(pixels) == w * h, len(pixels)
for i, v in enumerate(pixels):
    got = ((v >> 16) & 255, (v >> 8) & 255, v & 255)
    want = tuple(rgb[3 * i:3 * i + 3])
    assert (v >> 24) == 255 and got == want, ("pixel", i % w, i // w, got, want)
PY
echo "ok   the window's icon is the installed 64x64 icon"
