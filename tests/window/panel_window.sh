#!/usr/bin/env bash
# The editor in its real SDL2 window, driven by xdotool (run through
# with_xvfb.sh): a width-marker drag, a step with next and back with prev,
# painting on both characters, the exit button; then checks the font written.
#   panel_window.sh PXT_EDIT PXT_EDIT.PXR
set -u
editor="$1"
library="$2"

. "$(dirname "$0")/editor_lib.sh"
command -v xdotool >/dev/null || { echo "SKIPPED: xdotool missing" >&2; exit 77; }

dir="$(mktemp -d "${TMPDIR:-/tmp}/panel_window.XXXXXX")"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
cd "$dir" || exit 1

# A missing input gives the blank font: every character 32 by 24, maximum 63 by 47.
PXT_EDIT_PXR="$library" "$editor" missing.pxt out.pxt 2>err.txt &
pid=$!

find_window "$pid" err.txt
click_at() { to "$1" "$2"; xdotool click 1; sleep 0.4; }

sleep 0.5
# Character width of 'A' from 32 (x 400) to 20 (x 316), along the ruler below the grid.
to 400 400
xdotool mousedown 1; sleep 0.3
for x in 380 360 340 316; do to "$x" 400; done
sleep 0.2
xdotool mouseup 1; sleep 0.4

click_at 179 394          # paint 'A' at column 0, bottom row
click_at 110 356          # next: 'B'
click_at 186 394          # paint 'B' at column 1
click_at 65 356           # prev: back to 'A', with its edit
click_at 193 394          # paint 'A' at column 2
click_at 110 380          # exit

finish out.pxt

byte() { od -An -tu1 -j "$1" -N1 out.pxt | tr -d ' '; }
# Header: bytes per row 63 / 8 + 1 = 8, 47 rows, so records of 376 bytes.
[ "$(byte 0)" = 8 ] || fail "header byte 0 is $(byte 0)"
[ "$(byte 1)" = 47 ] || fail "header byte 1 is $(byte 1)"
[ "$(byte $((2 + 33)))" = 20 ] || fail "width of A is $(byte $((2 + 33))), not 20"
[ "$(byte $((2 + 34)))" = 32 ] || fail "width of B is $(byte $((2 + 34)))"
# Bottom row of a 24-row character is its row 23; A has 3 bytes a row, B 5.
a_row=$(( 194 + 33 * 376 + 23 * 3 ))
b_row=$(( 194 + 34 * 376 + 23 * 5 ))
[ "$(byte $a_row)" = $(( 0x80 | 0x20 )) ] || fail "bottom row of A starts with $(byte $a_row), not columns 0 and 2"
[ "$(byte $b_row)" = $(( 0x40 )) ] || fail "bottom row of B starts with $(byte $b_row), not column 1"
echo "ok   marker drag, next, prev, painting and exit in the real window"
