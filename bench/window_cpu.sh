#!/usr/bin/env bash
# Processor time of the SDL2 window while the program waits for ticks and while
# it polls, on a private Xvfb display (no GPU: presenting is software-rendered).
# Run by `make bench` with BUILD_DIR set.
set -u
probe="${BUILD_DIR:-build-bench}/window_probe"
if [ ! -x "$probe" ]; then
  echo "window_cpu.sh: $probe is not built" >&2
  exit 1
fi
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/../tests/window/with_xvfb.sh" "$probe" --cpu
status=$?
[ "$status" = 77 ] && exit 0
exit "$status"
