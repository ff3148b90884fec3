#!/usr/bin/env bash
# `make run ARGS=...` runs the editor in the folder make runs in: the names in
# ARGS are found and written there, and the library is found beside the program.
# Uses a build that is already made (BUILD=, and -o program so nothing is
# rebuilt), headless; and checks with make -n what run and install would build.
#   make_run.sh SOURCE_DIR BUILD_DIR
set -u
source="$(realpath "$1")"
build="$(realpath "$2")"
fail() { echo "FAIL $*" >&2; exit 1; }
command -v make >/dev/null || fail "make is not installed"
# A make of its own, not a part of the make that may be running the tests.
mk() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u PXT_EDIT_PXR make "$@"; }

tmp="$(mktemp -d "${TMPDIR:-/tmp}/make_run.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/here" "$tmp/direct"
cp "$source/tests/fixtures/varied.pxt" "$tmp/here/make_run_in.pxt"
cp "$source/tests/fixtures/varied.pxt" "$tmp/direct/make_run_in.pxt"
printf 'tick 2\nclick 201 273\ntick 3\nkey esc\ntick\n' >"$tmp/script.txt"

cd "$tmp/here" || exit 1
PXT_EDIT_SCRIPT="$tmp/script.txt" \
  mk -s -f "$source/Makefile" run -o program BUILD="$build" ARGS="make_run_in.pxt make_run_out.pxt" >"$tmp/make.txt" 2>&1 ||
  fail "make run: $(cat "$tmp/make.txt")"
[ -f make_run_out.pxt ] || fail "no make_run_out.pxt where make ran: $(ls -A)"
# (Only the run's own names are looked for: tests running beside this one use the build folder too.)
for f in make_run_out.pxt make_run_in.pxt; do
  [ ! -e "$build/$f" ] || fail "make run left $f in the build folder"
done
# The same run started directly writes the same font: make_run_in.pxt was read.
(cd "$tmp/direct" && env -u PXT_EDIT_PXR PXT_EDIT_SCRIPT="$tmp/script.txt" "$build/pxt_edit" make_run_in.pxt make_run_out.pxt) ||
  fail "the direct run failed"
cmp -s make_run_out.pxt "$tmp/direct/make_run_out.pxt" || fail "make run did not edit make_run_in.pxt of the folder it ran in"
cmp -s make_run_out.pxt make_run_in.pxt && fail "the click was lost"

# What the targets would do: run builds only the editor and its library, then
# runs it by its full path; install builds what it installs first.
plan="$(mk -n -f "$source/Makefile" run BUILD="$build" ARGS="a b" 2>&1)"
build_lines="$(grep -c '^cmake --build' <<<"$plan")"
[ "$build_lines" = 1 ] && grep -q "^cmake --build $build .*--target pxt_edit pxt_library\$" <<<"$plan" ||
  fail "make run builds more than the editor and its library: $(grep '^cmake --build' <<<"$plan")"
grep -q "^$build/pxt_edit a b\$" <<<"$plan" || fail "make run does not run $build/pxt_edit a b"
grep -q '^cd ' <<<"$plan" && fail "make run changes folder"
plan="$(mk -n -f "$source/Makefile" install BUILD="$build" PREFIX=/opt/x 2>&1)"
grep -A1 '^cmake --build' <<<"$plan" | grep -q "^cmake --install $build --prefix /opt/x\$" ||
  fail "make install does not build before installing: $plan"
# Every program the install rules put in bin/ is among what it builds first,
# else a tree built only by make run fails in cmake --install.
built=" $(grep '^cmake --build' <<<"$plan" | sed 's/.*--target //') "
for cmakelists in "$source"/CMakeLists.txt "$source"/*/CMakeLists.txt; do
  for target in $(sed -n 's/^ *install(TARGETS \([A-Za-z0-9_]*\).*/\1/p' "$cmakelists"); do
    [[ "$built" == *" $target "* ]] || fail "make install does not build $target, which it installs"
  done
done
echo "ok   make run ARGS= edits and writes the names in the folder make runs in; make run and install build what they need"
