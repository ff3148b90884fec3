#!/usr/bin/env bash
# The editor as the desktop entry starts it (its Exec line, %f a BDF), driven by
# xdotool (run through with_xvfb.sh): é typed on the keyboard is edited, one
# cell painted, Esc writes the BDF back with only that glyph changed.
#   pages_window.sh PXT_EDIT PXT_EDIT.PXR DESKTOP_FOLDER
set -u
editor="$(realpath "$1")"
library="$(realpath "$2")"
entry="$(ls "$3"/*.desktop | head -1)"

. "$(dirname "$0")/editor_lib.sh"
command -v xdotool >/dev/null || { echo "SKIPPED: xdotool missing" >&2; exit 77; }

in_temp_dir pages_window

cat > small.bdf <<'BDF'
STARTFONT 2.1
FONT -Test-Small-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1
SIZE 16 75 75
FONTBOUNDINGBOX 8 16 0 -4
STARTPROPERTIES 2
FONT_ASCENT 12
FONT_DESCENT 4
ENDPROPERTIES
CHARS 2
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 8 0
BBX 8 4 0 0
BITMAP
18
24
7E
42
ENDCHAR
STARTCHAR eacute
ENCODING 233
SWIDTH 500 0
DWIDTH 8 0
BBX 8 3 0 0
BITMAP
3C
42
3C
ENDCHAR
ENDFONT
BDF

# The entry's command, its field code given the file, the program ours.
exec_line="$(sed -n 's/^Exec=//p' "$entry" | head -1)"
case "$exec_line" in *--in-place*%f*) ;; *) fail "the desktop entry's Exec line does not edit in place: $exec_line" ;; esac
read -r -a words <<< "${exec_line//%f/small.bdf}"
words[0]="$editor"

# é on a key of its own before the window opens: a layout that has it, as a
# user's would (xdotool's passing remap of a spare key can come and go before
# the window reads the keyboard's map, and the key then types nothing).
command -v xmodmap >/dev/null || { echo "SKIPPED: xmodmap missing" >&2; exit 77; }
spare="$(xmodmap -pke | awk 'NF == 3 { print $2; exit }')"
[ -n "$spare" ] || fail "no spare keycode for é"
xmodmap -e "keycode $spare = eacute" || fail "xmodmap could not map é"

PXT_EDIT_PXR="$library" env --default-signal=INT "${words[@]}" 2>err.txt >out.txt &
pid=$!
find_window "$pid" err.txt
sleep 0.5
xdotool key eacute
# é stands on the page of U+00E0 to U+013F, which the title names once it is shown.
title_is "small.bdf - U+00E0..U+013F - PXT_EDIT"
# Column 0 of the row above the baseline: the line bottom is row 47, 4 rows below it.
paint 0 43
xdotool key Escape
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the editor did not end"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status: $(cat err.txt)"
grep -qx "Wrote small.bdf" out.txt || fail "standard output: $(cat out.txt)"
# é keeps its box and gains the pixel at its bottom left; A is as it was.
glyph() { sed -n "/^STARTCHAR $1\$/,/^ENDCHAR/p" small.bdf | sed -n '/^BITMAP/,/^ENDCHAR/p' | grep -v 'BITMAP\|ENDCHAR' | tr '\n' ' '; }
[ "$(glyph eacute)" = "3C 42 BC " ] || fail "é is now: $(glyph eacute) ($(cat small.bdf))"
[ "$(glyph A)" = "18 24 7E 42 " ] || fail "A is now: $(glyph A)"
echo "ok   the desktop entry's command line edits é of a BDF typed on the keyboard and writes the BDF back"
