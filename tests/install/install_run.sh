#!/usr/bin/env bash
# Installs the build to a temporary prefix, checks what landed where, and runs
# the installed editor headless from another folder: it must find the library
# installed beside it in share/pxt_edit/, whatever prefix was configured.
#   install_run.sh BUILD_DIR SOURCE_DIR
set -u
build="$(realpath "$1")"
source="$(realpath "$2")"
fail() { echo "FAIL $*" >&2; exit 1; }

tmp="$(mktemp -d "${TMPDIR:-/tmp}/install_run.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix with space"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || fail "cmake --install: $(cat "$tmp/install.log")"

for f in bin/pxt_edit bin/pxr share/pxt_edit/PXT_EDIT.PXR share/applications/org.pxt_edit.pxt_edit.desktop \
         share/metainfo/org.pxt_edit.pxt_edit.metainfo.xml; do
  [ -s "$prefix/$f" ] || fail "$f not installed"
done
[ -x "$prefix/bin/pxt_edit" ] && [ -x "$prefix/bin/pxr" ] || fail "programs not executable"
for page in "$source"/docs/man/*.1; do
  cmp -s "$page" "$prefix/share/man/man1/$(basename "$page")" || fail "manual page $(basename "$page") not installed"
done
# The icon at every usual size, a PNG of that size.
for n in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${n}x${n}/apps/org.pxt_edit.pxt_edit.png"
  [ -s "$icon" ] || fail "no ${n}x${n} icon"
  size="$(pngtopnm "$icon" 2>/dev/null | head -c 64 | tr -s ' \n' '  ' | cut -d' ' -f2,3)"
  [ "$size" = "$n $n" ] || fail "${n}x${n} icon is $size"
done

# The installed program, run from another folder with no library in it.
mkdir "$tmp/work"
cd "$tmp/work" || exit 1
printf 'tick 2\nclick 201 273\ntick 3\nkey esc\ntick\n' >script.txt
run() { env -u PXT_EDIT_PXR PXT_EDIT_SCRIPT=script.txt "$prefix/bin/pxt_edit" missing.pxt out.pxt >out.txt 2>err.txt; }
run
status=$?
[ "$status" -eq 0 ] || fail "installed pxt_edit ended with status $status: $(cat err.txt)"
# The missing input's note and the file written, and nothing else.
printf 'missing.pxt: No such file or directory; starting a blank font\n' | cmp -s - err.txt ||
  fail "standard error: $(cat err.txt)"
printf 'Wrote out.pxt\n' | cmp -s - out.txt || fail "standard output: $(cat out.txt)"
# The blank font with cell (3, 30) of A set.
[ "$(stat -c %s out.pxt)" = $(( 194 + 96 * 376 )) ] || fail "out.pxt has $(stat -c %s out.pxt) bytes"
byte="$(od -An -tu1 -j $(( 194 + 33 * 376 + 6 * 5 )) -N1 out.pxt | tr -d ' ')"
[ $(( byte & 0x10 )) -ne 0 ] || fail "the click did not reach the font (byte $byte)"

# The file found was the installed one, not some library of the configured data
# folder: a damaged one in its place ends the run with the library's message.
: >"$prefix/share/pxt_edit/PXT_EDIT.PXR"
rm -f out.pxt
run
status=$?
[ "$status" -eq 1 ] && grep -q 'PXT_EDIT.PXR' err.txt || fail "with the installed library emptied: status $status, $(cat err.txt)"
[ -e out.pxt ] && fail "a font was written without a library"
echo "ok   installed to a prefix: programs, library, desktop entry, metainfo, icons, manual pages; the installed editor finds its library"
