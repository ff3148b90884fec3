#!/usr/bin/env bash
# What the editor costs in its real SDL2 window, on a private Xvfb display, each
# figure beside a bare SDL2 program (bench/bare_window.cpp: the same window,
# scale and software renderer) measured in the same run:
#   first frame   time from start to the first frame on the screen (median of
#                 paired starts); goal: at most 1.5 times the bare program's
#   idle CPU      processor time and wake-ups while the pointer rests on the
#                 grid (10 s); goal: under 0.1% of a core
#   drag CPU      processor time while the left button drags across the grid at
#                 100 moves a second (10 s); goal: under 2% of a core
# and, for the editor alone, the left button held still on the grid and the
# peak memory.
# Usage: BUILD_DIR=build-bench bash bench/editor_usage.sh
set -u
BUILD_DIR="${BUILD_DIR:-build-bench}"
editor="$(realpath "$BUILD_DIR/pxt_edit" 2>/dev/null)"
library="$(realpath "$BUILD_DIR/PXT_EDIT.PXR" 2>/dev/null)"
bare="$(realpath "$BUILD_DIR/bare_window" 2>/dev/null)"
SECONDS_MEASURED=10
STARTS=9
MOVES_PER_SECOND=100

[ -x "$editor" ] && [ -f "$library" ] && [ -x "$bare" ] ||
  { echo "editor_usage: $BUILD_DIR/pxt_edit, PXT_EDIT.PXR or bare_window not built" >&2; exit 1; }
for tool in Xvfb xdotool python3; do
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

# First frame: from just before a program is started to the moment the screen's
# centre (inside the grid whatever the window's scale) is no longer the black
# root. The two programs start in turn, so both see the same machine.
read -r first_editor first_bare first_ratio <<<"$(python3 - "$editor" "$bare" "$tmp/Xvfb_screen0" "$STARTS" <<'EOF'
import mmap, signal, statistics, struct, subprocess, sys, time
editor, bare, fb, starts = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
with open(fb, "rb") as f:
    m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
h = struct.unpack(">25I", m[:100])
header, width, height, bpl, ncolors = h[0], h[4], h[5], h[12], h[19]
at = header + 12 * ncolors + (height // 2) * bpl + (width // 2) * 4
def first_frame(program):
    while m[at:at + 3] != b"\0\0\0":
        time.sleep(0.01)   # the last run's window is still going away
    t0 = time.monotonic_ns()
    p = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while m[at:at + 3] == b"\0\0\0" and p.poll() is None and time.monotonic_ns() - t0 < 10e9:
        time.sleep(0.0002)
    ms = (time.monotonic_ns() - t0) / 1e6
    p.send_signal(signal.SIGTERM)
    p.wait()
    return ms
ours, theirs = [], []
for _ in range(starts):
    ours.append(first_frame(editor))
    theirs.append(first_frame(bare))
print("%.1f %.1f %.2f" % (statistics.median(ours), statistics.median(theirs),
                          statistics.median(o / t for o, t in zip(ours, theirs))))
EOF
)"

# Processor time (ns) and wake-ups (context switches) of a process, all its threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { printf "%.0f\n", s }'; }
now_ns() { date +%s%N; }
# percent CPU_NS WALL_NS
percent() { awk -v c="$1" -v w="$2" 'BEGIN { printf "%.3f", 100 * c / w }'; }
per_second() { awk -v n="$1" -v w="$2" 'BEGIN { printf "%.1f", n * 1e9 / w }'; }

# Finds the window named NAME of the program started as pid and where its
# 640x480 picture lies on the X screen: sets wid, scale, X, Y, ox, oy.
find_program_window() {  # find_program_window NAME
  local name="$1"
  wid=""
  for _ in $(seq 1 100); do
    wid="$(xdotool search --onlyvisible --name "(^| - )$name\$" 2>/dev/null | head -1)"
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "editor_usage: no $name window: $(cat "$tmp/err.txt")" >&2; exit 1; }
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid" >/dev/null 2>&1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 ))
  [ "$scale" -ge 1 ] || scale=1
  ox=$(( (WIDTH - 640 * scale) / 2 )) oy=$(( (HEIGHT - 480 * scale) / 2 ))
}
rx() { echo $(( X + ox + $1 * scale + scale / 2 )); }
ry() { echo $(( Y + oy + $1 * scale + scale / 2 )); }

# measure VAR: the program's CPU percent and wake-ups a second over SECONDS_MEASURED
# into VAR_cpu and VAR_wake.
measure() {
  local c0 w0 t0 c1 w1 t1
  c0="$(cpu_ns "$pid")" w0="$(wakeups "$pid")" t0="$(now_ns)"
  sleep "$SECONDS_MEASURED"
  c1="$(cpu_ns "$pid")" w1="$(wakeups "$pid")" t1="$(now_ns)"
  printf -v "$1_cpu" '%s' "$(percent $((c1 - c0)) $((t1 - t0)))"
  printf -v "$1_wake" '%s' "$(per_second $((w1 - w0)) $((t1 - t0)))"
}

# drag VAR: the left button down on the grid, then MOVES_PER_SECOND moves a
# second across it, row after row, for SECONDS_MEASURED; one xdotool run.
drag() {
  local moves=$(( MOVES_PER_SECOND * SECONDS_MEASURED )) gap args=() i x y c0 t0 c1 t1
  gap="$(awk -v r="$MOVES_PER_SECOND" 'BEGIN { printf "%.4f", 1 / r }')"
  for ((i = 0; i < moves; i++)); do
    x=$(( 180 + (i % 63) * 7 )); (( (i / 63) % 2 )) && x=$(( 614 - (i % 63) * 7 ))
    y=$(( 64 + (i / 63) * 7 % 330 ))
    args+=(mousemove "$(rx "$x")" "$(ry "$y")" sleep "$gap")
  done
  xdotool mousemove "$(rx 180)" "$(ry 64)"; sleep 0.3
  xdotool mousedown 1; sleep 0.3
  c0="$(cpu_ns "$pid")" t0="$(now_ns)"
  xdotool "${args[@]}"
  c1="$(cpu_ns "$pid")" t1="$(now_ns)"
  xdotool mouseup 1; sleep 0.3
  printf -v "$1_cpu" '%s' "$(percent $((c1 - c0)) $((t1 - t0)))"
  printf -v "$1_rate" '%s' "$(per_second "$moves" $((t1 - t0)))"
}

# The bare program: idle, then the drag.
"$bare" 2>"$tmp/err.txt" &
pid=$!
find_program_window BARE
xdotool mousemove "$(rx 300)" "$(ry 200)"; sleep 1
measure bare_idle
drag bare_drag
kill -TERM "$pid"; wait "$pid" 2>/dev/null; pid=""

# The editor: idle with the pointer on the grid, the button held still, the drag.
/usr/bin/time -v -o "$tmp/time.txt" "$editor" missing.pxt out.pxt 2>"$tmp/err.txt" &
timer=$!
for _ in $(seq 1 100); do
  pid="$(pgrep -P "$timer" -x pxt_edit | head -1)"
  [ -n "$pid" ] && break
  sleep 0.05
done
find_program_window PXT_EDIT
xdotool mousemove "$(rx 300)" "$(ry 200)"; sleep 1
measure idle
xdotool mousedown 1; sleep 1
measure held
xdotool mouseup 1; sleep 0.3
drag editor_drag

peak_live_kib="$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")"
xdotool key Escape
wait "$timer"
status=$?
pid=""
peak_kib="$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$tmp/time.txt")"
[ -n "$peak_kib" ] || peak_kib="$peak_live_kib"
[ "$status" -eq 0 ] && [ -f out.pxt ] || echo "editor_usage: the editor ended with status $status: $(cat "$tmp/err.txt")" >&2

verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v < t) ? "met" : "NOT MET" }'; }
peak_mib="$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')"
echo "editor_usage: real SDL2 window on Xvfb (window scale $scale), beside a bare SDL2 program; $SECONDS_MEASURED s per CPU figure"
printf "  first frame (median of %d)  editor %6s ms        bare %6s ms        editor / bare %s   goal <= 1.5   %s\n" \
  "$STARTS" "$first_editor" "$first_bare" "$first_ratio" "$(verdict "$first_ratio" 1.5001)"
printf "  idle CPU                   editor %6s%% %5s/s  bare %6s%% %5s/s  (wake-ups a second)   goal < 0.1%%   %s\n" \
  "$idle_cpu" "$idle_wake" "$bare_idle_cpu" "$bare_idle_wake" "$(verdict "$idle_cpu" 0.1)"
printf "  drag CPU (%s moves/s)   editor %6s%%         bare %6s%% (%s moves/s)   goal < 2%%   %s\n" \
  "$editor_drag_rate" "$editor_drag_cpu" "$bare_drag_cpu" "$bare_drag_rate" "$(verdict "$editor_drag_cpu" 2)"
printf "  left button held, still    editor %6s%% %5s/s\n" "$held_cpu" "$held_wake"
printf "  peak memory (max RSS)      editor %6s MiB   target < 64 MiB   %s\n" "$peak_mib" "$(verdict "$peak_mib" 64)"
