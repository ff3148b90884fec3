#!/usr/bin/env bash
# A paint drag in the real SDL2 window shows, frame by frame, what the script
# display shows for the same input: the screen of the X server (Xvfb's XWD
# file) is cut to the picture, reduced by the window's scale and compared
# pixel for pixel, pointer included, with the script run's screenshots.
# Run through with_xvfb.sh with WITH_XVFB_FBDIR set:
#   drag_frames.sh PXT_EDIT PXT_EDIT.PXR
set -u
editor="$(realpath "$1")"
library="$(realpath "$2")"

. "$(dirname "$0")/editor_lib.sh"
screen="${WITH_XVFB_FBDIR:-}/Xvfb_screen0"
[ -n "${WITH_XVFB_FBDIR:-}" ] && [ -f "$screen" ] || fail "no XWD screen file (WITH_XVFB_FBDIR)"
for tool in xwdtopnm pamcut pamscale pngtopnm; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool missing (netpbm)" >&2; exit 77; }
done

dir="$(mktemp -d "${TMPDIR:-/tmp}/drag_frames.XXXXXX")"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
cd "$dir" || exit 1

# The drag: press on one grid cell, move across cells on several rows, release.
# Each step is "NAME X Y": rest (pointer only), down (press), move, up (release).
steps=(
  "rest 400 100"
  "rest 300 200"
  "down 300 200"
  "move 307 200"
  "move 321 207"
  "move 342 235"
  "move 199 390"
  "move 600 70"
  "up 600 70"
  "rest 100 100"
)

# The script display: the same steps, a few ticks apart, a screenshot after each.
{
  echo "tick 5"
  for s in "${steps[@]}"; do
    read -r what x y <<<"$s"
    echo "move $x $y"
    [ "$what" = down ] && echo "press"
    [ "$what" = up ] && echo "release"
    echo "tick 4"
    echo "screenshot $what-$x-$y.png"
  done
  echo "key esc"
} > steps.txt
PXT_EDIT_SCRIPT=steps.txt PXT_EDIT_PXR="$library" "$editor" missing.pxt script.pxt 2>script_err.txt ||
  fail "script run: $(cat script_err.txt)"

# The real window: the same steps, each given time to be painted and presented.
PXT_EDIT_PXR="$library" "$editor" missing.pxt window.pxt 2>err.txt &
pid=$!
find_window "$pid" err.txt
sleep 0.5
frame=0
for s in "${steps[@]}"; do
  read -r what x y <<<"$s"
  to "$x" "$y"
  [ "$what" = down ] && xdotool mousedown 1
  [ "$what" = up ] && xdotool mouseup 1
  sleep 0.4
  # The picture: cut from the screen at the window's place, one pixel per scale x scale block.
  xwdtopnm "$screen" 2>/dev/null | pamcut -left $(( X + ox )) -top $(( Y + oy )) -width $(( 640 * scale )) \
    -height $(( 480 * scale )) | pamscale -reduce "$scale" 2>/dev/null > "window-$frame.ppm"
  pngtopnm "$what-$x-$y.png" > "script-$frame.ppm"
  # Each block must be one colour: reducing by averaging keeps only then the exact colours.
  cmp -s "window-$frame.ppm" "script-$frame.ppm" || {
    cp "window-$frame.ppm" "script-$frame.ppm" "${DRAG_FRAMES_KEEP:-/dev/null}" 2>/dev/null
    fail "frame $frame ($s): the window shows other pixels than the script display"
  }
  frame=$((frame + 1))
done
xdotool key Escape
finish window.pxt
cmp -s window.pxt script.pxt || fail "the window run wrote another font than the script run"
echo "ok   a paint drag's $frame frames in the real window equal the script display's screenshots"
