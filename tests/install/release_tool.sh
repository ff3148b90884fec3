#!/usr/bin/env bash
# The font tool as it ships: a Release build of pxt alone (static where the
# static libraries link, as on this machine), which the sanitized test build
# never is. It starts, links no shared library when it was linked statically,
# and writes every format byte for byte as the test build's pxt does.
#   release_tool.sh SOURCE_DIR TEST_BUILD_DIR
set -u
source="$(realpath "$1")"
test_pxt="$(realpath "$2")/pxt"
fail() { echo "FAIL $*" >&2; exit 1; }
font=/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz
[ -f "$font" ] || { echo "skip: $font is not installed"; exit 0; }
tmp="$(mktemp -d "${TMPDIR:-/tmp}/release_tool.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
cmake -S "$source" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$tmp/log" 2>&1 ||
  fail "configure: $(tail -20 "$tmp/log")"
cmake --build "$tmp/build" --target pxt -j "${PXT_JOBS:-2}" >"$tmp/log" 2>&1 || fail "build: $(tail -20 "$tmp/log")"
pxt="$tmp/build/pxt"
"$pxt" --version >/dev/null || fail "pxt --version"
if grep -q '^PXT_STATIC_LINKS:INTERNAL=1$' "$tmp/build/CMakeCache.txt"; then
  ldd "$pxt" 2>&1 | grep -q 'not a dynamic executable' || fail "linked statically, yet: $(ldd "$pxt" 2>&1)"
fi
# The head tables' time stamps come from SOURCE_DATE_EPOCH, so TrueType and OTB compare too.
export SOURCE_DATE_EPOCH=1000000000
for ext in bdf pcf psf hex yaff fnt png ttf otb; do
  mkdir -p "$tmp/release" "$tmp/test"
  "$pxt" convert "$font" "$tmp/release/t.$ext" 2>"$tmp/release.err" || fail "release pxt to $ext: $(cat "$tmp/release.err")"
  "$test_pxt" convert "$font" "$tmp/test/t.$ext" 2>"$tmp/test.err" || fail "test pxt to $ext: $(cat "$tmp/test.err")"
  diff -r "$tmp/release" "$tmp/test" >/dev/null || fail "to $ext the release build writes other bytes than the test build"
  rm -rf "$tmp/release" "$tmp/test"
done
echo "ok   the Release pxt starts, is linked as configured, and writes every format as the test build does"
