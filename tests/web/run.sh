#!/bin/bash
# The browser test: builds the page with the programs in BIN (pxt_edit, pxt,
# PXT_EDIT.PXR) into BIN/web, installs the test's one npm package (the lock
# file's version) and runs test_web.mjs in headless Chromium.
# Usage: run.sh BIN
set -euo pipefail
bin=$(realpath "${1:?usage: run.sh BIN}")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bash "$root/web/build.sh" "$bin/web" "$bin/PXT_EDIT.PXR" | grep -v '^\[' || true
[ -f "$bin/web/pxt_edit.wasm" ] || { echo "run.sh: the page was not built" >&2; exit 1; }
# Debian's nodejs comes without npm (NodeSource's brings its own).
if ! command -v npm >/dev/null; then
  if [ "$(id -u)" = 0 ]; then DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm >/dev/null
  else echo "run.sh: npm not found (install Debian's npm)" >&2; exit 1; fi
fi
if [ ! -d "$here/node_modules/puppeteer-core" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  npm ci --prefix "$here" --no-audit --no-fund --loglevel=error
fi
exec node "$here/test_web.mjs" "$bin" "$bin/web"
