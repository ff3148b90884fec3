#!/usr/bin/env bash
# The desktop files and the manual pages pass their own validators:
# desktop-file-validate, appstreamcli validate --no-net, and man and groff with
# every warning on (each page must format without a word on standard error).
#   validate.sh SOURCE_DIR
set -u
source="$(realpath "$1")"
fail() { echo "FAIL $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli man groff; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (make deps installs it)"
done

out="$(desktop-file-validate "$source"/desktop/*.desktop 2>&1)" || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
out="$(appstreamcli validate --no-net --pedantic "$source"/desktop/*.metainfo.xml 2>&1)" || fail "appstreamcli: $out"

pages=("$source"/docs/man/*.1)
[ -e "${pages[0]}" ] || fail "no manual pages in docs/man"
for page in "${pages[@]}"; do
  out="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$out" ] || fail "man -l $(basename "$page"): $out"
  out="$(groff -ww -man -Tutf8 -z "$page" 2>&1)"
  [ -z "$out" ] || fail "groff $(basename "$page"): $out"
  # The name line, which whatis and apropos read.
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "$(basename "$page") has no NAME section"
done
echo "ok   desktop entry, metainfo and ${#pages[@]} manual pages pass their validators"
