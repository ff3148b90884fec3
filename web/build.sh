#!/bin/bash
# Builds the web page into PAGE: zlib, libpng and FreeType for the browser
# (web/deps.sh, kept in PAGE/deps), then the editor with Emscripten, the
# resource library PXR built into it. Usage: build.sh PAGE PXR
set -euo pipefail
page=$(realpath -m "${1:?usage: build.sh PAGE PXR}")
pxr=$(realpath "${2:?usage: build.sh PAGE PXR}")
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
# Debian's Emscripten finds its own node modules there; its prebuilt cache is
# used as it is (a cache of our own would have to be built, which it refuses).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
unset EM_CACHE
command -v emcmake >/dev/null || { echo "build.sh: emcmake not found (Debian package emscripten)" >&2; exit 1; }
JOBS=$jobs bash "$root/web/deps.sh" "$page"
emcmake cmake -S "$root/web" -B "$page/editor" -DCMAKE_BUILD_TYPE=Release -DDEPS="$page/deps/prefix" \
  -DPXR="$pxr" -DPAGE="$page" >/dev/null
cmake --build "$page/editor" -j "$jobs"
