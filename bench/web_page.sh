#!/usr/bin/env bash
# The web page's size and speed in headless Chromium (tests/web/bench_web.mjs),
# its drag beside the SDL window's: the editor in its real window on a private
# Xvfb display, the left button dragged across the grid at 100 moves a second
# for 10 s, its processor time read as editor_usage.sh reads it (the median of
# PXT_WEB_ROUNDS drags, 3 by default, as the page's figures are).
# Usage: BUILD_DIR=build-bench bash bench/web_page.sh
set -u
BUILD_DIR="$(realpath "${BUILD_DIR:-build-bench}")"
root="$(cd "$(dirname "$0")/.." && pwd)"
editor="$BUILD_DIR/pxt_edit" library="$BUILD_DIR/PXT_EDIT.PXR"
[ -x "$editor" ] && [ -f "$library" ] || { echo "web_page: $BUILD_DIR/pxt_edit or PXT_EDIT.PXR not built" >&2; exit 1; }
for tool in emcmake node Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "web_page: $tool not installed, skipped"; exit 0; }
done
# The rest runs on a private X display of the tests' own (PXT_X_DISPLAYS=FIRST-LAST
# chooses its numbers, 161-200 here).
if [ -z "${WEB_PAGE_ON_XVFB:-}" ]; then
  WEB_PAGE_ON_XVFB=1 PXT_X_DISPLAYS="${PXT_X_DISPLAYS:-161-200}" BUILD_DIR="$BUILD_DIR" \
    exec bash "$root/tests/window/with_xvfb.sh" bash "$0" "$@"
fi

JOBS="${JOBS:-2}" bash "$root/web/build.sh" "$BUILD_DIR/web" "$library" >/dev/null || exit 1
[ -d "$root/tests/web/node_modules/puppeteer-core" ] || npm ci --prefix "$root/tests/web" --no-audit --no-fund --loglevel=error

tmp="$(mktemp -d "${TMPDIR:-/tmp}/web_page.XXXXXX")"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
# One drag in a fresh editor: drag_cpu is its processor time in percent of a core, or empty.
sdl_drag() {
  local dir
  drag_cpu=""
  dir="$(mktemp -d "$tmp/sdl.XXXXXX")" && cd "$dir" || return
  PXT_EDIT_PXR="$library" "$editor" missing.pxt out.pxt >/dev/null 2>&1 &
  pid=$!
  wid=""
  for _ in $(seq 1 100); do
    wid="$(xdotool search --onlyvisible --name "PXT_EDIT\$" 2>/dev/null | head -1)"
    [ -n "$wid" ] && break
    sleep 0.1
  done
  if [ -n "$wid" ]; then
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 )); [ "$scale" -ge 1 ] || scale=1
    ox=$(( (WIDTH - 640 * scale) / 2 )) oy=$(( (HEIGHT - 480 * scale) / 2 ))
    rx() { echo $(( X + ox + $1 * scale + scale / 2 )); }
    ry() { echo $(( Y + oy + $1 * scale + scale / 2 )); }
    cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
    args=()
    for ((i = 0; i < 1000; i++)); do
      x=$(( 180 + (i % 63) * 7 )); (( (i / 63) % 2 )) && x=$(( 614 - (i % 63) * 7 ))
      y=$(( 64 + (i / 63) * 7 % 330 ))
      args+=(mousemove "$(rx "$x")" "$(ry "$y")" sleep 0.01)
    done
    xdotool mousemove "$(rx 180)" "$(ry 64)"; sleep 0.5
    xdotool mousedown 1; sleep 0.3
    c0="$(cpu_ns "$pid")" t0="$(date +%s%N)"
    xdotool "${args[@]}"
    c1="$(cpu_ns "$pid")" t1="$(date +%s%N)"
    xdotool mouseup 1
    drag_cpu="$(awk -v c=$((c1 - c0)) -v w=$((t1 - t0)) 'BEGIN { printf "%.3f", 100 * c / w }')"
  fi
  kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
}
# The median of as many drags as the page gets rounds (PXT_WEB_ROUNDS, 3 by default).
sdl=""
if [ -n "${DISPLAY:-}" ]; then
  runs=()
  for ((r = 0; r < ${PXT_WEB_ROUNDS:-3}; r++)); do
    sdl_drag
    [ -n "$drag_cpu" ] && runs+=("$drag_cpu")
  done
  [ "${#runs[@]}" -gt 0 ] && sdl="$(printf '%s\n' "${runs[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
  echo "web_page: the SDL window's drag ${runs[*]}% of a core, median $sdl%"
fi
SDL_DRAG_CPU="$sdl" node "$root/tests/web/bench_web.mjs" "$BUILD_DIR/web"
