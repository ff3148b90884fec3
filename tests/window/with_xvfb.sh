#!/usr/bin/env bash
# Runs a command on a private virtual X display:
#   with_xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] CMD ARGS...
# Starts Xvfb (1280x1024x24 unless --screen says otherwise) on the first free
# display of :90..:120, exports DISPLAY, runs the command, stops Xvfb and
# returns the command's status. PXT_X_DISPLAYS=FIRST-LAST (or one number)
# chooses other display numbers, so two runs on one machine can keep apart.
# Exits 77 (the "skipped" status of the test runner) when Xvfb or xdotool is missing.
# With WITH_XVFB_FBDIR set, the server keeps its screen in the XWD file
# $WITH_XVFB_FBDIR/Xvfb_screen0, so a test can read what is on the screen.
set -u

screen=1280x1024x24
if [ "${1:-}" = --screen ]; then
  screen="${2:-}"
  shift 2 || true
  [[ "$screen" =~ ^[0-9]+x[0-9]+x[0-9]+$ ]] || { echo "with_xvfb.sh: --screen takes WIDTHxHEIGHTxDEPTH" >&2; exit 2; }
fi
if [ "$#" -eq 0 ]; then
  echo "usage: with_xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] CMD ARGS..." >&2
  exit 2
fi
range="${PXT_X_DISPLAYS:-90-120}"
if [[ "$range" =~ ^([0-9]+)(-([0-9]+))?$ ]]; then
  first="${BASH_REMATCH[1]}" last="${BASH_REMATCH[3]:-${BASH_REMATCH[1]}}"
fi
if [ -z "${first:-}" ] || [ "$first" -gt "$last" ]; then
  echo "with_xvfb.sh: PXT_X_DISPLAYS is \"$range\"; give FIRST-LAST, such as 90-120" >&2
  exit 2
fi
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (install the xvfb and xdotool packages)" >&2
    exit 77
  fi
done

[ -n "${WITH_XVFB_FBDIR:-}" ] && mkdir -p "$WITH_XVFB_FBDIR"
xvfb_pid=""
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  fi
}
trap stop_xvfb EXIT
trap 'stop_xvfb; exit 130' INT
trap 'stop_xvfb; exit 143' TERM

log="$(mktemp "${TMPDIR:-/tmp}/with_xvfb.XXXXXX")"
ready="$(mktemp "${TMPDIR:-/tmp}/with_xvfb.XXXXXX")"
started=""
for n in $(seq "$first" "$last"); do
  # A lock file or a socket means another server has (or had) this number.
  { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
  : >"$ready"
  # The server writes its display number to fd 3 once it accepts connections;
  # one that lost the number to another server exits without writing.
  Xvfb ":$n" -screen 0 "$screen" ${WITH_XVFB_FBDIR:+-fbdir "$WITH_XVFB_FBDIR"} \
    -nolisten tcp -noreset -displayfd 3 3>"$ready" >"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 150); do
    if [ -s "$ready" ]; then started=":$n"; break; fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  [ -n "$started" ] && break
  stop_xvfb
done
rm -f "$ready"
if [ -z "$started" ]; then
  echo "with_xvfb.sh: could not start Xvfb on any display :$first..:$last" >&2
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"

export DISPLAY="$started"
"$@"
status=$?
stop_xvfb
exit "$status"
