#!/usr/bin/env bash
# The keys of the tools in the real SDL2 window, driven by xdotool (run through
# with_xvfb.sh): an arrow shifts a paint, F1 shows the help and a key ends it,
# F3 and F2 show in the title, Ctrl+S writes, and Ctrl+Q twice ends the run
# without writing the paint made after the save.
#   tools_window.sh PXT_EDIT PXT_EDIT.PXR
set -u
editor="$(realpath "$1")"
library="$(realpath "$2")"

. "$(dirname "$0")/editor_lib.sh"
command -v xdotool >/dev/null || { echo "SKIPPED: xdotool missing" >&2; exit 77; }

in_temp_dir tools_window

PXT_EDIT_PXR="$library" env --default-signal=INT "$editor" missing.pxt out.pxt >out.txt 2>err.txt &
pid=$!
find_window "$pid" err.txt
sleep 0.5

paint 3 30
xdotool key Right
sleep 0.4
xdotool key F1
sleep 0.5
xdotool key space
sleep 0.4
xdotool key F3
title_is "out.pxt * - PXT_EDIT (continuous strokes)"
xdotool key F2
title_is "out.pxt * - PXT_EDIT (preview, continuous strokes)"
xdotool key ctrl+s
sleep 0.5
[ -f out.pxt ] || fail "Ctrl+S wrote no out.pxt: $(cat err.txt)"
[ "$(ink out.pxt 3 30)$(ink out.pxt 4 30)" = 01 ] || fail "the arrow did not shift the paint one cell right"
cp out.pxt saved.pxt

paint 10 30
xdotool key ctrl+q
title_is "out.pxt * - PXT_EDIT (preview, continuous strokes, Ctrl+Q again: end without writing)"
xdotool key ctrl+q
finish saved.pxt
cmp -s out.pxt saved.pxt || fail "Ctrl+Q twice wrote the font"
[ "$(cat out.txt)" = "Ended without writing out.pxt" ] || fail "standard output: $(cat out.txt)"
echo "ok   an arrow, F1, F2, F3, Ctrl+S and Ctrl+Q twice in the real window: the file, the title and the end"
