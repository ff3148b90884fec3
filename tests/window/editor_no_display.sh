#!/usr/bin/env bash
# Without any display the editor refuses to start: its message and SDL's reason,
# status 1, no font written.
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
fail() { echo "FAIL $*" >&2; exit 1; }
# The system's line exactly, then one line with SDL's reason, and nothing else.
[ "$(sed -n 1p err.txt)" = 'Sorry, this program requires a VGA display' ] || fail "stderr: $(cat err.txt)"
sed -n 2p err.txt | grep -q '^SDL: .*[^ ]' || fail "no SDL reason on the second line: $(cat err.txt)"
[ "$(wc -l <err.txt)" -eq 2 ] && [ -z "$(tail -c 1 err.txt)" ] || fail "stderr is not two whole lines: $(cat err.txt)"
[ -s out.txt ] && fail "standard output: $(cat out.txt)"
[ -e a.out ] && { echo "FAIL a font was written" >&2; exit 1; }
echo "ok   no display: the message, SDL's reason and status 1"
