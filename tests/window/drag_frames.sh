#!/usr/bin/env bash
# A paint drag and a marker drag in the real SDL2 window show, frame by frame,
# what the script display shows for the same input: the screen of the X
# server (Xvfb's XWD file) is cut to the picture, reduced by the window's scale
# and compared pixel for pixel, pointer included, with the script run's
# screenshots.
# Run through with_xvfb.sh with WITH_XVFB_FBDIR set:
#   drag_frames.sh PXT_EDIT PXT_EDIT.PXR
set -u
editor="$(realpath "$1")"
library="$(realpath "$2")"

. "$(dirname "$0")/editor_lib.sh"
screen="${WITH_XVFB_FBDIR:-}/Xvfb_screen0"
[ -n "${WITH_XVFB_FBDIR:-}" ] && [ -f "$screen" ] || fail "no XWD screen file (WITH_XVFB_FBDIR)"
for tool in xwdtopnm pamcut pamscale pngtopnm ppmmake; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool missing (netpbm)" >&2; exit 77; }
done

in_temp_dir drag_frames

# The drags: press on one grid cell, move across cells on several rows, release;
# then the maximum-width marker taken from its line and dropped further left.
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
  # A marker drag points palette entry 15 at the marker's colour while it lasts:
  # the pointer readout, far from every line drawn, changes colour with it.
  "rest 617 400"
  "down 617 400"
  "move 540 400"
  "move 500 400"
  "up 500 400"
  "rest 100 100"
)

# The script display: the same steps, a few ticks apart, a screenshot after each.
{
  echo "tick 5"
  n=0
  for s in "${steps[@]}"; do
    read -r what x y <<<"$s"
    echo "move $x $y"
    [ "$what" = down ] && echo "press"
    [ "$what" = up ] && echo "release"
    echo "tick 4"
    echo "screenshot shot-$n.png"  # by number: a step may come twice
    n=$((n + 1))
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
# grab FILE: the picture as the window shows it now, one pixel per scale x scale block.
grab() {
  xwdtopnm "$screen" 2>/dev/null | pamcut -left $(( X + ox )) -top $(( Y + oy )) -width $(( 640 * scale )) \
    -height $(( 480 * scale )) | pamscale -reduce "$scale" 2>/dev/null > "$1"
}
# same WINDOW SCRIPT WHAT: the frames are equal. Each block must be one colour:
# reducing by averaging keeps the exact colours only then.
same() {
  cmp -s "$1" "$2" && return
  cp "$1" "$2" "${DRAG_FRAMES_KEEP:-/dev/null}" 2>/dev/null
  fail "$3: the window shows other pixels than the script display"
}
frame=0
for s in "${steps[@]}"; do
  read -r what x y <<<"$s"
  to "$x" "$y"
  [ "$what" = down ] && xdotool mousedown 1
  [ "$what" = up ] && xdotool mouseup 1
  sleep 0.4
  grab "window-$frame.ppm"
  pngtopnm "shot-$frame.png" > "script-$frame.ppm"
  same "window-$frame.ppm" "script-$frame.ppm" "frame $frame ($s)"
  frame=$((frame + 1))
done

# Letterboxed: a larger window shows the same picture at scale 1 in its middle,
# the bands around it in colour table entry 0 (black).
xdotool windowsize --sync "$wid" 1000 900
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
scale=1 ox=$(( (WIDTH - 640) / 2 )) oy=$(( (HEIGHT - 480) / 2 ))
grab letterboxed.ppm
same letterboxed.ppm "script-$(( frame - 1 )).ppm" "letterboxed frame"
ppmmake black $(( WIDTH )) "$oy" > band.ppm
xwdtopnm "$screen" 2>/dev/null | pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$oy" > top.ppm
cmp -s top.ppm band.ppm || fail "the band above the letterboxed picture is not black"
xdotool key Escape
# The drag paints outside the box too: both runs say so at the save, each of its own output.
sed 's/^script\.pxt: /window.pxt: /' script_err.txt > want_err.txt
finish window.pxt missing.pxt want_err.txt
cmp -s window.pxt script.pxt || fail "the window run wrote another font than the script run"
echo "ok   a paint drag's and a marker drag's $frame frames in the real window, and one letterboxed, equal the script display's screenshots"
