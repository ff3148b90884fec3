#!/usr/bin/env bash
# Without any display the editor refuses to start: its message, status 1, no font written.
#   editor_no_display.sh PXT_EDIT PXT_EDIT.PXR
set -u
editor="$(realpath "$1")"
library="$(realpath "$2")"
dir="$(mktemp -d "${TMPDIR:-/tmp}/editor_no_display.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
# Bounded: an editor that finds some display anyway would wait for input forever.
timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u PXT_EDIT_SCRIPT PXT_EDIT_PXR="$library" \
  "$editor" >out.txt 2>err.txt </dev/null
status=$?
[ "$status" -eq 1 ] || { echo "FAIL exit status $status: $(cat err.txt)" >&2; exit 1; }
printf 'Sorry, this program requires a VGA display\n' | cmp -s - err.txt || { echo "FAIL stderr: $(cat err.txt)" >&2; exit 1; }
[ -e a.out ] && { echo "FAIL a font was written" >&2; exit 1; }
echo "ok   no display: the message and status 1"
