#!/usr/bin/env bash
# Regenerates the README's pictures of the editor (also at twice the size, as the
# window shows it at scale 2), the preview strip (F2), the help screen (F1), the
# view, the pick chart, the panel and the steps of a short session, through the
# headless display:  tools/screenshots.sh [BUILD_DIR]
# Scaling and putting the steps together take netpbm.
# The font shown is the program's own user-interface font, taken from the
# built library.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="$root/docs/screenshots"
work="$(mktemp -d "${TMPDIR:-/tmp}/pxt_screenshots.XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$build/pxr" extract "$build/PXT_EDIT.PXR" clasic08.pxt "$work/font.pxt"
# The editor's own sizes: width w on x 176 + 7w, height h on y 396 - 7h.
{
  echo "# '@' of the user-interface font, made 36 by 36 in a font of 40 by 40."
  echo "tick 3"
  echo "key @"
  echo "tick 2"
  # Both width markers lie on line 6: the first press takes the character's,
  # the second the maximum's, which goes out to 40; then the character's to 36.
  echo "click 218 400"; echo "tick 2"
  echo "move 218 400"; echo "press"; echo "tick 1"; echo "move 456 400"; echo "tick 1"; echo "release"; echo "tick 2"
  echo "move 218 400"; echo "press"; echo "tick 1"; echo "move 428 400"; echo "tick 1"; echo "release"; echo "tick 2"
  # The same for the heights on line 40 (height 8).
  echo "click 171 340"; echo "tick 2"
  echo "move 171 340"; echo "press"; echo "tick 1"; echo "move 171 116"; echo "tick 1"; echo "release"; echo "tick 2"
  echo "move 171 340"; echo "press"; echo "tick 1"; echo "move 171 144"; echo "tick 1"; echo "release"; echo "tick 2"
  # A ring painted one cell a tick.
  awk 'BEGIN {
    pi = atan2(0, -1)
    printf "move %d %d\npress\n", 178 + 7 * 32, 62 + 7 * 27
    for (i = 0; i <= 96; i++) {
      a = 2 * pi * i / 96
      printf "move %d %d\ntick 1\n", 178 + 7 * int(18 + 14 * cos(a) + 0.5), 62 + 7 * int(27 - 14 * sin(a) + 0.5)
    }
    print "release"
  }'
  echo "tick 2"
  echo "move 600 420"
  echo "tick 2"
  echo "screenshot editor.png"
  echo "# The preview strip (F2) with the '@' as drawn, and the help screen (F1)."
  echo "key f2"; echo "tick 2"
  echo "screenshot preview.png"
  echo "key f1"; echo "tick 3"
  echo "screenshot help.png"
  echo "key space"; echo "tick 3"
  echo "key f2"; echo "tick 2"
  echo "# The view of all 96 characters."
  echo "click 65 333"; echo "tick 3"
  echo "screenshot view.png"
  echo "key space"; echo "tick 3"
  echo "# The pick chart, the pointer on 'g'."
  echo "click 110 333"; echo "tick 3"
  echo "move 480 200"; echo "tick 2"
  echo "screenshot pick.png"
  echo "click 480 200"; echo "tick 3"
  echo "key esc"
} > "$work/script.txt"
(cd "$work" && PXT_EDIT_SCRIPT=script.txt PXT_EDIT_PXR="$build/PXT_EDIT.PXR" "$build/pxt_edit" \
  --preview "@ The quick brown fox jumps over the lazy dog 0123456789" font.pxt out.pxt)
mkdir -p "$out"
for f in editor preview help view pick; do cp "$work/$f.png" "$out/$f.png"; done
# Scale 2 is every pixel doubled, as the window draws it.
pngtopnm "$work/editor.png" | pamenlarge 2 | pnmtopng -compression 9 >"$out/editor_2x.png"

# A session on a blank font, a picture a step: type T, draw it, drag its width marker.
cell() { echo "$(( 179 + 7 * $1 )) $(( 63 + 7 * $2 ))"; }  # centre of grid cell (column, row)
{
  echo "tick 3"
  echo "key T"; echo "tick 2"
  echo "move $(cell 30 10)"; echo "tick 2"
  echo "screenshot step1.png"
  # The bar of the T from left to right, then the stem downwards, a cell a tick.
  echo "move $(cell 4 26)"; echo "press"
  for j in $(seq 5 18); do echo "tick 1"; echo "move $(cell "$j" 26)"; done
  echo "tick 1"; echo "release"; echo "tick 2"
  echo "move $(cell 11 27)"; echo "press"
  for i in $(seq 28 46); do echo "tick 1"; echo "move $(cell 11 "$i")"; done
  echo "tick 1"; echo "release"; echo "tick 2"
  echo "screenshot step2.png"
  # The character's width marker (32, on x 400) dragged along the ruler to 23.
  echo "move 400 400"; echo "press"
  for x in 390 370 350 337; do echo "tick 1"; echo "move $x 400"; done
  echo "tick 2"
  echo "screenshot step3.png"
  echo "release"; echo "tick 2"
  echo "move 600 440"; echo "tick 2"
  echo "screenshot step4.png"
  echo "key esc"
} >"$work/session.txt"
(cd "$work" && PXT_EDIT_SCRIPT=session.txt PXT_EDIT_PXR="$build/PXT_EDIT.PXR" "$build/pxt_edit" blank.pxt session.pxt)
step() {  # step N CAPTION: the screenshot with its caption above it
  pbmtext -builtin fixed "$2" | pnmpad -white -left 8 -right 640 -top 6 -bottom 4 | pamcut -width 640 >"$work/cap$1.pnm"
  pngtopnm "$work/step$1.png" | pnmcat -tb "$work/cap$1.pnm" - >"$work/step$1.pnm"
}
step 1 "1. Type T: the grid shows the character T (blank so far)"
step 2 "2. Drag with the left button to draw, one cell a tick"
step 3 "3. Drag the green width marker along the ruler below the grid"
step 4 "4. T is 23 pixels wide now, at actual size top left"
pnmcat -lr -jtop "$work/step1.pnm" "$work/step2.pnm" >"$work/top.pnm"
pnmcat -lr -jtop "$work/step3.pnm" "$work/step4.pnm" >"$work/bottom.pnm"
pnmcat -tb "$work/top.pnm" "$work/bottom.pnm" | pnmtopng -compression 9 >"$out/session.png"
# The control panel in its three button states, from the artwork test.
mkdir -p "$work/art"
PXT_ART_DIR="$work/art" "$build/pxt_tests" --gtest_filter=PxrArt.Screenshots >/dev/null
cp "$work/art/panel.png" "$out/panel.png"
echo "wrote $out/editor.png, editor_2x.png, preview.png, help.png, view.png, pick.png, panel.png, session.png"
