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
plan="$(mk -n -f "$source/Makefile" install BUILD="$build" PREFIX=/opt/x DESTDIR=/stage 2>&1)"
grep -A1 '^cmake --build' <<<"$plan" | grep -q "^DESTDIR=\"/stage\" cmake --install $build --prefix /opt/x --strip\$" ||
  fail "make install does not build before installing stripped programs: $plan"
# Installing installs no packages: a user without root installs with the build dependencies alone.
grep -Eq 'apt-get|sudo|dpkg' <<<"$plan" && fail "make install would install packages: $plan"
# Only the build dependencies for building; make deps installs the test packages too.
build_plan="$(mk -n -f "$source/Makefile" build BUILD="$tmp/none" 2>&1)"
deps_plan="$(mk -n -f "$source/Makefile" deps 2>&1)"
for p in libgtest-dev xvfb appstream-util; do
  grep -q " $p " <<<"$build_plan" && fail "make build installs the test package $p"
  grep -q " $p " <<<"$deps_plan" || fail "make deps does not install $p"
done
grep -q -- "-DBUILD_TESTING=OFF" <<<"$build_plan" || fail "the program build is configured with the tests: $build_plan"
# A fuzz run only reads the committed corpus: new inputs and crashes go under the build folder.
fuzz_plan="$(mk -n -f "$source/Makefile" fuzz-run FUZZER=pxt_load FUZZ_BUILD=/b 2>&1 | tail -1)"
[ "$fuzz_plan" = "/b/fuzz_pxt_load -artifact_prefix=/b/artifacts/  /b/corpus/pxt_load $source/fuzz/corpus/pxt_load" ] ||
  fail "make fuzz-run: $fuzz_plan"
# What make run leaves in the source tree is no change that git shows.
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source" check-ignore -q a.out || fail "a.out of make run in the source tree is not ignored by git"
fi
# Every program the install rules put in bin/ is among what it builds first,
# else a tree built only by make run fails in cmake --install.
built=" $(grep '^cmake --build' <<<"$plan" | sed 's/.*--target //') "
for cmakelists in "$source"/CMakeLists.txt "$source"/*/CMakeLists.txt; do
  for target in $(sed -n 's/^ *install(TARGETS \([A-Za-z0-9_]*\).*/\1/p' "$cmakelists"); do
    [[ "$built" == *" $target "* ]] || fail "make install does not build $target, which it installs"
  done
done
echo "ok   make run ARGS= edits and writes the names in the folder make runs in; make run and install build what they need; install installs no packages; fuzz runs write under the build folder"
