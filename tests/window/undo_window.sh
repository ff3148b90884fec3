#!/usr/bin/env bash
# The control keys in the real SDL2 window, driven by xdotool (run through
# with_xvfb.sh): two paints, Ctrl+Z, Ctrl+S while the run goes on, Ctrl+Y and
# Esc; checks the font on disk after each save and the window's title.
#   undo_window.sh PXT_EDIT PXT_EDIT.PXR
set -u
editor="$(realpath "$1")"
library="$(realpath "$2")"

. "$(dirname "$0")/editor_lib.sh"
command -v xdotool >/dev/null || { echo "SKIPPED: xdotool missing" >&2; exit 77; }

in_temp_dir undo_window

PXT_EDIT_PXR="$library" env --default-signal=INT "$editor" missing.pxt out.pxt 2>err.txt &
pid=$!
find_window "$pid" err.txt
sleep 0.5
title_is "out.pxt - PXT_EDIT"

paint 3 30
paint 4 30
title_is "out.pxt * - PXT_EDIT"
[ -e out.pxt ] && fail "out.pxt written before any save"

xdotool key ctrl+z
sleep 0.4
xdotool key ctrl+s
sleep 0.5
[ -f out.pxt ] || fail "Ctrl+S wrote no out.pxt: $(cat err.txt)"
[ "$(stat -c %s out.pxt)" = $(( 194 + 96 * 376 )) ] || fail "out.pxt has $(stat -c %s out.pxt) bytes"
[ "$(ink out.pxt 3 30)" = 1 ] || fail "the first paint is not in the file Ctrl+S wrote"
[ "$(ink out.pxt 4 30)" = 0 ] || fail "the undone paint is in the file Ctrl+S wrote"
kill -0 "$pid" 2>/dev/null || fail "the run ended at Ctrl+S"
title_is "out.pxt - PXT_EDIT"

xdotool key ctrl+y
sleep 0.4
title_is "out.pxt * - PXT_EDIT"
xdotool key Escape
finish out.pxt
[ "$(ink out.pxt 3 30)" = 1 ] || fail "the first paint is lost"
[ "$(ink out.pxt 4 30)" = 1 ] || fail "the redone paint is not in the file"
echo "ok   Ctrl+Z, Ctrl+S and Ctrl+Y in the real window: the file at each save and the title"
