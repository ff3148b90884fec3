#!/usr/bin/env bash
# The editor's window on a large screen (run through with_xvfb.sh --screen
# 2560x1600x24): it opens at the largest whole scale that fits, 3 (1920 by
# 1440), and a click at that scale paints the cell under the pointer.
#   editor_scale.sh PXT_EDIT PXT_EDIT.PXR SCALE
set -u
editor="$(realpath "$1")"
library="$(realpath "$2")"
want="$3"

. "$(dirname "$0")/editor_lib.sh"
command -v xdotool >/dev/null || { echo "SKIPPED: xdotool missing" >&2; exit 77; }

in_temp_dir editor_scale

PXT_EDIT_PXR="$library" "$editor" missing.pxt out.pxt 2>err.txt &
pid=$!
find_window "$pid" err.txt
[ "$WIDTH" = $(( 640 * want )) ] && [ "$HEIGHT" = $(( 480 * want )) ] ||
  fail "window is ${WIDTH}x${HEIGHT} on a $(xdotool getdisplaygeometry | tr ' ' x) screen, not scale $want"
[ "$scale" = "$want" ] || fail "picture at scale $scale"
sleep 0.5
# Cell (3, 30) of the grid, then Esc.
to $(( 179 + 7 * 3 )) $(( 63 + 7 * 30 ))
xdotool click 1
sleep 0.4
xdotool key Escape
finish out.pxt
# Blank font as saved: 376-byte records, 24 rows of 5 bytes, stored row 0 = cell row 24.
at=$(( 194 + 33 * 376 + (30 - 24) * 5 + 3 / 8 ))
got="$(od -An -tu1 -j "$at" -N1 out.pxt | tr -d ' ')"
[ $(( got & (0x80 >> 3) )) -ne 0 ] || fail "A lacks its edit at column 3, row 30 (byte $got)"
echo "ok   a ${WIDTH}x${HEIGHT} window (scale $want) on $(xdotool getdisplaygeometry | tr ' ' x); a click paints its cell"
