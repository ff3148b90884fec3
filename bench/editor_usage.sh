#!/usr/bin/env bash
# What the editor costs in its real SDL2 window, on a private Xvfb display:
# processor time while idle and while the left button is held still on the grid
# (10 s each), time from start to the first frame on the screen, peak memory.
# Targets: idle < 1% of a core, held button < 5%, first frame < 150 ms, peak < 64 MiB.
# Usage: BUILD_DIR=build-bench bash bench/editor_usage.sh
set -u
BUILD_DIR="${BUILD_DIR:-build-bench}"
editor="$(realpath "$BUILD_DIR/pxt_edit" 2>/dev/null)"
library="$(realpath "$BUILD_DIR/PXT_EDIT.PXR" 2>/dev/null)"
SECONDS_MEASURED=10
STARTS=7

[ -x "$editor" ] && [ -f "$library" ] || { echo "editor_usage: $BUILD_DIR/pxt_edit or PXT_EDIT.PXR not built" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "editor_usage: $tool not installed, skipped"; exit 0; }
done

tmp="$(mktemp -d "${TMPDIR:-/tmp}/editor_usage.XXXXXX")"
xvfb_pid="" pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb keeps its screen in an XWD file (-fbdir), so the first frame can be seen
# arriving without asking the program; -br gives a black root to compare with.
# PXT_X_DISPLAYS=FIRST-LAST chooses the display numbers tried (default 121-160).
IFS=- read -r x_first x_last <<<"${PXT_X_DISPLAYS:-121-160}"
for n in $(seq "$x_first" "${x_last:-$x_first}"); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -fbdir "$tmp" -br -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && { export DISPLAY=":$n"; break; }
    sleep 0.1
  done
  [ -n "${DISPLAY:-}" ] && [ "$DISPLAY" = ":$n" ] && break
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
done
[ -n "$xvfb_pid" ] || { echo "editor_usage: could not start Xvfb" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
mkdir -p "$tmp/run"
cd "$tmp/run" || exit 1
export PXT_EDIT_PXR="$library"

# First frame: from just before the program is started to the moment the screen's
# centre (inside the grid whatever the window's scale) is no longer the black root.
first_what="first frame"
if ! command -v python3 >/dev/null; then
  # Without python3 to watch the screen: time until the window is mapped, a lower bound.
  first_what="window mapped"
  times=""
  for _ in $(seq 1 "$STARTS"); do
    t0="$(date +%s%N)"
    "$editor" >/dev/null 2>&1 &
    p=$!
    # (search --sync looks only every half second)
    until xdotool search --onlyvisible --name '(^| - )PXT_EDIT$' >/dev/null 2>&1; do sleep 0.005; done
    t1="$(date +%s%N)"
    kill -TERM "$p"; wait "$p"
    times="$times $(( (t1 - t0) / 100000 ))"
  done
  first_ms="$(printf '%s\n' $times | sort -n | awk '{ v[NR] = $1 / 10 } END { printf "%.1f %.1f %.1f", v[int((NR + 1) / 2)], v[1], v[NR] }')"
else
first_ms="$(python3 - "$editor" "$tmp/Xvfb_screen0" "$STARTS" <<'EOF'
import mmap, os, signal, statistics, struct, subprocess, sys, time
editor, fb, starts = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(fb, "rb") as f:
    m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
h = struct.unpack(">25I", m[:100])
header, width, height, bpl, ncolors = h[0], h[4], h[5], h[12], h[19]
at = header + 12 * ncolors + (height // 2) * bpl + (width // 2) * 4
times = []
for _ in range(starts):
    while m[at:at + 3] != b"\0\0\0":
        time.sleep(0.01)   # the last run's window is still going away
    t0 = time.monotonic_ns()
    p = subprocess.Popen([editor], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while m[at:at + 3] == b"\0\0\0" and p.poll() is None and time.monotonic_ns() - t0 < 10e9:
        time.sleep(0.0005)
    times.append((time.monotonic_ns() - t0) / 1e6)
    p.send_signal(signal.SIGTERM)
    p.wait()
print("%.1f %.1f %.1f" % (statistics.median(times), min(times), max(times)))
EOF
)"
fi

# Processor time in clock ticks (user + system) of a process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz="$(getconf CLK_TCK)"
percent() { awk -v d="$1" -v hz="$hz" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.2f", 100 * d / hz / s }'; }

/usr/bin/time -v -o "$tmp/time.txt" "$editor" missing.pxt out.pxt 2>"$tmp/err.txt" &
timer=$!
for _ in $(seq 1 100); do
  pid="$(pgrep -P "$timer" -x pxt_edit | head -1)"
  [ -n "$pid" ] && break
  sleep 0.05
done
wid="$(xdotool search --sync --onlyvisible --name '(^| - )PXT_EDIT$' | head -1)"
xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid" >/dev/null 2>&1
eval "$(xdotool getwindowgeometry --shell "$wid")"
scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 ))
[ "$scale" -ge 1 ] || scale=1
gx=$(( X + (WIDTH - 640 * scale) / 2 + 300 * scale )) gy=$(( Y + (HEIGHT - 480 * scale) / 2 + 200 * scale ))

# Idle: the pointer rests on the grid.
xdotool mousemove "$gx" "$gy"
sleep 1
a="$(cpu_ticks "$pid")"; sleep "$SECONDS_MEASURED"; b="$(cpu_ticks "$pid")"
idle="$(percent $((b - a)))"

# Held: the left button down on the grid, the pointer still (the paint loop runs).
xdotool mousedown 1
sleep 1
a="$(cpu_ticks "$pid")"; sleep "$SECONDS_MEASURED"; b="$(cpu_ticks "$pid")"
held="$(percent $((b - a)))"
xdotool mouseup 1
sleep 0.3

peak_live_kib="$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")"
xdotool key Escape
wait "$timer"
status=$?
pid=""
peak_kib="$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$tmp/time.txt")"
[ -n "$peak_kib" ] || peak_kib="$peak_live_kib"
[ "$status" -eq 0 ] && [ -f out.pxt ] || echo "editor_usage: the editor ended with status $status: $(cat "$tmp/err.txt")" >&2

read -r first_median first_min first_max <<<"$first_ms"
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v < t) ? "ok" : "OVER TARGET" }'; }
peak_mib="$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')"
echo "editor_usage: real SDL2 window on Xvfb (window scale $scale), $SECONDS_MEASURED s per CPU figure"
printf "  idle CPU                 %6s%% of a core   target < 1%%    %s\n" "$idle" "$(verdict "$idle" 1)"
printf "  left button held, still  %6s%% of a core   target < 5%%    %s\n" "$held" "$(verdict "$held" 5)"
printf "  start to %-15s %6s ms (min %s, max %s, %d starts)   target < 150 ms   %s\n" \
  "$first_what" "$first_median" "$first_min" "$first_max" "$STARTS" "$(verdict "$first_median" 150)"
printf "  peak memory (max RSS)    %6s MiB   target < 64 MiB   %s\n" "$peak_mib" "$(verdict "$peak_mib" 64)"
