# Shared by the real-window tests of the editor (sourced, not run): finds the
# PXT_EDIT window of a started editor, focuses it and works out where the
# 640x480 picture lies in it, then moves the pointer onto editor pixels.

fail() { echo "FAIL $*" >&2; exit 1; }

# in_temp_dir NAME: the test goes on in a new temporary folder, which is removed
# when the script ends, and the editor started there (pid) is killed with it.
in_temp_dir() {
  dir="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
  pid=""
  trap 'cleanup' EXIT
  cd "$dir" || exit 1
}
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$dir"
}

# find_window PID ERRFILE: sets wid, scale, ox, oy (X, Y, WIDTH, HEIGHT from xdotool).
find_window() {
  wid=""
  for _ in $(seq 1 100); do
    wid="$(xdotool search --onlyvisible --name '(^| - )PXT_EDIT$' 2>/dev/null | head -1)"
    [ -n "$wid" ] && break
    kill -0 "$1" 2>/dev/null || fail "the editor ended before its window showed: $(cat "$2")"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no PXT_EDIT window"
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid" >/dev/null 2>&1
  # The picture is scaled by a whole factor and centred in the window.
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 ))
  [ "$scale" -ge 1 ] || scale=1
  ox=$(( (WIDTH - 640 * scale) / 2 ))
  oy=$(( (HEIGHT - 480 * scale) / 2 ))
}

to() {  # to X Y: the pointer onto screen pixel (X, Y) of the editor
  xdotool mousemove $(( X + ox + $1 * scale + scale / 2 )) $(( Y + oy + $2 * scale + scale / 2 ))
  sleep 0.15
}

paint() {  # paint COLUMN ROW: a click on that grid cell
  to $(( 179 + 7 * $1 )) $(( 63 + 7 * $2 ))
  xdotool click 1
  sleep 0.4
}

# Bit of cell (column j, row i) of 'A' in the blank font as saved: 376-byte
# records, 24 rows of 5 bytes, stored row 0 = cell row 24.
ink() {  # ink FILE J I: 1 when set, else 0
  local at=$(( 194 + 33 * 376 + ($3 - 24) * 5 + $2 / 8 ))
  local got; got="$(od -An -tu1 -j "$at" -N1 "$1" | tr -d ' ')"
  [ $(( got & (0x80 >> ($2 % 8)) )) -ne 0 ] && echo 1 || echo 0
}

title_is() {  # title_is TEXT: the window's title, given a moment to change
  local got=""
  for _ in $(seq 1 20); do
    got="$(xdotool getwindowname "$wid" 2>/dev/null)"
    [ "$got" = "$1" ] && return 0
    sleep 0.1
  done
  fail "window title \"$got\", not \"$1\""
}

# The one line the editor gives on standard error for an input that names no
# file, before it starts a blank font.
missing_note() { printf '%s: No such file or directory; starting a blank font\n' "$1"; }

# finish OUTPUT [INPUT [ERR]]: the editor (pid) ends by itself with status 0,
# OUTPUT written, and on stderr exactly the note that INPUT (missing.pxt) named
# no file, or else exactly what the file ERR holds.
finish() {
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the editor did not end"
  wait "$pid"
  local status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status: $(cat err.txt)"
  if [ -n "${3:-}" ]; then
    cmp -s "$3" err.txt || fail "standard error: $(cat err.txt)"
  else
    missing_note "${2:-missing.pxt}" | cmp -s - err.txt || fail "standard error: $(cat err.txt)"
  fi
  [ -f "$1" ] || fail "no font written to $1"
}
