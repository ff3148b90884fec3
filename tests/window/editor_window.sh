#!/usr/bin/env bash
# The editor in its real SDL2 window, driven by xdotool (run through with_xvfb.sh):
# paint a cell and press Esc; paint, change character by key and paint again, then
# close the window, or send SIGTERM, SIGINT or SIGHUP; each run must write its edits and end with status 0.
# SIGUSR1 ends the run with the font kept in a rescue file.
#   editor_window.sh PXT_EDIT PXT_EDIT.PXR CLOSE_WINDOW
set -u
editor="$(realpath "$1")"
library="$(realpath "$2")"
close_window="$(realpath "$3")"

. "$(dirname "$0")/editor_lib.sh"
command -v xdotool >/dev/null || { echo "SKIPPED: xdotool missing" >&2; exit 77; }

in_temp_dir editor_window

start() {  # start OUTPUT: the editor on a blank font, window found and focused
  # A background job of a script starts with SIGINT ignored; give it back its default.
  PXT_EDIT_PXR="$library" env --default-signal=INT "$editor" missing.pxt "$1" 2>err.txt &
  pid=$!
  find_window "$pid" err.txt
  sleep 0.5
}

byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
# Bit of cell (column j, row i) of character c in the blank font as saved: 376-byte
# records, 24 rows of 5 bytes, stored row 0 = cell row 24.
expect_ink() {  # expect_ink FILE C J I
  local at=$(( 194 + ($2 - 32) * 376 + ($4 - 24) * 5 + $3 / 8 ))
  local want=$(( 0x80 >> ($3 % 8) ))
  local got; got="$(byte "$1" "$at")"
  [ $(( got & want )) -ne 0 ] || fail "$1: character $2 lacks its edit at column $3, row $4 (byte $got)"
}

# 1. Paint, then Esc: the edit is written.
start esc.pxt
paint 3 30
xdotool key Escape
finish esc.pxt
[ "$(stat -c %s esc.pxt)" = $(( 194 + 96 * 376 )) ] || fail "esc.pxt has $(stat -c %s esc.pxt) bytes"
expect_ink esc.pxt 65 3 30

# 2. and 3. Paint on A, choose B by key, paint on B, then a stop signal: both edits kept.
# Ended from outside: a window manager's close request, SIGTERM, SIGINT, SIGHUP (the terminal closed).
for how in CLOSE TERM INT HUP; do
  out="$(echo "$how" | tr A-Z a-z).pxt"
  start "$out"
  paint 4 40
  xdotool type B
  sleep 0.4
  paint 5 41
  if [ "$how" = CLOSE ]; then "$close_window" "$wid" || fail "close request not sent"; else kill -"$how" "$pid"; fi
  finish "$out"
  expect_ink "$out" 65 4 40
  expect_ink "$out" 66 5 41
done

# 4. SIGUSR1 would end the run unsaved: the font goes to a rescue file first
# (the character left by key is folded back; the one on the grid is not).
start usr1.pxt
paint 4 40
xdotool type B
sleep 0.4
kill -USR1 "$pid"
wait "$pid"
status=$?
pid=""
[ "$status" -eq $(( 128 + 10 )) ] || fail "SIGUSR1: exit status $status: $(cat err.txt)"
[ -f usr1.pxt ] && fail "SIGUSR1: the output was written"
grep -qx "The font being edited was saved to usr1.pxt.rescue" err.txt || fail "SIGUSR1: $(cat err.txt)"
expect_ink usr1.pxt.rescue 65 4 40
echo "ok   painting, Esc, a key, closing the window and SIGTERM/SIGINT/SIGHUP in the real window keep every edit; SIGUSR1 leaves a rescue"
