#!/usr/bin/env bash
# A package build: -DBUILD_TESTING=OFF configures with GoogleTest and Google
# Benchmark made unfindable, as on a machine without them, into a build that
# has the programs and no test, corpus replay or fuzzer; and without a build
# type it is a Release build.
#   package_build.sh SOURCE_DIR
set -u
source="$(realpath "$1")"
fail() { echo "FAIL $*" >&2; exit 1; }
tmp="$(mktemp -d "${TMPDIR:-/tmp}/package_build.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
env -u CMAKE_BUILD_TYPE cmake -S "$source" -B "$tmp/build" -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$tmp/log" 2>&1 ||
  fail "configure: $(tail -20 "$tmp/log")"
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$tmp/build/CMakeCache.txt" ||
  fail "build type: $(grep '^CMAKE_BUILD_TYPE' "$tmp/build/CMakeCache.txt")"
targets="$(cmake --build "$tmp/build" --target help 2>&1)"
for t in pxt_edit pxr pxt pxt_library pxt_icons; do
  grep -q "^\.\.\. $t\$" <<<"$targets" || fail "no target $t: $targets"
done
grep -Eq '^\.\.\. (pxt_tests|corpus_|fuzz_|window_probe|pxr_probe)' <<<"$targets" && fail "test targets in a build without tests: $targets"
[ -f "$tmp/build/CTestTestfile.cmake" ] && grep -q add_test "$tmp/build/CTestTestfile.cmake" && fail "tests registered"
echo "ok   -DBUILD_TESTING=OFF configures without GoogleTest or Google Benchmark, into a Release build of the programs alone"
