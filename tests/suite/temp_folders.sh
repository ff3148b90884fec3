#!/usr/bin/env bash
# Runs the tests FILTER names with TMPDIR a fresh folder, and fails when they
# leave anything in it.
#   temp_folders.sh PXT_TESTS FILTER
set -u
fail() { echo "FAIL $*" >&2; exit 1; }
# A short name: a death test that limits the file size to 100 bytes has its
# message, which names a file in that folder, captured into a file.
tmp="$(mktemp -d "${TMPDIR:-/tmp}/tf.XXXXXX")"
log="$(mktemp "${TMPDIR:-/tmp}/temp_folders.XXXXXX")"
trap 'chmod -R u+rwx "$tmp" 2>/dev/null; rm -rf "$tmp" "$log"' EXIT
# Through a pipe, so that limit does not stop a test writing to a long log file.
TMPDIR="$tmp" "$1" --gtest_filter="$2" --gtest_brief=1 2>&1 | cat >"$log"
[ "${PIPESTATUS[0]}" = 0 ] || fail "the tests failed: $(tail -40 "$log")"
grep -q '^\[  PASSED  \]' "$log" || fail "no test ran: $(tail "$log")"
left="$(ls -A "$tmp")"
[ -z "$left" ] || fail "left in the temporary folder: $(echo $left)"
echo "ok   the death tests leave nothing in the temporary folder"
