#!/usr/bin/env bash
# The documents' command examples, run as written where they can run here:
# README's TrueType export and font install on an account that has no fonts
# folder yet, docs/pxr.md's listing of the built library, docs/pxt.md's word on
# where pxt info reports, and the usage errors' status that pxr.1 gives.
#   doc_examples.sh BUILD_DIR SOURCE_DIR
set -u
build="$(realpath "$1")"
source="$(realpath "$2")"
fail() { echo "FAIL $*" >&2; exit 1; }
tmp="$(mktemp -d "${TMPDIR:-/tmp}/doc_examples.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
export PATH="$build:$PATH"

# example FILE PREFIX: the indented example line of FILE that starts with
# PREFIX, as the document shows it, without its trailing comment.
example() {
  local line
  line="$(grep -m1 -F -- "    $2" "$source/$1" | sed 's/^    //')"
  [ -n "$line" ] || fail "$1 no longer shows an example starting with: $2"
  printf '%s\n' "${line%%   *#*}"
}
comment() { grep -m1 -F -- "    $2" "$source/$1" | sed 's/.*#  *//'; }

# README: the TrueType export, then the font installed for a new account.
for tool in fc-scan fc-cache fc-list; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (make deps installs fontconfig)"
done
mkdir -p "$tmp/home" "$tmp/work"
cp "$source/tests/fixtures/varied.pxt" "$tmp/work/myfont.pxt"
cd "$tmp/work" || exit 1
# A fontconfig of this account only, so its cache is written under its home too.
printf '<fontconfig><dir prefix="xdg">fonts</dir><cachedir prefix="xdg">fontconfig</cachedir></fontconfig>\n' \
  >"$tmp/fonts.conf"
in_home() { env -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$tmp/home" FONTCONFIG_FILE="$tmp/fonts.conf" bash -c "$1"; }
line="$(example README.md 'pxt convert myfont.pxt myfont.ttf')"
in_home "$line" >"$tmp/out" 2>&1 || fail "$line: $(cat "$tmp/out")"
line="$(example README.md 'fc-scan ')"
got="$(in_home "$line" 2>&1)"
[ "$got" = "$(comment README.md 'fc-scan ')" ] || fail "$line gives $got"
line="$(example README.md 'mkdir -p ~/.local/share/fonts')"
in_home "$line" >"$tmp/out" 2>&1 || fail "$line: $(cat "$tmp/out")"
in_home 'fc-list : family' | grep -qx 'My Font' || fail "after the README's install fc-list has no My Font"

# docs/pxr.md: its listing is what pxr list prints for the built library.
want="$(sed -n '/^## list/,/^## /p' "$source/docs/pxr.md" | grep -E '^    [A-Z_0-9]+\.[A-Z]+ ' | sed 's/^    //')"
[ -n "$want" ] || fail "docs/pxr.md shows no listing"
got="$(pxr list "$build/PXT_EDIT.PXR" | head -n "$(wc -l <<<"$want")")"
[ "$got" = "$want" ] || fail "docs/pxr.md lists
$want
but pxr list prints
$got"

# docs/pxt.md: pxt info reports a font's problems on standard output, also when it cannot read it.
grep -q '`pxt info` is the one exception' "$source/docs/pxt.md" || fail "docs/pxt.md no longer says where pxt info reports"
printf 'root:x:0:0:root:/root:/bin/bash\n' >notes.txt
pxt info notes.txt >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" = 1 ] && [ ! -s "$tmp/err" ] && grep -q '^problem: notes.txt: ' "$tmp/out" ||
  fail "pxt info notes.txt: status $status, out $(cat "$tmp/out"), err $(cat "$tmp/err")"

# pxr.1 and pxt.1: a usage error is status 2 for both tools, no arguments too.
grep -q '2 for a$' "$source/docs/man/pxr.1" && grep -q '^usage error' "$source/docs/man/pxr.1" ||
  fail "pxr.1 does not give status 2 for a usage error"
for tool in pxr pxt; do
  "$tool" >/dev/null 2>&1
  status=$?
  [ "$status" = 2 ] || fail "$tool without arguments: status $status"
done
echo "ok   the documents' examples run as written"
