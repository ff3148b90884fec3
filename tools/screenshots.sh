#!/usr/bin/env bash
# Regenerates the README's pictures of the editor, the view, the pick chart and the panel
# through the headless display:  tools/screenshots.sh [BUILD_DIR]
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
(cd "$work" && PXT_EDIT_SCRIPT=script.txt PXT_EDIT_PXR="$build/PXT_EDIT.PXR" "$build/pxt_edit" font.pxt out.pxt)
mkdir -p "$out"
for f in editor view pick; do cp "$work/$f.png" "$out/$f.png"; done
# The control panel in its three button states, from the artwork test.
mkdir -p "$work/art"
PXT_ART_DIR="$work/art" "$build/pxt_tests" --gtest_filter=PxrArt.Screenshots >/dev/null
cp "$work/art/panel.png" "$out/panel.png"
echo "wrote $out/editor.png, view.png, pick.png, panel.png"
